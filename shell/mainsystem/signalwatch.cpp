#include "shell/mainsystem/signalwatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
            // The second finishes the end rather than cut it: this thread writes every store the
            // end under way (the close's walk, or none yet) has not reached, waits for those it is
            // writing, each within its bound, and then the process ends as the signal's default
            // does. A third changes nothing.
            char why[160];
            const int n = std::snprintf(why, sizeof why, "%s: %s came again", m_program.c_str(),
                                        platform::RepeatedTerminationSignal());
            fatalend::WriteStoresAndEnd(std::string_view(why, static_cast<size_t>(std::max(n, 0))), kRepeatBoundMs,
                                        &platform::EndBySignal, platform::RepeatedTerminationSignalNumber());
        }
        if (handed) continue;
        if (g_closing.load()) {
            handed = true;
            continue;
        }
        if (std::chrono::steady_clock::now() < until) continue;
        handed = true;
        // The line goes with the request: the end that takes it writes it first, at once, so that
        // this thread waits on no line. Only what is asked is said: the end tells what it wrote
        // once it has.
        const std::string line = std::string(signal) + ": the script did not stop within " +
                                 std::to_string(m_graceMs / 1000) +
                                 " s; the main thread is asked to end the game where the script next moves control "
                                 "(exit status " +
                                 std::to_string(kExitSignalUnheeded) + ")";
        fatalend::RequestEnd(kExitSignalUnheeded, fatalend::kDefaultBackstopMs, line, m_program);
    }
}

}  // namespace mainsystem
