// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, a desktop's logout, a closed terminal) as a request to
// end the game the way the player's close does, with everything a close writes; the default action
// would end the process at once and lose it.
#pragma once

#include <cstdint>

namespace platform {

// Installs the handlers (once; later calls do nothing). Call before anything starts SDL: SDL is
// told to leave the signals alone, where it would turn them into an event nobody reads.
// A second signal while the first is still being served ends the process at once, as the
// signal's default does, so a game that hangs on its way out can still be stopped.
void CatchTerminationSignals();

// The name of the signal that asked for the end ("SIGTERM", "SIGINT" or "SIGHUP"), or null when
// none came; a request is taken once (the window's pump takes it).
const char* TakeTerminationRequest();

// For a thread that watches over the request: blocks until a signal has come or `ms` have passed,
// or until WakeTerminationWait. The name of the first signal that came, taken or not; null when
// none came.
const char* WaitForTerminationSignal(uint32_t ms);
void WakeTerminationWait();

}  // namespace platform
