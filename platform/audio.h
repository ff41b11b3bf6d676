// The sound output sink: where mixed frames go. The sound engine mixes; this only takes its
// frames at 44100 Hz, 16-bit signed stereo (left, right interleaved) and plays or keeps them.
//
// Real: an SDL2 audio device whose own thread pulls frames. In memory: a capture sink that
// pulls in fixed steps of the installed clock when its owner steps it, so that what it captures
// depends only on the clock, never on how the threads were scheduled; or a timed sink whose own
// thread pulls what the clock has passed, as a device would, and drops it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class VirtualClock;

namespace audio {

inline constexpr uint32_t kSampleRate = 44100;
inline constexpr uint32_t kChannels = 2;

// Fills `frames` frames (2 × frames samples). Called on the sink's thread (real) or on the
// caller's (capture); never twice at once.
using PullFn = std::function<void(int16_t* out, uint32_t frames)>;

class ISink {
public:
    virtual ~ISink() = default;
    // False once the output went away (device unplugged, sound server gone).
    virtual bool IsAlive() = 0;
};

// Opens the default output device and starts pulling. Null when no device can be opened; the
// reason is written into *error. The pull function is no longer called once the sink is gone.
std::unique_ptr<ISink> OpenDeviceSink(PullFn pull, std::string* error);

// Pulls on a thread of its own, every `stepMs` of real time, the frames the installed clock has
// passed, and drops them: the sound keeps time whether or not anyone steps it (a game that
// sleeps rather than pumps its window). A stall is not made up beyond `kTimedCatchUpMs`: like a
// device, the sound goes on from where it is. No pull runs once the sink is gone.
inline constexpr uint32_t kTimedCatchUpMs = 100;
std::unique_ptr<ISink> OpenTimedSink(PullFn pull, uint32_t stepMs);

class CaptureSink final : public ISink {
public:
    // `afterStep` runs after each step, once the clock has reached the step's end.
    CaptureSink(PullFn pull, uint32_t stepMs, std::function<void()> afterStep = {});

    bool IsAlive() override { return true; }
    uint32_t GetStepMs() const { return m_stepMs; }

    // Pulls every whole step the installed clock has passed since the last call (or since the
    // sink was made); returns the steps pulled. The clock reads its current time throughout.
    uint32_t RunDue();
    // Moves a virtual clock through `ms`, one step at a time: each step's frames are pulled
    // with the clock at the step's start, then the clock moves to its end and afterStep runs.
    // A rest shorter than a step only moves the clock.
    void Advance(VirtualClock& clock, uint32_t ms);

    // Keeps the pulled samples (off by default: frames are pulled and dropped).
    void SetRecording(bool on) { m_recording = on; }
    // While recording, each step's samples go here as they are pulled instead of being kept, so
    // that a long run holds no more than a step (empty: kept, for GetSamples and TakeSamples).
    using RecordFn = std::function<void(const int16_t* samples, size_t count)>;
    void SetRecorder(RecordFn record) { m_record = std::move(record); }
    const std::vector<int16_t>& GetSamples() const { return m_samples; }
    std::vector<int16_t> TakeSamples();

private:
    void PullStep();

    PullFn m_pull;
    std::function<void()> m_afterStep;
    RecordFn m_record;
    const uint32_t m_stepMs;
    uint64_t m_stepsDone = 0;
    uint64_t m_elapsedMs = 0;  // of the installed clock, since the start
    uint32_t m_lastClock = 0;
    uint64_t m_framesDone = 0;
    bool m_recording = false;
    std::vector<int16_t> m_samples;
    std::vector<int16_t> m_step;
};

// The 44-byte header of a little-endian RIFF/WAVE file of 44100 Hz 16-bit stereo samples whose
// data chunk holds `dataBytes` (at most kMaxWaveDataBytes).
inline constexpr size_t kWaveHeaderBytes = 44;
// The most sample bytes the header's 32-bit sizes can say, in whole frames.
inline constexpr uint32_t kMaxWaveDataBytes = (UINT32_MAX - 36) / (2 * kChannels) * (2 * kChannels);
std::vector<uint8_t> MakeWaveHeader(uint32_t dataBytes);
// A little-endian RIFF/WAVE image of 44100 Hz 16-bit stereo samples.
std::vector<uint8_t> MakeWaveImage(const std::vector<int16_t>& samples);

}  // namespace audio
}  // namespace platform
