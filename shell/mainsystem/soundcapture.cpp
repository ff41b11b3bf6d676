/*
 * Records the mixed sound of a run into a WAV file while the script's sleeps drive the time.
 * AddSoundCapture places an engine start that hands the recorder to the device's capture, and the
 * clock's sleeps then advance that device. CCaptureFile gathers samples in a bounded buffer,
 * spills them to a temporary file and corrects the header on completion. Open comes first; a
 * failure after it is sticky, so later samples are dropped and Complete reports it.
 */
#include "shell/mainsystem/soundcapture.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/namedobjects.h"
#include "sound/engine/soundengine.h"
#include "sound/output/directsound.h"

namespace mainsystem {
namespace {

// Engine starts are plain functions: where the capture goes is kept here.
platform::audio::CaptureSink::RecordFn g_record;

fenno::CDirectSound* SoundDevice() {
    fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
    return engine ? dynamic_cast<fenno::CDirectSound*>(engine->GetBufferFactory()) : nullptr;
}

// Returns true without a device or a capture too: the run then goes on unrecorded. The recorder is
// set before recording is turned on, so the first step already has its destination.
bool StartRecording(SEngineContext&) {
    fenno::CDirectSound* device = SoundDevice();
    if (platform::audio::CaptureSink* capture = device ? device->GetCapture() : nullptr) {
        capture->SetRecorder(g_record);
        capture->SetRecording(true);
    }
    return true;
}

}  // namespace

void CSoundCaptureClock::Sleep(uint32_t ms) {
    fenno::CDirectSound* device = SoundDevice();
    // m_main is the thread that built the clock. Sleeps on other threads, or before the device
    // exists, move the time without stepping the sound.
    if (device && std::this_thread::get_id() == m_main)
        device->Advance(m_clock, ms);
    else
        m_clock.Advance(ms);
}

void AddSoundCapture(std::vector<SEngineStart>& engines, platform::audio::CaptureSink::RecordFn record) {
    g_record = std::move(record);
    for (auto it = engines.begin(); it != engines.end(); ++it)
        if (std::string_view(it->name) == "sound engine") {
            // The insertion may invalidate the iterator, so the loop must end here. Without an
            // engine of that name nothing is added.
            engines.insert(it + 1, {"sound capture", nullptr, &StartRecording});
            break;
        }
}

CCaptureFile::CCaptureFile(std::string program, std::string shown, std::string target, uint32_t maxDataBytes)
    : m_program(std::move(program)),
      m_shown(std::move(shown)),
      m_target(std::move(target)),
      m_maxDataBytes(maxDataBytes / 4 * 4) {}

CCaptureFile::~CCaptureFile() {
    // Leaves the end stores first, so that no end calls SaveAtEnd on an object being destroyed.
    m_atEnd.Leave();
    // A file never put in place goes with its temporary.
    m_file.Close();
}

void CCaptureFile::Open() {
    // Through the writer's own temporary: one a killed run left is removed by a later write there.
    if (!m_file.Create(m_target)) {
        Fail();
    } else {
        m_part = m_file.NativeTemporary();
        m_held.reserve(kCaptureBufferBytes);
        // Sizes of zero hold the header's place; Complete writes the real ones over it.
        const std::vector<uint8_t> header = platform::audio::MakeWaveHeader(0);
        if (!m_file.Write(header.data(), header.size())) Fail();
    }
    m_atEnd.Join("the sound capture", endstore::EOrder::kSoundCapture, &CCaptureFile::SaveAtEnd, this);
}

bool CCaptureFile::SaveAtEnd(void* self) {
    auto* file = static_cast<CCaptureFile*>(self);
    if (file->m_started) return file->Complete();
    file->Discard();
    return true;
}

bool CCaptureFile::Fail() {
    // Only the first failure's reason is kept, as later ones may just follow from it.
    if (!m_failed) m_error = platform::files::LastWriteError();
    if (m_error.empty()) m_error = "the file could not be written";
    m_failed = true;
    m_held.clear();
    return false;
}

bool CCaptureFile::WriteHeld() {
    if (m_held.empty()) return true;
    if (!m_file.Write(m_held.data(), m_held.size())) return Fail();
    m_held.clear();
    return true;
}

void CCaptureFile::Append(const int16_t* samples, size_t count) {
    if (!m_file.IsOpen() || m_failed || m_full || m_closed) return;
    const uint64_t room = m_maxDataBytes - m_dataBytes;
    // With a bound of 8 bytes and 4 taken, 4 more samples (8 bytes) are cut to 2. An exact fit
    // does not set m_full; the next sample does, and the notice appears once.
    if (uint64_t{count} * 2 > room) {
        count = static_cast<size_t>(room / 2);
        m_full = true;
        platform::ConsoleWrite(m_program + ": " + m_shown +
                               ": the WAV holds the most sound the format can say (4 GiB, 6 h 45 min); the rest of "
                               "the run is not kept\n");
    }
    while (count > 0) {
        // The held size is even and a full buffer is emptied below, so there is room for at least
        // one sample on each pass.
        const size_t n = std::min(count, (kCaptureBufferBytes - m_held.size()) / 2);
        const size_t at = m_held.size();
        m_held.resize(at + n * 2);
        uint8_t* out = m_held.data() + at;
        for (size_t i = 0; i < n; ++i) {
            const auto v = static_cast<uint16_t>(samples[i]);
            // WAV samples are little-endian whatever the host: -2 (0xFFFE) is stored as FE, FF.
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        samples += n;
        count -= n;
        m_dataBytes += uint64_t{n} * 2;
        if (m_held.size() == kCaptureBufferBytes && !WriteHeld()) return;
    }
}

bool CCaptureFile::Complete() {
    if (!m_file.IsOpen()) return false;
    // The cast loses nothing: Append keeps m_dataBytes within the 32-bit m_maxDataBytes.
    const std::vector<uint8_t> header = platform::audio::MakeWaveHeader(static_cast<uint32_t>(m_dataBytes));
    // Synced before it goes over the target (the writer's PutInPlace); once in place, the
    // header's new sizes and the samples since are synced where they stand.
    const bool done = !m_failed && WriteHeld() && m_file.Seek(0) && m_file.Write(header.data(), header.size()) &&
                      m_file.Seek(platform::audio::kWaveHeaderBytes + m_dataBytes) && m_file.PutInPlace();
    if (done) {
        m_renamed = true;
        return true;
    }
    Fail();
    // A file already in place keeps what an earlier end completed.
    if (!m_renamed) Discard();
    return false;
}

void CCaptureFile::Discard() {
    m_closed = true;
    // A file not in place goes with its temporary.
    m_file.Close();
}

bool CCaptureFile::Close() {
    // A repeated call gives the outcome again without touching the file.
    if (m_closed) return !m_failed && m_renamed;
    const bool completed = Complete();
    m_closed = true;
    m_atEnd.Leave();
    if (!m_file.IsOpen()) return completed;
    const bool closed = m_file.Close();
    // A failed close is recorded, so a repeated Close also returns false.
    if (!closed && !m_failed) Fail();
    return completed && closed;
}

}  // namespace mainsystem
