/*
 * Plays PCM buffers in software behind a DirectSound-like interface. The device's sink calls back
 * for output frames; the callback takes the device's one mix lock, lets each registered buffer add
 * its voice to a 32-bit accumulator, and clamps the sum to 16 bits. Program calls that move
 * cursors, copy data or start and stop a buffer take the same lock, so they fall between two
 * mixes. A buffer keeps a reference to its device and a notify object one to its buffer, so
 * whatever a caller still holds keeps what it needs alive. Initialize must succeed before buffers
 * can be made.
 */
#include "sound/output/dsound.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/common/trace.h"
#include "foundation/thread/event.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "sound/output/mixer.h"

namespace fenno::ds {
namespace {

// Answers volume calls on a buffer made without DSBCAPS_CTRLVOLUME, and on the primary buffer.
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
// How far the write cursor leads the play cursor while playing: what the mixer may already
// have taken from the buffer (one capture step; the device pulls in steps of that order).
constexpr uint32_t kWriteLeadMs = 10;

class CDevice;

// One secondary buffer: its PCM bytes plus the voice the mixer reads them through. It puts itself
// on the device's voice list for its whole life; m_playing alone decides whether a mix hears it.
class CBuffer final : public common::SuicideRefCounter<IDirectSoundBuffer> {
public:
    CBuffer(CDevice* device, const DSBUFFERDESC& desc);
    ~CBuffer() override;

    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    HRESULT GetStatus(uint32_t* status) override;
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                 uint32_t flags) override;
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override;
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    HRESULT SetCurrentPosition(uint32_t position) override;
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(int32_t millibels) override;
    HRESULT GetVolume(int32_t* millibels) override;
    HRESULT Stop() override;
    HRESULT QueryNotify(IDirectSoundNotify** notify) override;

    // Under the device's mix lock.
    HRESULT SetNotificationsLocked(uint32_t count, const DSBPOSITIONNOTIFY* positions);
    void MixLocked(int32_t* acc, uint32_t frames);

private:
    // One open Lock. The scratch holds length1 bytes taken at offset, then length2 bytes taken
    // from the buffer's start, so its size is the sum of the two.
    struct SLock {
        std::vector<uint8_t> scratch;
        uint32_t offset;
        uint32_t length1;
        uint32_t length2;
    };

    void SignalStopLocked();
    // Byte offset of the voice's frame. After playing out it stands at the end of the last whole
    // frame, which can equal the buffer's size, so callers reduce it modulo the size.
    uint32_t PlayCursorLocked() const { return m_voice.position * m_blockAlign; }

    CDevice* m_device;
    const uint32_t m_flags;
    // Must stay declared before m_lead, whose initialiser multiplies by it: members are
    // initialised in order of declaration.
    const uint32_t m_blockAlign;
    // Write lead in bytes: 44100 Hz 16-bit stereo gives 441 frames × 4 = 1764.
    const uint32_t m_lead;
    // Its length never changes after construction, but Unlock may replace its storage;
    // m_voice.data must then be set again.
    std::vector<uint8_t> m_bytes;
    SVoice m_voice;
    bool m_playing = false;
    // The value as it was set, since the rounded gain in the voice could not give it back exactly.
    int32_t m_volume = 0;
    // Holds plain event pointers without owning them, so an event must outlive its registration
    // here.
    std::vector<DSBPOSITIONNOTIFY> m_notifications;
    // Locks not yet unlocked. Several may be open at once, each with its own copy; where they
    // overlap, the later Unlock wins.
    std::vector<std::unique_ptr<SLock>> m_locks;
};

// Sets a buffer's stop events from a separate object. Its plain device pointer stays valid because
// the buffer it references holds the device.
class CNotify final : public common::SuicideRefCounter<IDirectSoundNotify> {
public:
    CNotify(CBuffer* buffer, CDevice* device) : m_buffer(buffer), m_device(device) { m_buffer->AddRef(); }
    ~CNotify() override { m_buffer->Release(); }
    HRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions) override;

private:
    CBuffer* m_buffer;
    CDevice* m_device;
};

// The primary buffer only takes the output format; the device always mixes to 44100 Hz 16-bit
// stereo, which is what the program asks for.
class CPrimary final : public common::SuicideRefCounter<IDirectSoundBuffer> {
public:
    HRESULT GetCurrentPosition(uint32_t*, uint32_t*) override { return DSERR_INVALIDCALL; }
    HRESULT GetStatus(uint32_t* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    HRESULT Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
        return DSERR_INVALIDCALL;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return DSERR_INVALIDCALL; }
    // Play and Stop succeed without effect: the sink pulls whether or not the primary buffer was
    // started.
    HRESULT Play(uint32_t, uint32_t, uint32_t) override { return DS_OK; }
    HRESULT SetCurrentPosition(uint32_t) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        // The format is checked and then dropped. A caller asking for 22050 Hz gets DS_OK, and the
        // output stays as it was.
        if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels == 0 || format->nSamplesPerSec == 0 ||
            (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
            return DSERR_BADFORMAT;
        return DS_OK;
    }
    HRESULT SetVolume(int32_t) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetVolume(int32_t*) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT QueryNotify(IDirectSoundNotify**) override { return DSERR_NOINTERFACE; }
};

// Owns the sink and the mix lock, and knows its buffers only by plain pointers. Buffers hold
// references to it, so its destructor cannot run while one of them exists.
class CDevice final : public common::SuicideRefCounter<IDirectSound>, public IDeviceControl {
public:
    explicit CDevice(SDeviceParams params) : m_params(std::move(params)) {}
    // Left to themselves, members die in reverse order: the accumulator, voice list and mutex
    // would go before the sink, whose callback uses all three.
    ~CDevice() override {
        // No pull may run once the device is gone.
        m_sink.reset();
    }

    HRESULT Initialize(const common::GUID* device) override;
    // The level is only checked for the range 1 to 3; it is not stored and changes nothing in the
    // mix.
    HRESULT SetCooperativeLevel(std::uintptr_t, uint32_t level) override {
        return m_initialized ? (level >= 1 && level <= 3 ? DS_OK : DSERR_INVALIDPARAM) : DSERR_UNINITIALIZED;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer) override;

    platform::audio::CaptureSink* GetCapture() override { return m_capture; }
    void SetLost(bool lost) override { m_lost = lost; }
    // Loss sticks: once a dead sink is noticed, the flag stays set until SetLost(false), and the
    // next call here sets it again if the sink is still dead. Callers ask before taking the mix
    // lock, which is why the flag is atomic.
    bool IsLost() override {
        if (m_lost) return true;
        if (m_sink && !m_sink->IsAlive()) m_lost = true;
        return m_lost;
    }

    std::mutex& MixLock() { return m_mix; }
    // Takes the lock itself, whereas RemoveVoiceLocked expects the caller to hold it. The mutex is
    // not recursive, so calling this with the lock held would hang or worse.
    void AddVoice(CBuffer* b) {
        std::lock_guard lk(m_mix);
        m_voices.push_back(b);
    }
    void RemoveVoiceLocked(CBuffer* b) {
        m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), b), m_voices.end());
    }

private:
    // The in-memory sink: a capture stepped with the buffer threads, or a timed sink.
    void OpenCapture(platform::audio::PullFn pull);
    // Runs on whatever thread the sink pulls from. Each output frame takes two accumulator slots,
    // left and right, so 441 frames need 882.
    void Pull(int16_t* out, uint32_t frames) {
        std::lock_guard lk(m_mix);
        // Voices add to what is there, so the sums must start from zero each time; assign keeps
        // the storage once it is large enough.
        m_acc.assign(static_cast<size_t>(frames) * 2, 0);
        for (CBuffer* b : m_voices) b->MixLocked(m_acc.data(), frames);
        ClampToS16(m_acc.data(), out, m_acc.size());
    }

    SDeviceParams m_params;
    std::unique_ptr<platform::audio::ISink> m_sink;
    // Borrowed view of m_sink, set only for a stepped capture; null with a device or a timed sink.
    platform::audio::CaptureSink* m_capture = nullptr;
    std::atomic<bool> m_lost{false};
    bool m_initialized = false;
    std::mutex m_mix;  // the voices and every buffer's state
    // No references are held here: a buffer takes itself off the list in its destructor.
    std::vector<CBuffer*> m_voices;
    std::vector<int32_t> m_acc;
};

// Admits just what the mixer can play: it copies 44100 Hz frames or doubles 22050 Hz ones, and has
// no other resampling. The block size must agree too, for example 2 channels × 16 bits / 8 = 4,
// because byte offsets are turned into frames with it.
bool SupportedFormat(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels != 1 && f->nChannels != 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nSamplesPerSec != 22050 && f->nSamplesPerSec != 44100) return false;
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// A second call after success does nothing. A failed one leaves m_initialized false, so the device
// refuses to make buffers but may be initialised again. The device id is ignored.
HRESULT CDevice::Initialize(const common::GUID*) {
    if (m_initialized) return DS_OK;
    SinkKind kind = m_params.sink;
    if (kind == SinkKind::Auto)
        kind = platform::CurrentBackend() == platform::Backend::Real ? SinkKind::Device : SinkKind::Capture;
    // Captures this without a reference, so the sink must not outlive the device. It is passed on
    // without a move because the fallback below needs it a second time.
    auto pull = [this](int16_t* out, uint32_t frames) { Pull(out, frames); };
    switch (kind) {
    case SinkKind::Device: {
        std::string error;
        m_sink = platform::audio::OpenDeviceSink(pull, &error);
        if (m_sink) break;
        // No sound device (a container, no sound server) is no reason to stop the game or to ask
        // the player at every start: the sound goes to the in-memory sink, dropped, and keeps time.
        common::TraceOutputLine("audio device: " + error + "; the game plays without sound");
        OpenCapture(pull);
        break;
    }
    case SinkKind::Capture: OpenCapture(pull); break;
    default: return DSERR_NODRIVER;
    }
    m_initialized = true;
    return DS_OK;
}

void CDevice::OpenCapture(platform::audio::PullFn pull) {
    // Without stepped buffer threads nobody steps the sink in time (a script that sleeps pumps
    // no window): it pulls on its own, as a device would, so that streamed sound keeps time.
    if (!m_params.afterCaptureStep) {
        m_sink = platform::audio::OpenTimedSink(std::move(pull), m_params.captureStepMs);
        return;
    }
    auto capture = std::make_unique<platform::audio::CaptureSink>(std::move(pull), m_params.captureStepMs,
                                                                  m_params.afterCaptureStep);
    // Taken before the move, which leaves the local pointer empty.
    m_capture = capture.get();
    m_sink = std::move(capture);
}

// Past the first check, a failure leaves the caller's pointer null. Arguments and device state are
// tested before anything is allocated.
HRESULT CDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    // Compared with the literal 36, not with the size of this struct, so callers must write 36
    // rather than use sizeof.
    if (!desc || desc->dwSize != 36) return DSERR_INVALIDPARAM;
    if (!m_initialized) return DSERR_UNINITIALIZED;
    if (IsLost()) return DSERR_BUFFERLOST;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer has no storage of its own, so a description that gives a size or a
        // format is refused.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        *buffer = new CPrimary;
        return DS_OK;
    }
    if (!SupportedFormat(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    // Zero must not pass: the cursor calculations take offsets modulo the buffer's size.
    if (desc->dwBufferBytes == 0 || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    auto* b = new (std::nothrow) CBuffer(this, *desc);
    if (!b) return DSERR_OUTOFMEMORY;
    *buffer = b;
    return DS_OK;
}

// Expects a description CreateSoundBuffer has already checked, and reads the format without
// keeping the pointer. The buffer starts silent: unsigned 8-bit samples rest at 0x80, signed
// 16-bit ones at 0.
CBuffer::CBuffer(CDevice* device, const DSBUFFERDESC& desc)
    : m_device(device),
      m_flags(desc.dwFlags),
      m_blockAlign(desc.lpwfxFormat->nBlockAlign),
      m_lead(static_cast<uint32_t>(desc.lpwfxFormat->nSamplesPerSec * kWriteLeadMs / 1000) * m_blockAlign),
      m_bytes(desc.dwBufferBytes, desc.lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0) {
    m_device->AddRef();
    m_voice.data = m_bytes.data();
    // A trailing part of a frame is never played: 10 bytes at 4 bytes a frame make 2 frames.
    m_voice.frames = desc.dwBufferBytes / m_blockAlign;
    m_voice.channels = desc.lpwfxFormat->nChannels;
    m_voice.bits = desc.lpwfxFormat->wBitsPerSample;
    m_voice.halfRate = desc.lpwfxFormat->nSamplesPerSec == 22050;
    // Comes last: once listed, the buffer can be reached by the next pull, so its voice must be
    // complete.
    m_device->AddVoice(this);
}

CBuffer::~CBuffer() {
    {
        // The inner scope frees the lock before the device is released. That release may be the
        // last one and would otherwise destroy the mutex while it is held.
        std::lock_guard lk(m_device->MixLock());
        m_device->RemoveVoiceLocked(this);
    }
    m_device->Release();
}

void CBuffer::SignalStopLocked() {
    for (const auto& n : m_notifications)
        if (n.hEventNotify) n.hEventNotify->Set();
}

void CBuffer::MixLocked(int32_t* acc, uint32_t frames) {
    if (!m_playing) return;
    // True means a voice that does not loop has played out. Clearing m_playing keeps later mixes
    // from signalling the same end again; the position stays at the end.
    if (MixVoice(m_voice, acc, frames)) {
        m_playing = false;
        SignalStopLocked();
    }
}

// Still answers on a lost device, unlike GetStatus. A buffer that has played out reports 0 when
// its size is a whole number of frames, since the end wraps to the start.
HRESULT CBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard lk(m_device->MixLock());
    const uint32_t size = static_cast<uint32_t>(m_bytes.size());
    const uint32_t p = PlayCursorLocked() % size;
    if (play) *play = p;
    // With 4000 bytes, a play cursor of 3500 and a lead of 1764, the write cursor is 5264 % 4000 =
    // 1264.
    if (write) *write = m_playing ? static_cast<uint32_t>((static_cast<uint64_t>(p) + m_lead) % size) : p;
    return DS_OK;
}

HRESULT CBuffer::GetStatus(uint32_t* status) {
    if (!status) return DSERR_INVALIDPARAM;
    if (m_device->IsLost()) return DSERR_BUFFERLOST;
    std::lock_guard lk(m_device->MixLock());
    *status = m_playing ? (DSBSTATUS_PLAYING | (m_voice.looping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

HRESULT CBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                      uint32_t flags) {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    if (m_device->IsLost()) return DSERR_BUFFERLOST;
    std::lock_guard lk(m_device->MixLock());
    const uint32_t size = static_cast<uint32_t>(m_bytes.size());
    // The offset passed in is ignored here; the range starts where GetCurrentPosition would report
    // the write cursor at this moment.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        const uint32_t p = PlayCursorLocked() % size;
        offset = m_playing ? static_cast<uint32_t>((static_cast<uint64_t>(p) + m_lead) % size) : p;
    }
    if (bytes == 0 || bytes > size || offset >= size) return DSERR_INVALIDPARAM;
    // Locking 300 bytes at offset 900 of a 1000-byte buffer gives 100 at the end and 200 from the
    // start.
    const uint32_t length1 = std::min(bytes, size - offset);
    const uint32_t length2 = bytes - length1;
    if (length2 > 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    // The caller writes into a copy that reaches the buffer at Unlock, so the mixer never reads
    // bytes while they are being written.
    auto lock = std::make_unique<SLock>();
    lock->scratch.resize(bytes);
    // Filled with the present contents, so bytes the caller leaves alone go back as they were at
    // this Lock.
    std::memcpy(lock->scratch.data(), m_bytes.data() + offset, length1);
    if (length2 > 0) std::memcpy(lock->scratch.data() + length1, m_bytes.data(), length2);
    lock->offset = offset;
    lock->length1 = length1;
    lock->length2 = length2;
    *part1 = lock->scratch.data();
    *bytes1 = length1;
    if (length2 > 0) {
        *part2 = lock->scratch.data() + length1;
        *bytes2 = length2;
    }
    // Moving the unique_ptr leaves the scratch bytes where they are, so the pointers given out
    // stay valid until Unlock erases the entry.
    m_locks.push_back(std::move(lock));
    return DS_OK;
}

// Finds the lock by its first pointer, so the caller must pass back the one Lock returned. An
// unknown pointer changes nothing; wrong lengths or a wrong second part close the lock and discard
// its bytes.
HRESULT CBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    std::lock_guard lk(m_device->MixLock());
    auto it = std::find_if(m_locks.begin(), m_locks.end(), [&](const auto& l) { return l->scratch.data() == part1; });
    if (!part1 || it == m_locks.end()) return DSERR_INVALIDPARAM;
    SLock& lock = **it;
    if (bytes1 > lock.length1 || bytes2 > lock.length2 || (bytes2 > 0 && part2 != lock.scratch.data() + lock.length1)) {
        m_locks.erase(it);
        return DSERR_INVALIDPARAM;
    }
    // Starting at 0 and covering the full size means there is no second part, so both vectors have
    // the same length.
    if (lock.offset == 0 && bytes1 == m_bytes.size()) {
        // The whole buffer: take the copy as it is.
        m_bytes.swap(lock.scratch);
        // The old storage now sits in the lock and is freed with it below; the voice must point at
        // the new one before that.
        m_voice.data = m_bytes.data();
    } else {
        // Only the bytes the caller reports are copied, which may be fewer than were locked. The
        // second part goes to the start of the buffer.
        std::memcpy(m_bytes.data() + lock.offset, lock.scratch.data(), bytes1);
        if (bytes2 > 0) std::memcpy(m_bytes.data(), lock.scratch.data() + lock.length1, bytes2);
    }
    m_locks.erase(it);
    return DS_OK;
}

// Continues from the present position, so Play after Stop resumes. On a buffer already playing it
// only changes whether it loops.
HRESULT CBuffer::Play(uint32_t, uint32_t, uint32_t flags) {
    if (m_device->IsLost()) return DSERR_BUFFERLOST;
    std::lock_guard lk(m_device->MixLock());
    m_voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    // Only a buffer standing at its end is rewound; otherwise the next mix would end it again
    // without a sound.
    if (m_voice.position >= m_voice.frames) m_voice.position = 0;
    m_playing = true;
    return DS_OK;
}

HRESULT CBuffer::Stop() {
    std::lock_guard lk(m_device->MixLock());
    // Signals only if it was playing, so stopping a buffer that already played out does not set
    // the events twice. The position is kept.
    if (m_playing) {
        m_playing = false;
        SignalStopLocked();
    }
    return DS_OK;
}

HRESULT CBuffer::SetCurrentPosition(uint32_t position) {
    std::lock_guard lk(m_device->MixLock());
    // The very end is a place too: a buffer put there has played out (playing once, it stops
    // at the next mix with its stop notification; looping, it goes on from the start).
    if (position > m_bytes.size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: byte 10 at 4 bytes a frame becomes frame 2. The half step
    // belonged to the old place and is dropped with it.
    m_voice.position = position / m_blockAlign;
    m_voice.half = false;
    return DS_OK;
}

HRESULT CBuffer::SetVolume(int32_t millibels) {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (millibels < DSBVOLUME_MIN || millibels > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard lk(m_device->MixLock());
    m_volume = millibels;
    m_voice.gain = GainFromMillibels(millibels);
    return DS_OK;
}

HRESULT CBuffer::GetVolume(int32_t* millibels) {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!millibels) return DSERR_INVALIDPARAM;
    std::lock_guard lk(m_device->MixLock());
    *millibels = m_volume;
    return DS_OK;
}

HRESULT CBuffer::QueryNotify(IDirectSoundNotify** notify) {
    if (!notify) return DSERR_INVALIDPARAM;
    *notify = nullptr;
    if (!(m_flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_NOINTERFACE;
    *notify = new CNotify(this, m_device);
    return DS_OK;
}

// Checks the whole list before replacing anything, so a bad entry leaves the old notifications in
// force. A count of 0 clears them.
HRESULT CBuffer::SetNotificationsLocked(uint32_t count, const DSBPOSITIONNOTIFY* positions) {
    if (m_playing) return DSERR_INVALIDCALL;
    if (count > 0 && !positions) return DSERR_INVALIDPARAM;
    for (uint32_t i = 0; i < count; ++i) {
        // Only the stop notification is offered: nothing here asks for offsets.
        if (positions[i].dwOffset != DSBPN_OFFSETSTOP || !positions[i].hEventNotify) {
            common::TraceOutputLine("sound device: only stop notifications are supported");
            return DSERR_INVALIDPARAM;
        }
    }
    m_notifications.assign(positions, positions + count);
    return DS_OK;
}

HRESULT CNotify::SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions) {
    std::lock_guard lk(m_device->MixLock());
    return m_buffer->SetNotificationsLocked(count, positions);
}

}  // namespace

HRESULT CreateDirectSound(const SDeviceParams& params, IDirectSound** device) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = new CDevice(params);
    return DS_OK;
}

// Adds no reference, so the result is good only while the caller keeps the device. Going through
// CDevice is needed to reach its second base, which IDirectSound knows nothing of.
IDeviceControl* GetDeviceControl(IDirectSound* device) {
    // Every device is ours: CreateDirectSound is the only maker.
    return device ? static_cast<CDevice*>(device) : nullptr;
}

}  // namespace fenno::ds
