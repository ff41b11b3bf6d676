// What becomes of an exception nothing caught. A thread body (or main) hands it here from its
// outermost catch: it is written to the trace and standard error, and the process ends with a
// status of its own after the program's hook has written what can still be written. Lower layers
// only report; the program installs the end.
//
// Only the main thread runs the end. Another thread hands it over and returns, so that whoever
// waits for it is not left waiting; the main thread takes it the next time its pump asks
// (EndIfHandedOver). Should the main thread not take it in time (blocked in a wait that thread
// would have ended), a backstop ends the process without the hook: nothing is written then, since
// the main thread may be in the middle of the very data the hook would write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fatalend {

// The exit status of a process an escaped exception ended.
inline constexpr int kExitStatus = 9;
// How long a handed-over end may wait for the main thread.
inline constexpr uint32_t kDefaultBackstopMs = 10000;

struct SEscape {
    std::string where;   // the thread it escaped from, in words ("the job thread")
    std::string what;    // the exception ("std::bad_alloc", its what(), or that its type is unknown)
    std::string notice;  // the fatal notice for the player, cp932
};

// Runs on the main thread, once; it ends the process (a test's hook may return).
using EndHook = void (*)(const SEscape& escape);

// Installs the end and makes the calling thread the main thread. Null removes it (tests), waits
// for a backstop still armed and forgets any escape recorded so far.
void InstallEnd(EndHook hook, uint32_t backstopMs = kDefaultBackstopMs);

// Called in a catch handler only: the exception being handled, in words.
std::string DescribeCurrentException();

// Called in the outermost catch handler of a thread body, or of main. The first escape is the one
// that counts; later ones are only traced. On the main thread the hook runs at once (without a
// hook: the notice, then the end). On any other thread the end is handed to the main thread and
// this returns, so the thread can end.
void Escaped(std::string_view where);

// The main thread's pump: runs the hook for an end another thread handed over. Elsewhere, or
// with nothing handed over, it does nothing.
void EndIfHandedOver();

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
