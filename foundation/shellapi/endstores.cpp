#include "foundation/shellapi/endstores.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/console.h"
#include "platform/termination.h"

namespace endstore {
namespace {

// A file not written, with the rank of the store that tells it: the one notice lists them in the
// walk's order.
struct SNotWritten {
    int rank;
    std::string file;
    std::string note;
};
// The files a walk on this thread could not write, for its one notice.
struct SUnwritten {
    std::vector<SNotWritten> files;
};
thread_local SUnwritten* t_unwritten = nullptr;
// The rank of the store being written on this thread; -1 when none.
thread_local int t_rank = -1;
// A store written on its own before the end's walk (SaveNow): a failure waits for the walk's notice.
thread_local bool t_holding = false;

struct SHeld {
    std::mutex lock;
    std::vector<SNotWritten> files;
};
SHeld& Held() {
    static SHeld* held = new SHeld;
    return *held;
}

void Add(std::vector<SNotWritten>& files, SNotWritten item) {
    for (const SNotWritten& f : files)
        if (f.file == item.file) return;
    files.push_back(std::move(item));
}

std::string NotWrittenText(std::vector<SNotWritten> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const SNotWritten& a, const SNotWritten& b) { return a.rank < b.rank; });
    std::string text = common::Cp932("セーブファイル");
    std::string notes;
    for (const SNotWritten& f : files) {
        text += (files.size() == 1 ? "" : "\n") + common::Cp932("【 ") + f.file + common::Cp932(" 】");
        if (!f.note.empty()) notes += (notes.empty() ? "" : "\n") + f.note;
    }
    text += common::Cp932("\nの保存に失敗しました");
    if (!notes.empty()) text += "\n\n" + notes;
    return text;
}

}  // namespace

bool TellNotWritten(const std::string& fileName, const std::string& note) {
    try {
        if (SUnwritten* u = t_unwritten) {
            Add(u->files, {t_rank, fileName, note});
            return false;
        }
        if (t_holding) {
            common::TraceOutputLine("could not write " + fileName + "; the end's notice names it");
            SHeld& held = Held();
            std::lock_guard lock(held.lock);
            Add(held.files, {t_rank, fileName, note});
            return false;
        }
        usernotice::Error(NotWrittenText({{0, fileName, note}}));
    } catch (...) {
        platform::ErrorWrite("a save file could not be written\n");
    }
    return false;
}

// The list's state; never destroyed, since a store may leave while the process ends.
struct SList {
    // Recursive: a store's write may make or drop another store on the walking thread. Timed: a
    // walk from another thread waits for it within its bound.
    CBoundedLock lock;
    CEntry* first = nullptr;
    // The next entry of each walk under way (a walk inside a walk: an end while the close
    // writes): an entry that leaves while it is next moves it on.
    static constexpr int kMaxWalks = 4;
    CEntry* walkNext[kMaxWalks] = {};
    int walks = 0;
    // The last entry of each rank.
    static constexpr int kRanks = static_cast<int>(EOrder::kSoundCapture) + 1;
    CEntry* tails[kRanks] = {};

    static int Rank(const CEntry& e) { return static_cast<int>(e.m_order); }

    static SList& Get() {
        static SList* list = new SList;
        return *list;
    }

    void Unlink(CEntry& e) {
        for (int i = 0; i < walks; ++i)
            if (walkNext[i] == &e) walkNext[i] = e.m_next;
        CEntry*& tail = tails[Rank(e)];
        if (tail == &e) tail = e.m_prev && Rank(*e.m_prev) == Rank(e) ? e.m_prev : nullptr;
        (e.m_prev ? e.m_prev->m_next : first) = e.m_next;
        if (e.m_next) e.m_next->m_prev = e.m_prev;
        e.m_prev = e.m_next = nullptr;
        e.m_joined = false;
    }

    // After the last entry of a rank not above the new one's: stores of one rank keep the order
    // they joined in. The tails keep a join from walking the list.
    void Link(CEntry& e) {
        CEntry* before = nullptr;
        for (int r = Rank(e); r >= 0 && !before; --r) before = tails[r];
        e.m_prev = before;
        e.m_next = before ? before->m_next : first;
        if (e.m_next) e.m_next->m_prev = &e;
        (before ? before->m_next : first) = &e;
        tails[Rank(e)] = &e;
        e.m_joined = true;
    }

    SWalk Walk(uint32_t boundMs) {
        SWalk result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        std::unique_lock guard(lock, std::defer_lock);
        if (!guard.try_lock_until(deadline)) {
            result.listHeld = true;
            return result;
        }
        // A walk inside a walk (an end while the close writes) goes through the whole list again;
        // the outer one then goes on where it stood. Deeper than that, the end failed over and over.
        if (walks == kMaxWalks) {
            result.listHeld = true;
            return result;
        }
        const int walk = walks++;
        auto note = [](const char** names, int& count, const char* name) {
            if (count < SWalk::kMax) names[count] = name;
            ++count;
        };
        for (CEntry* e = first; e; e = walkNext[walk]) {
            walkNext[walk] = e->m_next;
            // Past the deadline a lock that is free is still taken: only a held one costs time.
            std::unique_lock store(e->m_lock, std::defer_lock);
            if (!store.try_lock_until(deadline)) {
                note(result.held, result.heldCount, e->m_name);
                continue;
            }
            bool saved = false;
            const int rankBefore = t_rank;
            t_rank = Rank(*e);
            try {
                saved = !e->m_save || e->m_save(e->m_store);
            } catch (...) {
                saved = false;
            }
            t_rank = rankBefore;
            note(saved ? result.written : result.failed, saved ? result.writtenCount : result.failedCount, e->m_name);
        }
        --walks;
        return result;
    }

    std::vector<std::string> CollectNames() {
        std::lock_guard guard(lock);
        std::vector<std::string> names;
        for (CEntry* e = first; e; e = e->m_next) names.emplace_back(e->m_name);
        return names;
    }
};

namespace {

struct SOut {
    char* at;
    size_t left;
    size_t size = 0;
    void Put(const char* text) {
        const size_t n = std::min(std::strlen(text), left);
        std::memcpy(at + size, text, n);
        size += n;
        left -= n;
    }
    void List(const char* const* names, int count) {
        for (int i = 0; i < count && i < SWalk::kMax; ++i) {
            if (i > 0) Put(", ");
            Put(names[i]);
        }
        if (count > SWalk::kMax) Put(", and more");
    }
};

}  // namespace

void CEntry::Join(const char* name, EOrder order, SaveFunc save, void* store) {
    SList& list = SList::Get();
    std::lock_guard lock(list.lock);
    if (m_joined) list.Unlink(*this);
    m_name = name ? name : "";
    m_order = order;
    m_save = save;
    m_store = store;
    list.Link(*this);
}

void CEntry::Leave() {
    if (!m_joined) return;
    SList& list = SList::Get();
    std::lock_guard lock(list.lock);
    if (m_joined) list.Unlink(*this);
}

bool SaveNow(CEntry& entry) {
    if (!entry.Joined() || !entry.m_save) return true;
    std::lock_guard change(entry.m_lock);
    const bool holdingBefore = t_holding;
    const int rankBefore = t_rank;
    t_holding = true;
    t_rank = SList::Rank(entry);
    bool saved = false;
    try {
        saved = entry.m_save(entry.m_store);
    } catch (...) {
        saved = false;
    }
    t_holding = holdingBefore;
    t_rank = rankBefore;
    return saved;
}

SWalk SaveAllWithin(uint32_t boundMs) {
    // A walk inside one gathers into the outer one's notice.
    SUnwritten gathered;
    SUnwritten* const outer = t_unwritten;
    if (!outer) t_unwritten = &gathered;
    const SWalk walk = SList::Get().Walk(boundMs);
    t_unwritten = outer;
    return walk;
}

size_t Describe(const SWalk& walk, char* out, size_t size) {
    if (size == 0) return 0;
    SOut o{out, size - 1};
    if (walk.listHeld) {
        o.Put("wrote no store: the list of stores stayed held");
    } else if (walk.writtenCount == 0 && walk.failedCount == 0 && walk.heldCount == 0) {
        o.Put("had no store to write");
    } else {
        o.Put("wrote ");
        if (walk.writtenCount == 0) o.Put("no store");
        o.List(walk.written, walk.writtenCount);
        if (walk.failedCount > 0) {
            o.Put("; could not write ");
            o.List(walk.failed, walk.failedCount);
        }
        if (walk.heldCount > 0) {
            o.Put("; not written, its change still under way past the bound: ");
            o.List(walk.held, walk.heldCount);
        }
    }
    out[o.size] = '\0';
    return o.size;
}

bool SaveAll() {
    SUnwritten gathered;
    SUnwritten* const outer = t_unwritten;
    if (!outer) t_unwritten = &gathered;
    const SWalk walk = SList::Get().Walk(kDefaultBoundMs);
    t_unwritten = outer;
    // Said without allocating where it can: memory may be gone.
    char line[700];
    const size_t n = Describe(walk, line, sizeof line);
    // An ordinary close or EndGame that wrote everything says nothing, as it always did; an end by
    // a signal, a limit, an error or a lost desktop, or one that missed a store, tells.
    try {
        if (!walk.All() || platform::EndPending())
            common::TraceOutputLine(std::string("the end of the game ") + std::string(line, n));
    } catch (...) {
        if (!walk.All()) platform::ErrorWrite("the end of the game could not write a store\n");
    }
    // Every file not written in one notice, once the walk is done: those of stores written on
    // their own just before it too.
    if (!outer) {
        try {
            SHeld& held = Held();
            {
                std::lock_guard lock(held.lock);
                for (SNotWritten& f : held.files) Add(gathered.files, std::move(f));
                held.files.clear();
            }
            if (!gathered.files.empty()) usernotice::Error(NotWrittenText(std::move(gathered.files)));
        } catch (...) {
        }
    }
    return walk.All();
}

std::vector<std::string> Names() { return SList::Get().CollectNames(); }

}  // namespace endstore
