// SIGTERM and SIGINT (kill, Ctrl+C, a desktop's logout) as a request to end the game the way the
// player's close does, with everything a close writes; the default action would end the process
// at once and lose it.
#pragma once

namespace platform {

// Installs the handlers (once; later calls do nothing). Call before anything starts SDL: SDL is
// told to leave the two signals alone, where it would turn them into an event nobody reads.
// A second signal while the first is still being served ends the process at once, as the
// signal's default does, so a game that hangs on its way out can still be stopped.
void CatchTerminationSignals();

// The name of the signal that asked for the end ("SIGTERM" or "SIGINT"), or null when none came;
// a request is taken once.
const char* TakeTerminationRequest();

}  // namespace platform
