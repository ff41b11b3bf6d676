#include "shell/mainsystem/fatalexit.h"

#include "adv/msgskip/msgskip.h"
#include "foundation/common/trace.h"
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
        common::TraceOutputLine(std::string("fatal: ") + what +
                                " could not be written: " + fatalend::DescribeCurrentException());
    }
}

void EndAfterEscape(const fatalend::SEscape& escape) {
    SaveSystemDataAtFatalEnd();
    usernotice::Error(escape.notice);
    platform::EndProcessNow(kExitEscaped);
}

}  // namespace

void SaveSystemDataAtFatalEnd() {
    // The main system's pointer is set while its components live: before them nothing of the
    // player's was read, after them the end of the game has written it all.
    auto* system = dynamic_cast<CMainSystem*>(GetMainSystem());
    if (!system) return;
    Each("the window's setting", [&] {
        if (auto* window = dynamic_cast<mainwindow::CMainWindow*>(system->Window())) window->SaveAtFatalEnd();
    });
    Each("the common system data", [] {
        commonsystemdata::CCommonSystemData* store = commonsystemdata::GetCommonSystemData();
        if (store && store->IsInUse()) store->Save();
    });
    Each("the read marks", [] {
        if (msgskip::CMsgSkip* skip = msgskip::GetMsgSkip()) skip->Save();
    });
    Each("the volumes", [] {
        if (fenno::CFennoSoundEngine* sound = fenno::GetSoundEngine()) sound->SaveVolumes();
    });
}

void InstallFatalExit() { fatalend::InstallEnd(&EndAfterEscape); }

}  // namespace mainsystem
