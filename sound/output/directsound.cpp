/*
 * Starts the sound device and holds the format, volume, seek and notice helpers that the buffers
 * rely on. CreateSoundBufferFactory copies the process-wide settings into the factory, so
 * SetOutputSettings has to run before it; a later change does not reach a factory already made.
 * The constructor then goes through Initialize, CreateKeepAliveBuffer and PlayKeepAliveBuffer,
 * each only if the one before succeeded. The buffers made afterwards share the factory's device,
 * timer, lost-device flag and stepper. In stepped runs, time and thread work move on through Pump
 * or Advance.
 */
#include "sound/output/directsound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/output/directmusicbuffer.h"
#include "sound/output/directsoundbuffer.h"

namespace fenno {
namespace {

// Both accessors copy the whole struct under this lock, so a reader cannot see half of a change.
std::mutex g_settingsLock;
SOutputSettings g_settings;

constexpr uint32_t kDescSize = 36;

// Block align is 2 channels * 16 bits / 8 = 4 bytes, and 44100 * 4 gives the 176400 bytes a
// second.
ds::WAVEFORMATEX PrimaryFormat() { return ds::WAVEFORMATEX{ds::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

}  // namespace

void SetOutputSettings(const SOutputSettings& settings) {
    std::lock_guard lk(g_settingsLock);
    g_settings = settings;
}

SOutputSettings GetOutputSettings() {
    std::lock_guard lk(g_settingsLock);
    return g_settings;
}

// Between the two ends the result is 2000 * log10(volume), in hundredths of a decibel. The
// logarithm is negative there, so taking off 0.5 before the truncating cast rounds to the nearest
// step: 0.5 gives -602.06, then -602.56, then -602.
int32_t VolumeToMillibels(float volume) {
    // A volume that is not a number is silence, before it reaches a conversion.
    if (!(volume > 0.0f)) return ds::DSBVOLUME_MIN;
    if (volume >= 1.0f) return ds::DSBVOLUME_MAX;
    // Below 10^-5 the level would leave the buffer's range, and a buffer refuses such a value:
    // it would keep its last level (a new one plays at full) instead of going silent.
    const auto mB = static_cast<int32_t>(2000.0 * std::log10(static_cast<double>(volume)) - 0.5);
    return std::max(mB, ds::DSBVOLUME_MIN);
}

bool IsPlayableFormat(IWaveFormat* f) {
    const int32_t channels = f->GetChannels();
    const int32_t bits = f->GetBitsPerSample();
    const int32_t rate = f->GetSamplesPerSec();
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && (rate == 22050 || rate == 44100);
}

// The division by 1000 comes before the multiplication by the frame size, so the offset cannot
// land inside a frame: 1 ms at 44100 Hz is 44 frames, or 176 bytes with 4-byte frames. A rate of
// zero or less counts as 44100.
int64_t SeekBytes(IWaveFormat* format, int64_t ms) {
    if (ms < 0) return -1;
    const int32_t rate = format->GetSamplesPerSec();
    const uint64_t frames = static_cast<uint64_t>(ms) * static_cast<uint64_t>(rate > 0 ? rate : 44100) / 1000u;
    const uint64_t frameSize = GetFrameSize(format);
    // Beyond any sound: held where no product wraps.
    if (frames > static_cast<uint64_t>(INT64_MAX) / frameSize) return INT64_MAX;
    return static_cast<int64_t>(frames * frameSize);
}

ds::IDirectSoundBuffer* CreateDeviceBuffer(ds::IDirectSound* device, IWaveFormat* format, uint32_t bytes,
                                           uint32_t flags) {
    const uint16_t channels = static_cast<uint16_t>(format->GetChannels());
    const uint16_t bits = static_cast<uint16_t>(format->GetBitsPerSample());
    const uint32_t rate = static_cast<uint32_t>(format->GetSamplesPerSec());
    const uint16_t align = static_cast<uint16_t>(bits * channels / 8);
    const ds::WAVEFORMATEX wfx{ds::WAVE_FORMAT_PCM, channels, rate, align * rate, align, bits, 0};
    // The description only points at wfx, a local, so both have to live until CreateSoundBuffer
    // returns.
    const ds::DSBUFFERDESC desc{kDescSize, flags, bytes, 0, &wfx};
    ds::IDirectSoundBuffer* buffer = nullptr;
    if (device->CreateSoundBuffer(&desc, &buffer) != ds::DS_OK) return nullptr;
    return buffer;
}

void ReportDeviceLost(const DeviceLostFlag& flag) {
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // failing together just one shows the notice. A null flag shows nothing.
    if (!flag || flag->exchange(true)) return;
    usernotice::Error(
        common::Cp932("DirectSoundのデバイスが消失しました\nサウンドカードが正しく動作していない可能性があります\n"));
}

CDirectSound::CDirectSound(std::uintptr_t window, ITimer* timer, const SOutputSettings& settings)
    : m_deviceLostReported(std::make_shared<std::atomic<bool>>(false)), m_timer(timer), m_settings(settings) {
    // The stepper has to exist before Initialize, which hooks it into the capture step.
    if (m_settings.steppedThreads) m_stepper = std::make_shared<CThreadStepper>();
    if (Initialize(window) && CreateKeepAliveBuffer()) PlayKeepAliveBuffer();
}

// The silent buffer goes before the device pointers, so that it is released while its device is
// still held.
CDirectSound::~CDirectSound() {
    m_keepAlive.buffer.Reset();
    m_keepAlive.device.Reset();
    m_device.Reset();
}

bool CDirectSound::Initialize(std::uintptr_t window) {
    ds::SDeviceParams params;
    params.sink = m_settings.sink;
    params.captureStepMs = m_settings.captureStepMs;
    // The callback holds its own share of the stepper, which keeps it alive as long as the device
    // parameters do.
    if (m_stepper) params.afterCaptureStep = [stepper = m_stepper] { stepper->RunDue(); };
    // Dropping the device here is what makes HasDevice false and gives later buffers a null
    // device. A failing step can simply return fail().
    auto fail = [this] {
        if (!m_initFailureReported) {
            usernotice::Error(
                common::Cp932("DirectSoundの初期化に失敗しました\nDirectXがインストールされていないか、\n"
                              "サウンドカードが正しく動作していない可能性があります\n"));
            m_initFailureReported = true;
        }
        m_device.Reset();
        return false;
    };
    ds::IDirectSound* device = nullptr;
    if (ds::CreateDirectSound(params, &device) != ds::DS_OK || !device) return fail();
    // Attached before Initialize is tried, so that fail() also releases a device that was created
    // but would not start.
    m_device.Attach(device);
    if (device->Initialize(nullptr) != ds::DS_OK) return fail();
    // DirectSound lets the primary buffer's format be changed only at priority level or above, so
    // this comes before SetFormat.
    device->SetCooperativeLevel(window, ds::DSSCL_PRIORITY);
    // DirectSound wants a size of 0 and no format in the description of a primary buffer; the
    // format is set afterwards.
    ds::DSBUFFERDESC desc{kDescSize, ds::DSBCAPS_PRIMARYBUFFER | ds::DSBCAPS_LOCSOFTWARE, 0, 0, nullptr};
    ds::IDirectSoundBuffer* primary = nullptr;
    if (device->CreateSoundBuffer(&desc, &primary) != ds::DS_OK || !primary) {
        common::TraceOutput(common::Cp932(
            "DirectSoundプライマリバッファの取得に失敗しました\nプログラムが安定して動作しなくなる可能性があります"));
    } else {
        const ds::WAVEFORMATEX format = PrimaryFormat();
        primary->SetFormat(&format);
        primary->Release();
    }
    // Also reached without a primary buffer: that is traced, but the device still counts as
    // started.
    return true;
}

bool CDirectSound::CreateKeepAliveBuffer() {
    ds::IDirectSound* device = m_device.Get();
    if (!device) return false;
    const ds::WAVEFORMATEX format = PrimaryFormat();
    // 70560 bytes at 176400 bytes a second make a loop of 400 ms.
    ds::DSBUFFERDESC desc{kDescSize, ds::DSBCAPS_GLOBALFOCUS | ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_LOCSOFTWARE, 70560,
                          0, &format};
    ds::IDirectSoundBuffer* buffer = nullptr;
    if (device->CreateSoundBuffer(&desc, &buffer) != ds::DS_OK || !buffer) return false;
    m_keepAlive.buffer.Attach(buffer);
    m_keepAlive.device.SetInterface(device);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(0, 70560, &p1, &n1, &p2, &n2, 0) != ds::DS_OK) return false;
    // Zero is silence for 16-bit samples. A lock may come back in two parts, the second one null
    // when the range does not wrap.
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
    return buffer->Unlock(p1, n1, p2, n2) == ds::DS_OK;
}

bool CDirectSound::PlayKeepAliveBuffer() {
    ds::IDirectSoundBuffer* buffer = m_keepAlive.buffer.Get();
    return buffer && buffer->Play(0, 0, ds::DSBPLAY_LOOPING) == ds::DS_OK;
}

ISoundBuffer* CDirectSound::CreateBuffer(bool streaming) {
    if (streaming) return new CDirectMusicBuffer(m_device.Get(), m_timer, m_deviceLostReported, m_stepper);
    return new CDirectSoundBuffer(m_device.Get(), m_timer, m_deviceLostReported, m_stepper);
}

platform::audio::CaptureSink* CDirectSound::GetCapture() const {
    auto* control = ds::GetDeviceControl(m_device.Get());
    return control ? control->GetCapture() : nullptr;
}

// With a capture the stepper is not run here, because Initialize has already hooked it in as the
// work after each capture step.
void CDirectSound::Pump() {
    if (auto* capture = GetCapture())
        capture->RunDue();
    else if (m_stepper)
        m_stepper->RunDue();
}

void CDirectSound::Advance(platform::VirtualClock& clock, uint32_t ms) {
    if (auto* capture = GetCapture()) {
        capture->Advance(clock, ms);
        return;
    }
    // No device: the threads keep time on the timer alone.
    const uint32_t step = m_settings.captureStepMs == 0 ? 1 : m_settings.captureStepMs;
    // Moving 25 ms with a step of 10 goes 10, 10, 5. A configured step of 0 was raised to 1, since
    // a step of 0 would keep this loop from ending.
    while (ms > 0) {
        const uint32_t n = ms < step ? ms : step;
        clock.Advance(n);
        ms -= n;
        if (m_stepper) m_stepper->RunDue();
    }
}

common::CInterfacePtr<ISoundBufferFactory> CreateSoundBufferFactory() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return {};
    // The factory and its buffers keep this plain pointer, so the timer has to outlive them.
    auto* timer = static_cast<ITimer*>(mainSystem->QueryInterface(&iid::ITimer));
    auto* window = static_cast<IMainWindow*>(mainSystem->QueryInterface(&iid::IMainWindow));
    if (!timer || !window) return {};
    return common::CInterfacePtr<ISoundBufferFactory>(new CDirectSound(window->GetHWND(), timer, GetOutputSettings()));
}

}  // namespace fenno
