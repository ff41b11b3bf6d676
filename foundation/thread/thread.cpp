#include "foundation/thread/thread.h"

#include <optional>

#include "foundation/thread/fatalend.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/termination.h"
#include "platform/thread.h"

namespace thread {

namespace {

// What a wait on a process says about the outcome: true once it exited, false when it can no
// longer be watched, nothing while it runs.
std::optional<bool> Outcome(platform::ProcessHandle::Status status) {
    switch (status) {
    case platform::ProcessHandle::Status::Exited: return true;
    case platform::ProcessHandle::Status::Failed: return false;
    case platform::ProcessHandle::Status::Running: break;
    }
    return std::nullopt;
}

}  // namespace

CThread::CThread() = default;

CThread::~CThread() { Close(); }

bool CThread::Start(Procedure procedure, void* argument, std::string_view where) {
    if (!procedure) return false;
    return Start([procedure, argument]() { return procedure(argument); }, where);
}

bool CThread::Start(std::function<uint32_t()> body, std::string_view where) {
    if (!body) return false;
    Close();
    m_handle = platform::Thread::Start([body = std::move(body), where = std::string(where)]() {
        return fatalend::Guard(where, kEscapedExitCode, body);
    });
    return m_handle != nullptr;
}

bool CThread::IsRunning() const { return m_handle && !m_handle->HasEnded(); }

bool CThread::Wait(uint32_t timeoutMs) { return !m_handle || m_handle->Wait(timeoutMs); }

void CThread::Close() {
    if (!m_handle) return;
    m_handle->Wait(platform::kInfinite);
    m_handle.reset();
}

bool CThread::GetExitCode(uint32_t* code) const {
    if (!m_handle || !code || !m_handle->HasEnded()) return false;
    *code = m_handle->ExitCode();
    return true;
}

bool CThread::IsCurrentThread() const { return m_handle && m_handle->IsCurrent(); }

bool WaitForProcessExit(uint32_t processId) {
    // How long to rest in the wait itself when no message is waiting; keeps the window
    // responsive without spinning a core.
    constexpr uint32_t kRestMs = 10;
    platform::ProcessHandle process;
    if (!process.Open(processId)) return true;
    for (;;) {
        if (auto ended = Outcome(process.Wait(0))) return *ended;
        // The end of this process does not wait for another one.
        if (platform::EndPending()) return false;
        if (platform::PumpOneMessage()) continue;
        if (auto ended = Outcome(process.Wait(kRestMs))) return *ended;
    }
}

void Sleep(uint32_t ms) { platform::Sleep(ms); }

}  // namespace thread
