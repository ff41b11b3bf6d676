#include "foundation/shellapi/endstores.h"

#include <mutex>

#include "foundation/common/trace.h"
#include "platform/console.h"

namespace endstore {

// The list's state; never destroyed, since a store may leave while the process ends.
struct SList {
    // Recursive: a store's write may make or drop another store on the walking thread.
    std::recursive_mutex lock;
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

    bool Walk() {
        std::lock_guard guard(lock);
        // A walk inside a walk (an end while the close writes) goes through the whole list again;
        // the outer one then goes on where it stood. Deeper than that, the end failed over and over.
        if (walks == kMaxWalks) return false;
        const int walk = walks++;
        bool all = true;
        for (CEntry* e = first; e; e = walkNext[walk]) {
            walkNext[walk] = e->m_next;
            bool saved = false;
            try {
                saved = !e->m_save || e->m_save(e->m_store);
            } catch (...) {
                saved = false;
            }
            if (!saved) {
                all = false;
                TellFailed(e->m_name);
            }
        }
        --walks;
        return all;
    }

    std::vector<std::string> CollectNames() {
        std::lock_guard guard(lock);
        std::vector<std::string> names;
        for (CEntry* e = first; e; e = e->m_next) names.emplace_back(e->m_name);
        return names;
    }

    // Said without allocating where it can: memory may be gone.
    static void TellFailed(const char* name) {
        try {
            common::TraceOutputLine(std::string("the end of the game could not write ") + name);
        } catch (...) {
            platform::ErrorWrite("the end of the game could not write a store\n");
        }
    }
};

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

bool SaveAll() { return SList::Get().Walk(); }

std::vector<std::string> Names() { return SList::Get().CollectNames(); }

}  // namespace endstore
