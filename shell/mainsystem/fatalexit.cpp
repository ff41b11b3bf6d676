#include "shell/mainsystem/fatalexit.h"

#include <atomic>
#include <string>

#include "foundation/common/trace.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/window.h"
#include "shell/mainsystem/exitstatus.h"

namespace mainsystem {
namespace {

void EndAfterEscape(const fatalend::SEscape& escape) {
    // What a close writes, from the one list every end walks.
    endstore::SaveAll();
    try {
        if (!escape.notice.empty()) usernotice::Error(escape.notice);
    } catch (...) {
        // The files are written; the status still tells what ended the game.
    }
    platform::EndProcessNow(escape.status);
}

// The desktop's connection broke: the end runs on the thread that found it, as another thread's
// escape does. Before the main window was made nothing of the game had run: the start ends as
// one whose window could not be made.
int EndAtDesktopLoss(const char* reason, bool windowMade) {
    const int status = windowMade ? kExitDesktopLost : kExitNoWindow;
    const std::string line = std::string(reason) +
                             (windowMade ? ": the game ends as a close of its window ends it (exit status "
                                         : ": the main window could not be made (exit status ") +
                             std::to_string(status) + ")";
    // Before the request: on the main thread the request runs the end at once. The line waits for
    // no reader and takes no lock.
    TellDesktopLost(line);
    fatalend::RequestEnd(status);
    // Still here on the main thread: another thread's end was waiting for it.
    fatalend::EndIfHandedOver();
    return status;
}

std::atomic<bool> g_desktopLossTold{false};

}  // namespace

void TellDesktopLost(const std::string& line) {
    if (g_desktopLossTold.exchange(true)) return;
    common::TraceOutputLineAtOnce(line);
    platform::ErrorWriteAtOnce("tamsel: " + line + "\n");
}

void InstallFatalExit() {
    fatalend::InstallEnd(&EndAfterEscape);
    platform::window::SetDesktopLostHook(&EndAtDesktopLoss);
}

}  // namespace mainsystem
