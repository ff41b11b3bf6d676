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

namespace {
// The sink for one forwarded call, kept alive by the caller's reference; empty without one.
common::CInterfacePtr<IOutputLog> ConnectedSink() {
    if (!ConnectOutputLog()) return {};
    return GetOutputLog();
}
}  // namespace

int32_t AddChannel(const char* name) {
    common::CInterfacePtr<IOutputLog> sink = ConnectedSink();
    return sink.IsValid() ? sink->AddChannel(name) : -1;
}

void Write(int32_t channel, const char* text) {
    if (common::CInterfacePtr<IOutputLog> sink = ConnectedSink(); sink.IsValid()) sink->Write(channel, text);
}

void Clear(int32_t channel) {
    if (common::CInterfacePtr<IOutputLog> sink = ConnectedSink(); sink.IsValid()) sink->Clear(channel);
}

bool SaveToFile(int32_t channel, const char* fileName) {
    common::CInterfacePtr<IOutputLog> sink = ConnectedSink();
    return sink.IsValid() && sink->SaveToFile(channel, fileName);
}

bool AppendSaveName(int32_t channel, const char* text) {
    common::CInterfacePtr<IOutputLog> sink = ConnectedSink();
    return sink.IsValid() && sink->AppendSaveName(channel, text);
}

bool ClearSaveName(int32_t channel) {
    common::CInterfacePtr<IOutputLog> sink = ConnectedSink();
    return sink.IsValid() && sink->ClearSaveName(channel);
}

}  // namespace outputlog
