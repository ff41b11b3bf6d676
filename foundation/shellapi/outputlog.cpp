#include "foundation/shellapi/outputlog.h"

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"

namespace outputlog {
namespace {
// The pointer's own reader-writer lock guards it. Never destroyed: trace lines may still come
// from other threads while the process exits; the registry releases the sink explicitly.
common::CInterfacePtr<IOutputLog>& Sink() {
    static auto* sink = new common::CInterfacePtr<IOutputLog>;
    return *sink;
}
}  // namespace

bool ConnectOutputLog() {
    if (Sink().IsValid()) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    auto* sink = static_cast<IOutputLog*>(mainSystem->QueryInterface(&iid::IOutputLog));
    // Only an answer is stored: a miss must not drop a sink another thread set meanwhile.
    if (sink) SetOutputLog(sink);
    return Sink().IsValid();
}

void SetOutputLog(IOutputLog* sink) { Sink().SetInterface(sink); }

bool ReleaseOutputLog() {
    Sink().Reset();
    return true;
}

common::CInterfacePtr<IOutputLog> GetOutputLog() { return Sink(); }

}  // namespace outputlog
