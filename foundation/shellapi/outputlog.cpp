#include "foundation/shellapi/outputlog.h"

#include <mutex>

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

// The trace output's last unanswered question: which main system it asked, and at which change
// of the sink. Leaked like the sink, for the same reason.
struct SMiss {
    std::mutex lock;
    uint64_t changes = 1;  // bumped by every change of the sink
    uint64_t missedAt = 0;
    IMainSystem* missedBy = nullptr;
};
SMiss& Miss() {
    static auto* miss = new SMiss;
    return *miss;
}

IOutputLog* AskMainSystem(IMainSystem* mainSystem) {
    return static_cast<IOutputLog*>(mainSystem->QueryInterface(&iid::IOutputLog));
}
}  // namespace

bool ConnectOutputLog() {
    if (Sink().IsValid()) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    // Only an answer is stored: a miss must not drop a sink another thread set meanwhile.
    if (IOutputLog* sink = AskMainSystem(mainSystem)) SetOutputLog(sink);
    return Sink().IsValid();
}

bool ConnectOutputLogForTrace() {
    if (Sink().IsValid()) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    SMiss& miss = Miss();
    uint64_t changes = 0;
    {
        std::lock_guard lk(miss.lock);
        if (miss.missedAt == miss.changes && miss.missedBy == mainSystem) return false;
        changes = miss.changes;
    }
    // Asked outside the lock: the question walks the main window and its plug-ins.
    if (IOutputLog* sink = AskMainSystem(mainSystem)) {
        SetOutputLog(sink);
    } else {
        std::lock_guard lk(miss.lock);
        // A change meanwhile leaves the memo stale, so the next line asks again.
        miss.missedAt = changes;
        miss.missedBy = mainSystem;
    }
    return Sink().IsValid();
}

void AskForSinkAgain() {
    SMiss& miss = Miss();
    std::lock_guard lk(miss.lock);
    ++miss.changes;
}

void SetOutputLog(IOutputLog* sink) {
    Sink().SetInterface(sink);
    AskForSinkAgain();
}

bool ReleaseOutputLog() {
    Sink().Reset();
    AskForSinkAgain();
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
