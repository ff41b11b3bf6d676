/*
 * Calls a pull function for sample frames and sends them to an SDL device, drops them at a timed
 * pace, or hands them on in fixed steps to a buffer or recorder. The device and timed sinks pull
 * on a thread other than their owner's, so their destructors end that activity before the pull
 * function is destroyed. The capture sink works on its caller's thread and takes no lock. Both
 * clock-driven sinks work out frame counts from running totals, so rounding does not build up.
 */
#include "platform/audio.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <SDL.h>

#include "platform/clock.h"

namespace platform::audio {
namespace {

// SDL keeps a raw pointer to this object from Open until the device is closed, so it must not
// move; OpenDeviceSink makes it on the heap for that.
class DeviceSink final : public ISink {
public:
    explicit DeviceSink(PullFn pull) : m_pull(std::move(pull)) {}
    // Each step is undone only if Open completed it. Members are destroyed after this body, so
    // m_pull is still there for the last callback.
    ~DeviceSink() override {
        if (m_device != 0) SDL_CloseAudioDevice(m_device);  // waits for a running callback
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string* error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kSampleRate);
        want.format = AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(kChannels);
        // Counted in frames: 1024 at 44100 Hz is about 23 ms of sound per callback.
        want.samples = 1024;
        want.callback = &DeviceSink::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        // m_subsystem stays set on this path; the destructor gives the subsystem back when
        // OpenDeviceSink drops the sink.
        if (m_device == 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        // SDL opens a device paused; without this the callback would not run.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    bool IsAlive() override { return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_STOPPED; }

private:
    static void Callback(void* self, Uint8* stream, int len) {
        auto* sink = static_cast<DeviceSink*>(self);
        // SDL gives the length in bytes, and a stereo 16-bit frame takes 4: 4096 bytes are 1024
        // frames.
        const uint32_t frames = static_cast<uint32_t>(len) / (2 * kChannels);
        sink->m_pull(reinterpret_cast<int16_t*>(stream), frames);
    }

    PullFn m_pull;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
};

class TimedSink final : public ISink {
public:
    // A step of 0 becomes 1, as a zero wait would keep the thread spinning.
    TimedSink(PullFn pull, uint32_t stepMs)
        : m_pull(std::move(pull)), m_stepMs(stepMs == 0 ? 1 : stepMs), m_thread([this] { Run(); }) {}
    ~TimedSink() override {
        {
            // Setting the flag under the lock keeps it from falling between the thread's check and
            // its wait, where the wake would be missed.
            std::lock_guard lk(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool IsAlive() override { return true; }

private:
    void Run() {
        uint32_t last = GetMilliseconds();
        uint64_t elapsedMs = 0, framesDone = 0;
        std::vector<int16_t> frames;
        std::unique_lock lk(m_lock);
        while (!m_stop) {
            // An early wake does no harm, since the frames due come from the clock and not from
            // the number of wakes.
            m_wake.wait_for(lk, std::chrono::milliseconds(m_stepMs));
            if (m_stop) break;
            const uint32_t now = GetMilliseconds();
            // The unsigned difference stays right when the clock wraps. A 250 ms stall counts as
            // 100 ms, which is 4410 frames.
            elapsedMs += std::min<uint32_t>(now - last, kTimedCatchUpMs);
            last = now;
            // Taken from the total: ten passes of 1 ms give nine pulls of 44 frames and one of 45,
            // 441 in all.
            const uint64_t due = elapsedMs * kSampleRate / 1000;
            if (due <= framesDone) continue;
            const uint32_t n = static_cast<uint32_t>(due - framesDone);
            frames.assign(static_cast<size_t>(n) * kChannels, 0);
            // Unlocked during the pull so the destructor can set m_stop meanwhile; its join still
            // waits for the pull to end.
            lk.unlock();
            m_pull(frames.data(), n);
            lk.lock();
            framesDone = due;
        }
    }

    PullFn m_pull;
    const uint32_t m_stepMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

// Low byte first whatever the host's order: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::unique_ptr<ISink> OpenDeviceSink(PullFn pull, std::string* error) {
    auto sink = std::make_unique<DeviceSink>(std::move(pull));
    if (!sink->Open(error)) return nullptr;
    return sink;
}

std::unique_ptr<ISink> OpenTimedSink(PullFn pull, uint32_t stepMs) {
    return std::make_unique<TimedSink>(std::move(pull), stepMs);
}

CaptureSink::CaptureSink(PullFn pull, uint32_t stepMs, std::function<void()> afterStep)
    : m_pull(std::move(pull)),
      m_afterStep(std::move(afterStep)),
      m_stepMs(stepMs == 0 ? 1 : stepMs),
      m_lastClock(GetMilliseconds()) {}

void CaptureSink::PullStep() {
    // Frames by the exact step boundaries, so steps whose length is no whole number of frames
    // still add up to the right count.
    const uint64_t end = (m_stepsDone + 1) * m_stepMs * kSampleRate / 1000;
    // With 16 ms steps the boundaries fall at frames 705, 1411 and 2116, so the steps pull 705,
    // 706 and 705 frames.
    const uint32_t frames = static_cast<uint32_t>(end - m_framesDone);
    m_step.assign(static_cast<size_t>(frames) * kChannels, 0);
    if (frames > 0) m_pull(m_step.data(), frames);
    // The pull above runs even when not recording, so the source moves on at the same pace either
    // way.
    if (m_recording && m_record)
        m_record(m_step.data(), m_step.size());
    else if (m_recording)
        m_samples.insert(m_samples.end(), m_step.begin(), m_step.end());
    m_framesDone = end;
    ++m_stepsDone;
}

uint32_t CaptureSink::RunDue() {
    const uint32_t now = GetMilliseconds();
    m_elapsedMs += static_cast<uint32_t>(now - m_lastClock);
    m_lastClock = now;
    uint32_t pulled = 0;
    // Time short of a whole step stays in m_elapsedMs for the next call: with 10 ms steps, 25 ms
    // pulls two and carries 5.
    while ((m_stepsDone + 1) * m_stepMs <= m_elapsedMs) {
        PullStep();
        if (m_afterStep) m_afterStep();
        ++pulled;
    }
    return pulled;
}

// The clock must be the installed one, because m_lastClock was first read through GetMilliseconds.
// With 10 ms steps and 5 ms already elapsed, a call for 20 ms pulls at 5, moves to 10, pulls
// again, moves to 20, and then moves the last 5 ms without a pull.
void CaptureSink::Advance(VirtualClock& clock, uint32_t ms) {
    // Catch up with whatever the clock did before.
    const uint32_t now = clock.Milliseconds();
    m_elapsedMs += static_cast<uint32_t>(now - m_lastClock);
    m_lastClock = now;
    const uint64_t target = m_elapsedMs + ms;
    while ((m_stepsDone + 1) * m_stepMs <= target) {
        const uint64_t stepEnd = (m_stepsDone + 1) * m_stepMs;
        if (stepEnd - m_stepMs > m_elapsedMs) {  // the clock is behind the step's start
            const uint32_t gap = static_cast<uint32_t>(stepEnd - m_stepMs - m_elapsedMs);
            clock.Advance(gap);
            m_elapsedMs += gap;
        }
        PullStep();
        // Zero when the clock had already passed this step's end before the call; such a late step
        // is pulled without moving time.
        const uint32_t move = stepEnd > m_elapsedMs ? static_cast<uint32_t>(stepEnd - m_elapsedMs) : 0;
        clock.Advance(move);
        m_elapsedMs += move;
        m_lastClock = clock.Milliseconds();
        if (m_afterStep) m_afterStep();
    }
    if (target > m_elapsedMs) {
        const uint32_t rest = static_cast<uint32_t>(target - m_elapsedMs);
        clock.Advance(rest);
        m_elapsedMs = target;
    }
    m_lastClock = clock.Milliseconds();
}

std::vector<int16_t> CaptureSink::TakeSamples() {
    std::vector<int16_t> out;
    // The swap hands the buffer over without copying and leaves m_samples empty for further
    // recording.
    out.swap(m_samples);
    return out;
}

std::vector<uint8_t> MakeWaveHeader(uint32_t dataBytes) {
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the 8 bytes up to its own end, so 36 of the 44 header bytes count.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk is 16 bytes long: format 1 (PCM), channels, sample rate, 176400 bytes per
    // second, 4 bytes per frame, 16 bits per sample.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, kChannels);
    Put32(out, kSampleRate);
    Put32(out, kSampleRate * kChannels * 2);
    Put16(out, kChannels * 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    return out;
}

std::vector<uint8_t> MakeWaveImage(const std::vector<int16_t>& samples) {
    // The samples must not exceed kMaxWaveDataBytes in bytes, the most that the 32-bit size can
    // state.
    std::vector<uint8_t> out = MakeWaveHeader(static_cast<uint32_t>(samples.size() * 2));
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace platform::audio
