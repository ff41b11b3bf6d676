// The program's end after an exception nothing caught (foundation/thread/fatalend.h), installed by
// tamsel and okbrun on their main thread before anything else starts: the system data the end of
// a game writes is written where this session read it (window and mouse settings, common system
// data, read marks, volumes), the fatal notice is shown, and the process ends with kExitEscaped.
// The same end, without a notice, ends a game whose desktop connection broke
// (platform::window::SetDesktopLostHook): kExitDesktopLost, or kExitNoWindow while the main
// window was still being made.
#pragma once

namespace mainsystem {

void InstallFatalExit();

// The writes alone, each on its own: one that fails does not keep the others from being made.
void SaveSystemDataAtFatalEnd();

}  // namespace mainsystem
