// The DirectSound-shaped device the buffers talk to: a device that makes PCM buffers, buffers
// with locking, play (once or looping), stop (keeping the cursor), play and write cursors,
// volume in hundredths of a decibel and a stop notification. Underneath: our mixer and a
// platform sink (platform/audio.h).
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/common/interface.h"

namespace thread {
class CEvent;
}

namespace fenno::ds {

using HRESULT = int32_t;
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
inline constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);

inline constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

inline constexpr uint32_t DSSCL_PRIORITY = 2;
inline constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
inline constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr uint32_t DSBPN_OFFSETSTOP = 0xFFFFFFFFu;
inline constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
inline constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;
inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
// Secondary buffers hold at most this many bytes.
inline constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

struct DSBUFFERDESC {
    uint32_t dwSize;  // 36
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
};

struct DSBPOSITIONNOTIFY {
    uint32_t dwOffset;  // only DSBPN_OFFSETSTOP
    thread::CEvent* hEventNotify;
};

class IDirectSoundNotify : public IInterface {
public:
    // Replaces the notifications; refused while the buffer plays.
    virtual HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions) = 0;

protected:
    ~IDirectSoundNotify() = default;
};

class IDirectSoundBuffer : public IInterface {
public:
    // Byte offsets inside the buffer. While playing, the write cursor leads the play cursor by
    // the part the mixer may already have taken; stopped, both are the same.
    virtual HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual HRESULT GetStatus(uint32_t* status) = 0;
    // One or two regions (the second when the range wraps past the end). The bytes written
    // reach the buffer at Unlock.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                         uint32_t* bytes2, uint32_t flags) = 0;
    virtual HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
    virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Any offset up to the buffer's size: the size itself is its end, as after playing out.
    virtual HRESULT SetCurrentPosition(uint32_t position) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;  // primary buffer only
    virtual HRESULT SetVolume(int32_t millibels) = 0;
    virtual HRESULT GetVolume(int32_t* millibels) = 0;
    virtual HRESULT Stop() = 0;
    // The notification interface (buffers made with DSBCAPS_CTRLPOSITIONNOTIFY); a new reference.
    virtual HRESULT QueryNotify(IDirectSoundNotify** notify) = 0;

protected:
    ~IDirectSoundBuffer() = default;
};

class IDirectSound : public IInterface {
public:
    // Opens the output (null: the default device).
    virtual HRESULT Initialize(const common::GUID* device) = 0;
    virtual HRESULT SetCooperativeLevel(std::uintptr_t window, uint32_t level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer) = 0;

protected:
    ~IDirectSound() = default;
};

// Where the mixed sound goes.
enum class SinkKind {
    Auto,    // the device on the real backend, in memory when headless
    Device,  // the SDL2 device; without one, in memory (dropped), and a trace line why
    // In memory: with stepped buffer threads a capture stepped with them on the installed clock;
    // else a timed sink pulling on its own in time with the clock (platform/audio.h).
    Capture,
    Fail,  // none: Initialize fails (tests of the failed start-up)
};

struct SDeviceParams {
    SinkKind sink = SinkKind::Auto;
    uint32_t captureStepMs = 10;
    // Runs after each capture step (the stepped buffer threads).
    std::function<void()> afterCaptureStep;
};

// Makes the device (not yet initialised); it takes the caller's parameters.
HRESULT CreateDirectSound(const SDeviceParams& params, IDirectSound** device);

}  // namespace fenno::ds

namespace platform::audio {
class CaptureSink;
}

namespace fenno::ds {

// What the program and tests may ask of our device beyond the DirectSound shape. Null for a
// device not made by CreateDirectSound.
class IDeviceControl {
public:
    // The capture, when the device writes to memory stepped with its buffer threads.
    virtual platform::audio::CaptureSink* GetCapture() = 0;
    // A lost device refuses to make or lock buffers and fails status reads. The device marks
    // itself lost when its sink dies; tests may do so too.
    virtual void SetLost(bool lost) = 0;
    virtual bool IsLost() = 0;

protected:
    ~IDeviceControl() = default;
};
IDeviceControl* GetDeviceControl(IDirectSound* device);

}  // namespace fenno::ds
