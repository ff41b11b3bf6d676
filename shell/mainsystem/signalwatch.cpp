#include "shell/mainsystem/signalwatch.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "foundation/common/trace.h"
#include "foundation/thread/fatalend.h"
#include "platform/console.h"
#include "platform/termination.h"
#include "shell/mainsystem/exitstatus.h"

namespace mainsystem {
namespace {

std::atomic<bool> g_closing{false};

// The watch sleeps this long at a time while no signal comes (a signal or the end wakes it).
constexpr uint32_t kIdleWaitMs = 60 * 60 * 1000;

}  // namespace

void NoteClosing() { g_closing.store(true); }

CSignalWatch::CSignalWatch(std::string program, uint32_t graceMs) : m_program(std::move(program)), m_graceMs(graceMs) {
    g_closing.store(false);
    m_thread = std::thread([this] { fatalend::GuardVoid("the signal watch", [this] { Watch(); }); });
}

CSignalWatch::~CSignalWatch() {
    {
        std::lock_guard lock(m_lock);
        m_done = true;
    }
    m_wake.notify_all();
    platform::WakeTerminationWait();
    m_thread.join();
}

void CSignalWatch::Watch() {
    const char* signal = nullptr;
    for (;;) {
        signal = platform::WaitForTerminationSignal(kIdleWaitMs);
        std::lock_guard lock(m_lock);
        if (m_done) return;
        if (signal) break;
    }
    std::unique_lock lock(m_lock);
    if (m_wake.wait_for(lock, std::chrono::milliseconds(m_graceMs), [this] { return m_done || g_closing.load(); }))
        return;
    const std::string line = std::string(signal) + ": the script did not stop within " +
                             std::to_string(m_graceMs / 1000) +
                             " s; the game ends without it, writing what a close writes (exit status " +
                             std::to_string(kExitSignalUnheeded) + ")";
    common::TraceOutputLine(line);
    platform::ErrorWrite(m_program + ": " + line + "\n");
    fatalend::RequestEnd(kExitSignalUnheeded);
}

}  // namespace mainsystem
