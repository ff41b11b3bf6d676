// What becomes of an exception nothing caught. A thread body (or main) hands it here from its
// outermost catch: it is written to the trace and standard error, and the process ends with a
// status of its own after the program's hook has written what can still be written. Lower layers
// only report; the program installs the end.
//
// Only the main thread runs the end. Another thread hands it over and returns, so that whoever
// waits for it is not left waiting; the main thread takes it at its next safe place: its pump
// (EndIfHandedOver), or wherever the script machine moves control (EndWaiting), so that a script
// busy in a loop that never pumps takes it too. Should the main thread not take it in time (blocked in a
// wait that thread would have ended, or in one long call), a backstop writes every store it can
// from its own thread (each store's own lock, taken within a bound, keeps it from writing one the
// main thread is changing) and ends the process without the hook, naming what it wrote and what
// not. Another thread may ask for the same end without an exception (RequestEnd:
// a signal or a time limit the script did not heed).
//
// The end runs where memory has run out: a reserve held from InstallEnd on is given back first,
// and the lines it writes itself are made without allocating.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fatalend {

// The exit status of a process an escaped exception ended.
inline constexpr int kExitStatus = 9;
// How long a handed-over end may wait for the main thread.
inline constexpr uint32_t kDefaultBackstopMs = 10000;
// How long the backstop waits for the stores' locks in all.
inline constexpr uint32_t kBackstopBoundMs = 2000;
// Held from InstallEnd on and given back first on every end, so that what the end writes has room
// when the game used all there was.
inline constexpr size_t kReserveBytes = size_t{8} << 20;

struct SEscape {
    std::string where;         // the thread it escaped from, in words ("the job thread")
    std::string what;          // the exception ("std::bad_alloc", its what(), or that its type is unknown)
    std::string notice;        // the fatal notice for the player, cp932; empty: none is shown
    int status = kExitStatus;  // the process's exit status
};

// Runs on the main thread, once; it ends the process (a test's hook may return).
using EndHook = void (*)(const SEscape& escape);

// Installs the end, takes the reserve and makes the calling thread the main thread. Null removes
// it (tests), gives the reserve back, waits for a backstop still armed and forgets any escape
// recorded so far.
void InstallEnd(EndHook hook, uint32_t backstopMs = kDefaultBackstopMs);

// Called in a catch handler only: the exception being handled, in words.
std::string DescribeCurrentException();

// Called in the outermost catch handler of a thread body, or of main. The first escape is the one
// that counts; later ones are only traced. On the main thread the hook runs at once (without a
// hook: the notice, then the end). On any other thread the end is handed to the main thread and
// this returns, so the thread can end.
void Escaped(std::string_view where);

// Another thread asks the main thread to end the game with `status`, writing what the hook writes,
// with no notice: handed over as an escape is, with a backstop of its own. Without a hook the
// process ends at once. Nothing happens when an end is on its way already.
// `why` (ASCII, cut past 400 bytes), when given, says why it was asked: the end that takes the
// request writes it to the trace, and after "`program`: " to standard error, each at once (taking
// no lock, waiting for no reader): the main thread before its walk, the backstop after its own. So
// the asking thread writes nothing itself, waits on no line, and its line is never lost to an end
// that came first.
void RequestEnd(int status, uint32_t backstopMs = kDefaultBackstopMs, std::string_view why = {},
                std::string_view program = {});

// From any thread, at once: writes every store whose lock comes within `boundMs` that no other
// walk under way (the close's, the backstop's) has written or is writing, waits for those the other
// walk is writing (each within endstore::kStoreWriteBoundMs), says what was written and what not
// after `why` on standard error (taking no lock, waiting for no reader), then calls end(arg)
// (which must not return).
[[noreturn]] void WriteStoresAndEnd(std::string_view why, uint32_t boundMs, void (*end)(int), int arg);

// The main thread's pump: runs the hook for an end another thread handed over. Elsewhere, or
// with nothing handed over, it does nothing.
void EndIfHandedOver();

// Gives the reserve back (every end does so first; a second call does nothing).
void ReleaseReserve();

namespace detail {
extern std::atomic<bool> g_endWaiting;
}

// An end waits for the main thread to take it (EndIfHandedOver): cheap enough for the script
// machine to ask at every jump it takes.
inline bool EndWaiting() { return detail::g_endWaiting.load(std::memory_order_relaxed); }

// Runs the body; what escapes it goes to Escaped(where) and the result is then `onEscape`.
template <class R, class F>
R Guard(std::string_view where, R onEscape, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        Escaped(where);
        return onEscape;
    }
}

// The same for a body without a result; true when it returned, false when something escaped.
template <class F>
bool GuardVoid(std::string_view where, F&& body) noexcept {
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        Escaped(where);
        return false;
    }
}

}  // namespace fatalend
