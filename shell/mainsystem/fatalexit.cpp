#include "shell/mainsystem/fatalexit.h"

#include "adv/msgskip/msgskip.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "platform/process.h"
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
    // Also once the main system is gone: a store that outlives it (the sound capture) still ends.
    Each("the stores of the end list", [] { endstore::SaveAll(); });
    try {
        if (!escape.notice.empty()) usernotice::Error(escape.notice);
    } catch (...) {
        // The files are written; the status still tells what ended the game.
    }
    platform::EndProcessNow(escape.status);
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

void InstallFatalExit() { fatalend::InstallEnd(&EndAfterEscape); }

}  // namespace mainsystem
