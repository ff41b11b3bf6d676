// The program's end after an exception nothing caught, a signal or a time limit the script kept
// waiting (foundation/thread/fatalend.h), installed by tamsel and okbrun on their main thread
// before anything else starts: every store of the end's list is written
// (foundation/shellapi/endstores.h), the fatal notice is shown, and the process ends with the
// end's status. The same end, without a notice, ends a game whose desktop connection broke
// (platform::window::SetDesktopLostHook): kExitDesktopLost, or kExitNoWindow while the main
// window was still being made.
#pragma once

#include <string>

namespace mainsystem {

void InstallFatalExit();

// The one line a lost desktop gets, to the trace and (after "tamsel: ") to standard error, from
// whichever finds the loss first: the window's pump (a refused request, a hang-up its pump takes)
// or the end on the thread that found the connection broken. Later calls say nothing. Written at
// once: the thread that found the break may be the end's own.
void TellDesktopLost(const std::string& line);

}  // namespace mainsystem
