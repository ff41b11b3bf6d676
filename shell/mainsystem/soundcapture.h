#pragma once
// Recording a run's sound output (okbrun --pcm-out, end-to-end tests): a clock that moves only when
// the script sleeps, the engine starts that record the device's capture, and the WAV file the
// capture is written into as it is made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/shellapi/endstores.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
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

// Puts the capture's start behind the sound engine's: once the device exists, every step it
// records goes to `record` as it is mixed (restarts included). `record` must outlive the run.
void AddSoundCapture(std::vector<SEngineStart>& engines, platform::audio::CaptureSink::RecordFn record);

// Samples held before they go to the file: memory stays this whatever the run's length.
inline constexpr size_t kCaptureBufferBytes = 256 * 1024;

// The WAV of a capture, written as the sound comes: into the writer's temporary beside the target,
// the header's sizes fixed, the file synced and renamed into place when a started game ends, by
// whatever end. A game that never started leaves no file and the target as it was. Past the sizes
// a WAV can say, the rest of the run is not kept. Main thread only.
class CCaptureFile {
public:
    // `target`: engine path; `shown`: the path as the user gave it (console lines). `maxDataBytes`
    // stands for the format's bound (tests choose a small one).
    CCaptureFile(std::string program, std::string shown, std::string target,
                 uint32_t maxDataBytes = platform::audio::kMaxWaveDataBytes);
    // A file never completed is removed.
    ~CCaptureFile();
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // Creates the file beside the target and joins the stores every end writes. A failure is
    // kept for Complete to report: the run goes on without a capture.
    void Open();
    void Append(const int16_t* samples, size_t count);
    // From now on an end completes the file rather than removing it.
    void MarkStarted() { m_started = true; }
    // Writes what is held, fixes the header's sizes and renames the file into place; after more
    // samples it may be called again. False (LastError says why) when the file could not be
    // written; it is then removed, unless an earlier call put it in place.
    bool Complete();
    // Removes the file (a game that did not start); one in place stays.
    void Discard();
    // Completes and closes; no samples are taken after it.
    bool Close();
    const std::string& LastError() const { return m_error; }
    // Sample bytes taken into the file so far (whole frames).
    uint64_t DataBytes() const { return m_dataBytes; }
    // The temporary's native path, until the file is in place.
    const std::string& PartPath() const { return m_part; }

private:
    static bool SaveAtEnd(void* self);
    bool Fail();
    bool WriteHeld();

    const std::string m_program;
    const std::string m_shown;
    const std::string m_target;
    std::string m_part;
    const uint32_t m_maxDataBytes;
    platform::files::CSafeFile m_file;
    std::vector<uint8_t> m_held;  // kCaptureBufferBytes at most
    uint64_t m_dataBytes = 0;
    std::string m_error;
    bool m_started = false;
    bool m_failed = false;
    bool m_full = false;
    bool m_renamed = false;
    bool m_closed = false;
    endstore::CEntry m_atEnd;
};

}  // namespace mainsystem
