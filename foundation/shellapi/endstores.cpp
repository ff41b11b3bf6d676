#include "foundation/shellapi/endstores.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/clock.h"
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

namespace {

// What became of a store in its round of walks.
enum EState : uint8_t { kFree = 0, kUnderWay, kWritten, kFailed, kNothing, kHeld };

thread_local bool t_nothing = false;

void Note(SWalk& walk, uint8_t state, const char* name) {
    switch (state) {
    case kWritten: walk.written.Add(name); break;
    case kFailed: walk.failed.Add(name); break;
    case kNothing: walk.nothing.Add(name); break;
    case kHeld: walk.held.Add(name); break;
    default: walk.overdue.Add(name); break;
    }
}

}  // namespace

// The list's state; never destroyed, since a store may leave while the process ends.
struct SList {
    // Recursive: a store's write may make or drop another store on the walking thread. Held only
    // for the steps along the list (a join, a leave, a walk's step to its next store), never across
    // a store's write, so that a wait for it is as short as those steps.
    CBoundedLock lock;
    CEntry* first = nullptr;
    // The walks under way, on this thread or another (a walk inside a walk: an end while the close
    // writes; a second walk: a second signal's or the backstop's while another writes). The next
    // entry of each: an entry that leaves while it is next moves it on.
    static constexpr int kMaxWalks = 4;
    struct SWalkSlot {
        bool used = false;
        std::thread::id thread;
        CEntry* next = nullptr;
    };
    SWalkSlot walkSlots[kMaxWalks];
    int walks = 0;
    // The walks under way share a round; the first walk of none under way starts the next.
    uint32_t round = 0;
    // The last entry of each rank.
    static constexpr int kRanks = static_cast<int>(EOrder::kSoundCapture) + 1;
    CEntry* tails[kRanks] = {};
    // The stores written on their own (SaveNow) since the list was last empty, for the walks' account.
    SWalk onItsOwn;

    static int Rank(const CEntry& e) { return static_cast<int>(e.m_order); }

    static SList& Get() {
        static SList* list = new SList;
        return *list;
    }

    void Unlink(CEntry& e) {
        for (SWalkSlot& w : walkSlots)
            if (w.used && w.next == &e) w.next = e.m_next;
        CEntry*& tail = tails[Rank(e)];
        if (tail == &e) tail = e.m_prev && Rank(*e.m_prev) == Rank(e) ? e.m_prev : nullptr;
        (e.m_prev ? e.m_prev->m_next : first) = e.m_next;
        if (e.m_next) e.m_next->m_prev = e.m_prev;
        e.m_prev = e.m_next = nullptr;
        e.m_joined = false;
        if (!first) onItsOwn = SWalk();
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

    // A walk on another thread still uses the entry (the list's lock is held).
    bool UsedElsewhere(const CEntry& e) const {
        const uint8_t pins = e.m_pins.load();
        for (int i = 0; i < kMaxWalks; ++i)
            if ((pins & (1u << i)) && walkSlots[i].used && walkSlots[i].thread != std::this_thread::get_id())
                return true;
        return false;
    }

    SWalk Walk(uint32_t boundMs, std::atomic<int64_t>* giveUpAtMs) {
        SWalk result;
        // Beyond the bound of its locks, a walk's steps take a little time of their own.
        constexpr int64_t kStepsGraceMs = 3000;
        const int64_t deadlineMs = NowMs() + boundMs;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        auto overdueAt = [giveUpAtMs](int64_t at) {
            if (giveUpAtMs) giveUpAtMs->store(at);
        };
        overdueAt(deadlineMs + kStepsGraceMs);
        std::unique_lock guard(lock, std::defer_lock);
        if (!guard.try_lock_until(deadline)) {
            result.listHeld = true;
            return result;
        }
        int slot = -1;
        bool nested = false;
        const std::thread::id me = std::this_thread::get_id();
        for (int i = 0; i < kMaxWalks; ++i) {
            if (!walkSlots[i].used) {
                if (slot < 0) slot = i;
            } else if (walkSlots[i].thread == me) {
                nested = true;
            }
        }
        // Deeper than that, the end failed over and over.
        if (slot < 0) {
            result.listHeld = true;
            return result;
        }
        if (walks == 0) ++round;
        ++walks;
        walkSlots[slot] = {true, me, nullptr};
        const uint32_t myRound = round;
        const uint8_t bit = static_cast<uint8_t>(1u << slot);
        // A walk inside a walk (an end while the close writes, on the same thread) goes through the
        // whole list again; the outer one then goes on where it stood. A walk on another thread
        // writes only what no walk of the round has: a store held past a walk's bound is free again.
        for (CEntry* e = first; e; e = walkSlots[slot].next) {
            walkSlots[slot].next = e->m_next;
            const char* name = e->m_name;
            if (!nested && e->m_round.load() == myRound && e->m_state.load() != kHeld) {
                const uint8_t state = e->m_state.load();
                if (state == kUnderWay)
                    e->m_awaited.fetch_or(bit);
                else
                    Note(result, state, name);
                continue;
            }
            if (!nested) {
                e->m_round.store(myRound);
                e->m_state.store(kUnderWay);
                e->m_claimedMs.store(NowMs());
            }
            e->m_pins.fetch_or(bit);
            guard.unlock();
            uint8_t state = kHeld;
            // Past the deadline a lock that is free is still taken: only a held one costs time.
            std::unique_lock store(e->m_lock, std::defer_lock);
            if (store.try_lock_until(deadline)) {
                overdueAt(NowMs() + kStoreWriteBoundMs);
                bool saved = false;
                const int rankBefore = t_rank;
                const bool nothingBefore = t_nothing;
                t_rank = Rank(*e);
                t_nothing = false;
                try {
                    saved = !e->m_save || e->m_save(e->m_store);
                } catch (...) {
                    saved = false;
                }
                state = !saved ? kFailed : t_nothing || !e->m_save ? kNothing : kWritten;
                t_rank = rankBefore;
                t_nothing = nothingBefore;
                store.unlock();
                overdueAt(std::max(deadlineMs, NowMs()) + kStepsGraceMs);
            }
            if (!nested) e->m_state.store(state);
            // From here the entry may leave and go: only its name (static text) is kept.
            e->m_pins.fetch_and(static_cast<uint8_t>(~bit));
            guard.lock();
            Note(result, state, name);
        }
        if (!nested) {
            // The stores another walk of the round is writing: waited for, each within its bound
            // from its start, so that this walk's end comes once they are written.
            for (;;) {
                int64_t until = 0;
                for (CEntry* e = first; e; e = e->m_next)
                    if ((e->m_awaited.load() & bit) && e->m_state.load() == kUnderWay)
                        until = std::max(until, e->m_claimedMs.load() + kStoreWriteBoundMs);
                if (until == 0 || NowMs() >= until) break;
                overdueAt(until + kStepsGraceMs);
                guard.unlock();
                platform::SystemClock().Sleep(2);
                guard.lock();
            }
            for (CEntry* e = first; e; e = e->m_next) {
                if (!(e->m_awaited.load() & bit)) continue;
                e->m_awaited.fetch_and(static_cast<uint8_t>(~bit));
                Note(result, e->m_round.load() == myRound ? e->m_state.load() : uint8_t{kUnderWay}, e->m_name);
            }
        }
        walkSlots[slot] = SWalkSlot();
        --walks;
        // The stores written on their own just before: the end's account names them as well.
        for (const auto& [from, into] :
             {std::pair{&onItsOwn.written, &result.written}, std::pair{&onItsOwn.failed, &result.failed}})
            for (int i = 0; i < from->size; ++i)
                for (int n = 0; n < from->counts[i]; ++n) into->Add(from->names[i]);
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
    void Put(long long value) {
        char digits[24];
        size_t n = 0;
        unsigned long long v = value < 0 ? 0 : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        char text[24];
        for (size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = '\0';
        Put(text);
    }
    void List(const SNames& names) {
        for (int i = 0; i < names.size; ++i) {
            if (i > 0) Put(", ");
            Put(names.names[i]);
            if (names.counts[i] > 1) {
                Put(" (");
                Put(static_cast<long long>(names.counts[i]));
                Put(")");
            }
        }
        int listed = 0;
        for (int i = 0; i < names.size; ++i) listed += names.counts[i];
        if (names.total > listed) Put(", and more");
    }
};

}  // namespace

void SNames::Add(const char* name) {
    ++total;
    for (int i = 0; i < size; ++i)
        if (names[i] == name || std::strcmp(names[i], name) == 0) {
            ++counts[i];
            return;
        }
    if (size == kMax) return;
    names[size] = name;
    counts[size] = 1;
    ++size;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool NothingToWrite() {
    t_nothing = true;
    return true;
}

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
    std::unique_lock lock(list.lock);
    if (m_joined) list.Unlink(*this);
    // A walk on another thread still writing this store: it goes once that write is done (each
    // write has its bound; the walk's thread lets go of it at once after).
    while (list.UsedElsewhere(*this)) {
        lock.unlock();
        platform::SystemClock().Sleep(1);
        lock.lock();
    }
}

bool SaveNow(CEntry& entry) {
    if (!entry.Joined() || !entry.m_save) return true;
    bool saved = false;
    bool nothing = false;
    {
        std::lock_guard change(entry.m_lock);
        const bool holdingBefore = t_holding;
        const int rankBefore = t_rank;
        const bool nothingBefore = t_nothing;
        t_holding = true;
        t_rank = SList::Rank(entry);
        t_nothing = false;
        try {
            saved = entry.m_save(entry.m_store);
        } catch (...) {
            saved = false;
        }
        nothing = t_nothing;
        t_holding = holdingBefore;
        t_rank = rankBefore;
        t_nothing = nothingBefore;
    }
    if (!nothing) {
        SList& list = SList::Get();
        std::lock_guard lock(list.lock);
        Note(list.onItsOwn, saved ? kWritten : kFailed, entry.m_name);
    }
    return saved;
}

SWalk SaveAllWithin(uint32_t boundMs, std::atomic<int64_t>* giveUpAtMs) {
    // A walk inside one gathers into the outer one's notice.
    SUnwritten gathered;
    SUnwritten* const outer = t_unwritten;
    if (!outer) t_unwritten = &gathered;
    const SWalk walk = SList::Get().Walk(boundMs, giveUpAtMs);
    t_unwritten = outer;
    return walk;
}

size_t Describe(const SWalk& walk, char* out, size_t size) {
    if (size == 0) return 0;
    SOut o{out, size - 1};
    if (walk.listHeld) {
        o.Put("wrote no store: the list of stores stayed held");
    } else if (walk.written.total == 0 && walk.failed.total == 0 && walk.held.total == 0 && walk.overdue.total == 0) {
        o.Put(walk.nothing.total == 0 ? "had no store to write" : "had nothing to write");
        if (walk.nothing.total > 0) {
            o.Put(": ");
            o.List(walk.nothing);
        }
    } else {
        o.Put("wrote ");
        if (walk.written.total == 0) o.Put("no store");
        o.List(walk.written);
        if (walk.failed.total > 0) {
            o.Put("; could not write ");
            o.List(walk.failed);
        }
        if (walk.held.total > 0) {
            o.Put("; not written, its change still under way past the bound: ");
            o.List(walk.held);
        }
        if (walk.overdue.total > 0) {
            o.Put("; not written, its write under way elsewhere past its bound: ");
            o.List(walk.overdue);
        }
        if (walk.nothing.total > 0) {
            o.Put("; nothing to write: ");
            o.List(walk.nothing);
        }
    }
    out[o.size] = '\0';
    return o.size;
}

bool SaveAll() {
    SUnwritten gathered;
    SUnwritten* const outer = t_unwritten;
    if (!outer) t_unwritten = &gathered;
    const SWalk walk = SList::Get().Walk(kDefaultBoundMs, nullptr);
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
