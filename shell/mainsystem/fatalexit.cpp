#include "shell/mainsystem/fatalexit.h"

#include "adv/msgskip/msgskip.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/window.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainsystem/mainsystem.h"
#include "shell/mainwindow/mainwindow.h"
#include "sound/engine/soundengine.h"

namespace mainsystem {
namespace {

template <class F>
void Each(const char* what, F&& save) {
    try {
        save();
    } catch (...) {
        try {
            common::TraceOutputLine(std::string("fatal: ") + what +
                                    " could not be written: " + fatalend::DescribeCurrentException());
        } catch (...) {
            // Not even the line: the next write is tried all the same.
        }
    }
}

void EndAfterEscape(const fatalend::SEscape& escape) {
    SaveSystemDataAtFatalEnd();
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
    common::TraceOutputLine(line);
    platform::ErrorWrite("tamsel: " + line + "\n");
    fatalend::RequestEnd(status);
    // Still here on the main thread: another thread's end was waiting for it.
    fatalend::EndIfHandedOver();
    return status;
}

}  // namespace

void SaveSystemDataAtFatalEnd() {
    // The main system's pointer is set while its components live: before them nothing of the
    // player's was read, after them the end of the game has written it all.
    // In the order of the close's writes: the window's end writes the first four, the teardown the
    // volumes.
    auto* system = dynamic_cast<CMainSystem*>(GetMainSystem());
    if (!system) return;
    auto* window = dynamic_cast<mainwindow::CMainWindow*>(system->Window());
    Each("the window's setting", [&] {
        if (window) window->SaveSettingAtFatalEnd();
    });
    Each("the common system data", [] {
        commonsystemdata::CCommonSystemData* store = commonsystemdata::GetCommonSystemData();
        if (store && store->IsInUse()) store->Save();
    });
    Each("the read marks", [] {
        if (msgskip::CMsgSkip* skip = msgskip::GetMsgSkip()) skip->Save();
    });
    Each("the cursor settings", [&] {
        if (window) window->SaveCursorAtFatalEnd();
    });
    Each("the volumes", [] {
        if (fenno::CFennoSoundEngine* sound = fenno::GetSoundEngine()) sound->SaveVolumes();
    });
}

void InstallFatalExit() {
    fatalend::InstallEnd(&EndAfterEscape);
    platform::window::SetDesktopLostHook(&EndAtDesktopLoss);
}

}  // namespace mainsystem
