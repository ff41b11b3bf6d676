// The program's end after an exception nothing caught, a signal or a time limit the script kept
// waiting (foundation/thread/fatalend.h), installed by tamsel and okbrun on their main thread
// before anything else starts: every store of the end's list is written
// (foundation/shellapi/endstores.h), the fatal notice is shown, and the process ends with the
// end's status. The same end, without a notice, ends a game whose desktop connection broke
// (platform::window::SetDesktopLostHook): kExitDesktopLost, or kExitNoWindow while the main
// window was still being made.
#pragma once

namespace mainsystem {

void InstallFatalExit();

}  // namespace mainsystem
