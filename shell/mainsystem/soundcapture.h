#pragma once
// Recording a run's sound output (okbrun --pcm-out, end-to-end tests): a clock that moves only when
// the script sleeps, and the engine starts that record the device's capture and take it before the
// device ends.
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "shell/mainsystem/engines.h"

namespace mainsystem {

// On the main thread a sleep moves the clock through the sound output step by step, so the capture
// and the stepped buffer and fade threads see the same times on every run.
class CSoundCaptureClock final : public platform::IClock {
public:
    uint32_t Milliseconds() override { return m_clock.Milliseconds(); }
    uint64_t PerformanceCounter() override { return m_clock.PerformanceCounter(); }
    uint64_t PerformanceFrequency() override { return m_clock.PerformanceFrequency(); }
    void Sleep(uint32_t ms) override;

private:
    platform::VirtualClock m_clock{0};
    const std::thread::id m_main = std::this_thread::get_id();
};

// Puts the capture's starts around the sound engine's: a keeper registered before the engine's own
// finaliser (so it goes first and appends what was captured to `samples`, restarts included), and
// the recording switched on once the device exists. `samples` must outlive the run.
void AddSoundCapture(std::vector<SEngineStart>& engines, std::vector<int16_t>* samples);

}  // namespace mainsystem
