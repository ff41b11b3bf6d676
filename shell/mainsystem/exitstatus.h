// Exit statuses of tamsel and okbrun when the run does not end through the script's own end.
#pragma once

#include "foundation/thread/fatalend.h"

namespace mainsystem {

constexpr int kExitEnded = 0;            // the script ended the game (or a player's start was refused as a second copy)
constexpr int kExitUsage = 2;            // bad command line of the program's own options
constexpr int kExitStartFailed = 3;      // ini, debug file, window, components, VM, or the script's load
constexpr int kExitEngineFailed = 4;     // an engine failed to start
constexpr int kExitFatalError = 5;       // a fatal script error stopped the run where nobody can close the window
constexpr int kExitLimitReached = 6;     // okbrun: --max-frames or --timeout ended a game still running
constexpr int kExitBootLockFailed = 7;   // the single-instance lock could not be made (not: another copy holds it)
constexpr int kExitAlreadyRunning = 8;   // a scripted run refused because another copy holds the lock
constexpr int kExitRunPatchFailed = 10;  // the game folder's run-patch module could not be loaded or run
constexpr int kExitNoWindow = 11;        // the main window could not be made (no desktop to show it on)
constexpr int kExitEscaped = fatalend::kExitStatus;  // an exception nothing caught ended the game (9)
constexpr int kExitSignalUnheeded = 12;  // a signal's end the script kept waiting: ended from outside it, written
constexpr int kExitDesktopLost = 13;     // the desktop's connection or the window went away: ended as a close

}  // namespace mainsystem
