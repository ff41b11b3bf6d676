#include "shell/mainsystem/signalwatch.h"

#include <algorithm>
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
    platform::WatchTerminationRepeats(true);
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
    platform::WatchTerminationRepeats(false);
}

bool CSignalWatch::Done() {
    std::lock_guard lock(m_lock);
    return m_done;
}

void CSignalWatch::Watch() {
    const char* signal = nullptr;
    for (;;) {
        signal = platform::WaitForTerminationSignal(kIdleWaitMs);
        if (Done()) return;
        if (signal) break;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_graceMs);
    // Past the grace (or once the close writes) only a repeat of the signal is left to watch for.
    bool handed = false;
    for (;;) {
        uint32_t waitMs = kIdleWaitMs;
        if (!handed) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            waitMs = static_cast<uint32_t>(std::max<long long>(left, 1));
        }
        const bool repeated = platform::WaitForTerminationRepeat(waitMs);
        if (Done()) return;
        if (repeated) {
            const std::string why = m_program + ": " + platform::RepeatedTerminationSignal() + " came again";
            const int number = platform::RepeatedTerminationSignalNumber();
            // The close writes already, and then takes the stores down: it gets the second alone.
            if (g_closing.load()) {
                platform::ErrorWrite(why + ": the close's own writes get a second; then the process ends\n");
                std::unique_lock lock(m_lock);
                // Bounded: the second, or the run's own end first.
                if (m_wake.wait_for(lock, std::chrono::milliseconds(kRepeatBoundMs), [this] { return m_done; })) return;
                platform::EndBySignal(number);
            }
            fatalend::WriteStoresAndEnd(why, kRepeatBoundMs, &platform::EndBySignal, number);
        }
        if (handed) continue;
        if (g_closing.load()) {
            handed = true;
            continue;
        }
        if (std::chrono::steady_clock::now() < until) continue;
        handed = true;
        // Only what is asked is said here: the end tells what it wrote once it has.
        const std::string line = std::string(signal) + ": the script did not stop within " +
                                 std::to_string(m_graceMs / 1000) +
                                 " s; the main thread is asked to end the game where the script next moves control "
                                 "(exit status " +
                                 std::to_string(kExitSignalUnheeded) + ")";
        common::TraceOutputLine(line);
        platform::ErrorWrite(m_program + ": " + line + "\n");
        fatalend::RequestEnd(kExitSignalUnheeded);
    }
}

}  // namespace mainsystem
