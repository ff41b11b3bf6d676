// The buffer factory: owns the device (started once, with a silent looping buffer kept playing
// for the whole run) and makes whole-sound and streaming buffers on it. When the device cannot
// start, the player is told once and every buffer plays silently on the timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/services.h"
#include "sound/output/bufferthread.h"
#include "sound/output/dsound.h"
#include "sound/output/soundbuffer.h"

namespace platform {
class VirtualClock;
}

namespace fenno {

// How the factory's device and threads run. The program keeps the defaults; tests and
// deterministic captures choose the capture and stepped threads.
struct SOutputSettings {
    ds::SinkKind sink = ds::SinkKind::Auto;
    uint32_t captureStepMs = 10;
    // Buffer threads stepped by the capture (or by Advance) instead of running on their own.
    bool steppedThreads = false;
};
void SetOutputSettings(const SOutputSettings& settings);
SOutputSettings GetOutputSettings();

// What both buffer kinds play: PCM of 1 or 2 channels, 8 or 16 bits, 22050 or 44100 Hz.
bool IsPlayableFormat(IWaveFormat* format);
// The same in words, for the trace of a sound that is not.
inline constexpr const char* kPlayableSounds =
    "taken: PCM WAV of 8 or 16 bits and Ogg Vorbis, 1 or 2 channels, 22050 or 44100 Hz";
// The byte offset a seek to `ms` names (whole frames, as BytesFromMs), worked out in 64 bits so
// that no time wraps round into the sound; -1 for a negative time.
int64_t SeekBytes(IWaveFormat* format, int64_t ms);
// A secondary device buffer of `bytes` in the data's format (block align and byte rate derived
// from channels, bits and rate); null when the device refuses it.
ds::IDirectSoundBuffer* CreateDeviceBuffer(ds::IDirectSound* device, IWaveFormat* format, uint32_t bytes,
                                           uint32_t flags);

// Shared by the factory and its buffers: set once a device-lost notice has been shown.
using DeviceLostFlag = std::shared_ptr<std::atomic<bool>>;
// Shows the device-lost notice unless the flag says it was shown.
void ReportDeviceLost(const DeviceLostFlag& flag);

class CDirectSound final : public common::SuicideRefCounter<ISoundBufferFactory> {
public:
    CDirectSound(std::uintptr_t window, ITimer* timer, const SOutputSettings& settings);
    ~CDirectSound() override;

    ISoundBuffer* CreateBuffer(bool streaming) override;

    bool HasDevice() const { return m_device.IsValid(); }
    ds::IDirectSound* GetDevice() const { return m_device.Get(); }
    // Null unless the device writes to memory.
    platform::audio::CaptureSink* GetCapture() const;
    // Null unless the threads are stepped.
    CThreadStepper* GetStepper() const { return m_stepper.get(); }
    std::shared_ptr<CThreadStepper> GetSharedStepper() const { return m_stepper; }
    // Stepped runs (--pcm-out): mixes the steps the installed clock has passed and lets the
    // stepped threads handle what came due. A device or a timed sink pulls by itself.
    void Pump();
    // Tests: moves the virtual clock through `ms` a step at a time, mixing (with a capture) and
    // running stepped threads after each step.
    void Advance(platform::VirtualClock& clock, uint32_t ms);

private:
    bool Initialize(std::uintptr_t window);
    bool CreateKeepAliveBuffer();
    bool PlayKeepAliveBuffer();

    bool m_initFailureReported = false;
    DeviceLostFlag m_deviceLostReported;
    common::CInterfacePtr<ds::IDirectSound> m_device;
    ITimer* m_timer;
    struct {
        common::CInterfacePtr<ds::IDirectSound> device;
        common::CInterfacePtr<ds::IDirectSoundBuffer> buffer;
    } m_keepAlive;
    SOutputSettings m_settings;
    std::shared_ptr<CThreadStepper> m_stepper;
};

// Asks the main system for the timer and the main window; empty when either is missing.
common::CInterfacePtr<ISoundBufferFactory> CreateSoundBufferFactory();

}  // namespace fenno
