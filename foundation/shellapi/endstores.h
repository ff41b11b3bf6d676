// Every store that the end of the game writes joins one list when it is made and leaves it when it
// goes: the window's setting, the cursor settings, the common system data, the read marks, the
// PassRegister slots, the script's open files, the volumes, and whatever keeps data of the
// player's later. Every end of the process walks that one list, in one order: the player's close,
// the script's EndGame, a signal, a time or frame limit, a lost display, an exception nothing
// caught. No end names a store of its own, so a store that joins is written by all of them.
//
// A store writes only what the game loaded or set: one the game never touched holds nothing of
// the player's, and writing it could only destroy what an earlier session kept.
//
// The list is intrusive: joining, leaving and the walk allocate nothing, so the walk runs where
// memory has run out. Joins and leaves may come from any thread, and so may the walk: each store
// holds its own lock (CChange) only while it changes what it would write, so the end writes every
// store whose lock it gets within its bound, whatever the main thread is doing (one long library
// call, a script that never stops), and names those it could not.
//
// Two walks may run at once (the main thread's close and a second signal's, or the backstop's):
// the walks under way share one round, in which each store is written once, by the walk that
// comes to it first. A walk skips the stores another has written or is writing, writes those none
// has reached, and then waits for the others' stores under way, each within kStoreWriteBoundMs of
// its start, so that the walk that ends the process ends it once every store is written or its
// bound spent. The list's own lock is held only for the steps along it, never across a write.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace endstore {

struct SList;

// A recursive lock a walk can wait for within a bound. The wait tries again each millisecond
// rather than using the library's timed lock: that one blocks in a call the thread checker does
// not see, so it took every later unlock for a fault. Only an end waits, and only for a change
// that is under way, so the polling costs nothing on the game's way.
class CBoundedLock {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    // A lock that is free is taken even past the deadline: only a held one costs time.
    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        while (!m_mutex.try_lock()) {
            if (Clock::now() >= deadline) return false;
            // The machine's own time: a virtual clock (a capture's) would not let the lock go.
            platform::SystemClock().Sleep(1);
        }
        return true;
    }

private:
    std::recursive_mutex m_mutex;
};

// The walk's order: the close's own (the window's end writes the first four, the teardown the
// rest). Stores of one rank are walked in the order they joined.
enum class EOrder : int {
    kWindowSetting = 0,
    kCommonSystemData,
    kReadMarks,
    kCursorSetting,
    kPassRegister,
    kScriptFiles,
    kVolumes,
    kLogViewerPlacement,
    kDebugPlugins,
    kSoundCapture,  // last: the list keeps a tail per rank up to it
};

class CEntry {
public:
    // Writes what the store holds of the player's; false when a write failed. It may throw: the
    // walk goes on with the next store.
    using SaveFunc = bool (*)(void* store);

    CEntry() = default;
    ~CEntry() { Leave(); }
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;

    // Held while the store changes what its write reads, so that an end on another thread never
    // writes it half changed. Short: never held across a call that may take long.
    class CChange {
    public:
        explicit CChange(CEntry& entry) : m_entry(entry) { m_entry.m_lock.lock(); }
        ~CChange() { m_entry.m_lock.unlock(); }
        CChange(const CChange&) = delete;
        CChange& operator=(const CChange&) = delete;

    private:
        CEntry& m_entry;
    };

    // Joins the list (an entry that had joined moves to its new place). `name` is static text, in
    // words ("the read marks"): it names the store in the trace when its write fails.
    void Join(const char* name, EOrder order, SaveFunc save, void* store);
    void Leave();
    bool Joined() const { return m_joined; }
    const char* Name() const { return m_name; }

private:
    friend struct SList;
    friend bool SaveNow(CEntry& entry);
    const char* m_name = "";
    EOrder m_order = EOrder::kWindowSetting;
    SaveFunc m_save = nullptr;
    void* m_store = nullptr;
    CEntry* m_prev = nullptr;
    CEntry* m_next = nullptr;
    bool m_joined = false;
    // The round of walks that claimed it last, and what became of it there (claimed under the
    // list's lock; read by the other walks of the round).
    std::atomic<uint32_t> m_round{0};
    std::atomic<uint8_t> m_state{0};
    std::atomic<int64_t> m_claimedMs{0};
    // The walks (one bit each) that use it outside the list's lock: it leaves once they are done.
    std::atomic<uint8_t> m_pins{0};
    // The walks that wait for its write under way in another walk.
    std::atomic<uint8_t> m_awaited{0};
    // Recursive: a store's write may call what changes it.
    CBoundedLock m_lock;
};

// What one walk did (its round's other walks included): the stores written, those whose write
// failed, those whose lock was held past the bound, those another walk was still writing when
// their bound was spent (all three not written), and those that had nothing to write. Each name
// once, with the number of stores of that name (the PassRegister slots are one store each).
// Static names only, so that a walk without memory can tell it.
struct SNames {
    static constexpr int kMax = 24;
    const char* names[kMax] = {};
    int counts[kMax] = {};
    int size = 0;   // names held
    int total = 0;  // stores, held or not
    void Add(const char* name);
};
struct SWalk {
    SNames written, failed, held, overdue, nothing;
    bool listHeld = false;  // the list itself was held past the bound: nothing was walked
    bool All() const { return !listHeld && failed.total == 0 && held.total == 0 && overdue.total == 0; }
};

// How long the walk waits for one store's lock (and the list's) on the end's usual way.
inline constexpr uint32_t kDefaultBoundMs = 2000;
// How long one store's write may take (its files' temporaries, syncs and renames on a slow disk):
// a walk waits so long for a store another walk is writing, and a walk on a thread of the end's
// own is given up once one write has taken longer.
inline constexpr uint32_t kStoreWriteBoundMs = 30000;

// The walk from any thread, waiting at most `boundMs` in all for the locks it takes; one whose
// lock stays held is not written and is named. Traces nothing. `giveUpAtMs`, when given, always
// holds the steady clock's time (in ms) past which the walk is overdue: its current wait or
// write has outrun its bound.
SWalk SaveAllWithin(uint32_t boundMs, std::atomic<int64_t>* giveUpAtMs = nullptr);
// The steady clock in ms, as giveUpAtMs counts it.
int64_t NowMs();

// A store's write that finds nothing of the player's to write says so (and returns what this
// returns, true): the walk's account does not name it as written.
bool NothingToWrite();

// "wrote the window's setting, the PassRegister slots (2000), the volumes; could not write the
// read marks; not written, its change still under way past the bound: the cursor settings;
// nothing to write: the common system data" -- the walk's account, made in `out` without
// allocating (cut when longer). Returns the length.
size_t Describe(const SWalk& walk, char* out, size_t size);

// Each store in turn; one that fails or throws keeps none of the others from writing. Once done,
// one trace line tells what was written and what was not. True when every store wrote what it
// had.
bool SaveAll();

// A store's file that its write could not write, told by the store (`note`, cp932, may add a line
// of what follows). During a walk the walk gathers them: its end tells every file in one notice, in
// the walk's order, once. Elsewhere the notice is shown at once. False, for the store to return.
bool TellNotWritten(const std::string& fileName, const std::string& note = std::string());

// Writes one store now, as the walk would (a store taken down before the end: the sound engine's
// volumes). A file it could not write is traced and waits for the next walk's one notice, and the
// next walk's account names the store too (until the list is empty: the game is gone).
bool SaveNow(CEntry& entry);

// The names of the stores in the list, in the walk's order (tests and diagnostics; allocates).
std::vector<std::string> Names();

}  // namespace endstore
