#include "shell/mainsystem/fatalexit.h"

#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "platform/process.h"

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

}  // namespace

void InstallFatalExit() { fatalend::InstallEnd(&EndAfterEscape); }

}  // namespace mainsystem
