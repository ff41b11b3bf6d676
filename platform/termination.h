// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, a desktop's logout, a closed terminal) as a request to
// end the game the way the player's close does, with everything a close writes; the default action
// would end the process at once and lose it.
#pragma once

#include <cstdint>

namespace platform {

// Installs the handlers (once; later calls do nothing). Call before anything starts SDL: SDL is
// told to leave the signals alone, where it would turn them into an event nobody reads.
// A signal of another kind while the first is served is the same end (a desktop's logout sends
// SIGTERM and SIGHUP together). The same signal again asks for the end at once: the thread that
// called WatchTerminationRepeats is woken to finish the end's writes and end the process
// (RepeatedTerminationSignal); a third time changes nothing; without a watching thread the process
// ends as the signal's default does.
void CatchTerminationSignals();

// The name of the signal that asked for the end ("SIGTERM", "SIGINT" or "SIGHUP"), or null when
// none came; a request is taken once (the window's pump takes it).
const char* TakeTerminationRequest();

// For a thread that watches over the request: blocks until a signal has come or `ms` have passed,
// or until WakeTerminationWait. The name of the first signal that came, taken or not; null when
// none came.
const char* WaitForTerminationSignal(uint32_t ms);
void WakeTerminationWait();

// A thread waits (WaitForTerminationRepeat) and ends the process when a signal repeats; false:
// no more (a repeat ends the process at once).
void WatchTerminationRepeats(bool watched);
// The name and number of the signal that came a second time; null or 0 while none did.
const char* RepeatedTerminationSignal();
int RepeatedTerminationSignalNumber();
// Blocks until a signal repeats, `ms` pass or WakeTerminationWait; true when one repeated.
bool WaitForTerminationRepeat(uint32_t ms);
// Ends the process as `signal`'s default action does.
[[noreturn]] void EndBySignal(int signal);

// The end of the process is on its way: a termination signal came, or the program asked for the
// end (a time or frame limit, an end handed to the main thread, a lost display) or took the game's
// own (its stores written, the window going). A modal loop or a wait of the main thread ends as
// if cancelled when it sees it, so that the end is taken at the next safe place instead of after a
// player who may not be there.
bool EndPending();
// From any thread, and from a signal handler.
void SetEndPending();
// Tests that run one game after another in a process: forgets an end the program asked for (a
// signal's stays).
void ClearEndPending();
// Sleeps `ms` on the installed clock, or less when the end is (or becomes) pending: false then.
bool SleepUnlessEndPending(uint32_t ms);
// A descriptor that polls readable while the end is pending, for waits on other descriptors.
int EndPendingDescriptor();

}  // namespace platform
