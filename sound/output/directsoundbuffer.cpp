/*
 * Plays one sound from a single device buffer, with a thread that keeps its time and counts its
 * passes. SetData starts Fill in the background and Play only starts the thread; Begin waits there
 * for the fill, Step runs until it returns false, and End rewinds. m_section guards the device
 * buffer and the pending error, while m_fillLock guards the fill's future and result. Without a
 * device the same steps run, and Step raises the end of a pass from the timer.
 */
#include "sound/output/directsoundbuffer.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"

namespace fenno {

CDirectSoundBuffer::CDirectSoundBuffer(ds::IDirectSound* device, ITimer* timer, DeviceLostFlag deviceLost,
                                       std::shared_ptr<CThreadStepper> stepper)
    : m_deviceLost(std::move(deviceLost)), m_timer(timer), m_device(device, true), m_thread(std::move(stepper)) {
    // A failure is only traced here. With a device, SetUpNotification later refuses the sound if
    // the notify event is missing.
    if (!m_stopEvent.Create())
        common::TraceOutput(common::Cp932("CDirectSoundBuffer::\n停止イベントの生成に失敗しました\n"));
    if (!m_notifyEvent.Create())
        common::TraceOutput(common::Cp932("CDirectSoundBuffer::\n通知イベントの生成に失敗しました\n"));
}

CDirectSoundBuffer::~CDirectSoundBuffer() {
    // A playing thread would wait for ever on events that are about to go: end it first.
    Stop();
    // Also waits for a running fill, which uses this object's members and must not outlive them.
    Unload();
    m_thread.Close();
    m_stopEvent.Close();
    m_notifyEvent.Close();
    m_format.Reset();
    m_notify.Reset();
    m_buffer.Reset();
    m_device.Reset();
}

// Keeps an error until the next Play traces it. Fill writes the field directly, as it already
// holds m_section.
void CDirectSoundBuffer::SetPendingError(const char* utf8) {
    thread::CCriticalLock lock(m_section);
    m_pendingError = common::Cp932(utf8);
}

// Unload comes first, so a refused sound does not leave the previous one playable. The order after
// that matters: size and device buffer must be in place before the fill starts, because Fill reads
// both from another thread.
bool CDirectSoundBuffer::SetData(ISoundData* data, IWaveFormat* format) {
    Unload();
    if (!data || !format || data->GetSize() == 0) return false;
    m_format.SetInterface(format);
    if (!IsPlayableFormat(format)) return false;
    const uint32_t size = data->GetSize();
    // A stated size beyond what a buffer may hold would only allocate for data that is not there.
    if (size > ds::DSBSIZE_MAX) {
        common::TraceOutput(common::Cp932("CDirectSoundBuffer::SetData()\nサウンドデータが大きすぎます\n"));
        return false;
    }
    m_size = size;
    m_length = static_cast<int32_t>(MsFromBytesFast(format, size));
    if (ds::IDirectSound* device = m_device.Get()) {
        ds::IDirectSoundBuffer* buffer = CreateDeviceBuffer(device, format, size,
                                                            ds::DSBCAPS_GLOBALFOCUS | ds::DSBCAPS_CTRLPOSITIONNOTIFY |
                                                                ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_LOCSOFTWARE);
        if (!buffer) {
            SetPendingError("サウンドバッファの生成に失敗しました\n");
            ReportDeviceLost(m_deviceLost);
            return false;
        }
        thread::CCriticalLock lock(m_section);
        m_buffer.Attach(buffer);
    }
    {
        // This reference belongs to the task, which releases it after Fill, so the caller may let
        // go of the data as soon as SetData returns.
        data->AddRef();
        std::lock_guard lk(m_fillLock);
        m_fillResult.reset();
        m_fill = std::async(std::launch::async, [this, data] {
            const bool ok = Fill(data);
            data->Release();
            return ok;
        });
    }
    if (!SetUpNotification()) return false;
    // Each successful load goes back to one pass, so SetLoopCount has to be called after SetData.
    m_loopCount = 1;
    return true;
}

bool CDirectSoundBuffer::Fill(ISoundData* data) {
    const uint32_t size = m_size.load();
    std::vector<uint8_t> block;
    try {
        // Caught here so that the task still reaches data->Release(), and Begin gets false instead
        // of the exception from fill.get().
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t got = 0;
    // The read is done before m_section is taken, so a slow source does not hold up Seek or
    // SetVolume. A short read counts as a failure.
    if (!data->Read(block.data(), size, &got) || got != size) return false;
    thread::CCriticalLock lock(m_section);
    ds::IDirectSoundBuffer* buffer = m_buffer.Get();
    // Without a device there is nothing to copy into, but the data was readable, so the silent
    // sound may run.
    if (!buffer) return true;
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0) != ds::DS_OK) {
        m_pendingError = common::Cp932("サウンドバッファのロックに失敗しました\n");
        ReportDeviceLost(m_deviceLost);
        return false;
    }
    // When the locked range comes in two parts, the second continues the sound at byte n1.
    std::memcpy(p1, block.data(), n1);
    if (p2 && n2 > 0) std::memcpy(p2, block.data() + n1, n2);
    return buffer->Unlock(p1, n1, p2, n2) == ds::DS_OK;
}

// True without a device: Step then sets the notify event itself when the length has passed.
bool CDirectSoundBuffer::SetUpNotification() {
    if (m_device.IsNull()) return true;
    thread::CCriticalLock lock(m_section);
    ds::IDirectSoundBuffer* buffer = m_buffer.Get();
    if (!buffer || !m_notifyEvent.IsValid()) return false;
    ds::IDirectSoundNotify* notify = nullptr;
    if (buffer->QueryNotify(&notify) != ds::DS_OK || !notify) {
        common::TraceOutput(common::Cp932("IID_IDirectSoundNotifyの取得に失敗しました\n"));
        return false;
    }
    m_notify.Attach(notify);
    // The event is tied to the buffer stopping, not to an offset in the sound, so one entry serves
    // sounds of any size.
    const ds::DSBPOSITIONNOTIFY position{ds::DSBPN_OFFSETSTOP, &m_notifyEvent};
    if (notify->SetNotificationPositions(1, &position) != ds::DS_OK) {
        common::TraceOutput(common::Cp932("IDirectSoundNotify::SetNotificationPositions()が失敗しました\n"));
        return false;
    }
    return true;
}

bool CDirectSoundBuffer::Unload() {
    // A fill still running would write into whatever buffer comes next: let it finish first.
    std::future<bool> fill;
    {
        std::lock_guard lk(m_fillLock);
        fill = std::move(m_fill);
        m_fillResult.reset();
    }
    // Waited for with no lock held: Fill needs m_section to finish, and waiting while holding it
    // would block both for ever.
    if (fill.valid()) fill.wait();
    m_notify.Reset();
    {
        thread::CCriticalLock lock(m_section);
        m_buffer.Reset();
    }
    m_format.Reset();
    m_length = 0;
    m_size = 0;
    // -1 stands for no start time, and GetPosition then reports 0.
    m_startTime = -1;
    return true;
}

// True means that the thread runs, not that sound is heard: a failed fill shows only in Begin.
// Calling it while the sound plays changes nothing and does not restart it.
bool CDirectSoundBuffer::Play() {
    {
        thread::CCriticalLock lock(m_section);
        if (!m_pendingError.empty()) {
            common::TraceOutput(m_pendingError);
            m_pendingError.clear();
        }
        if (m_device.IsValid() && m_buffer.IsNull()) {
            common::TraceOutput(common::Cp932(
                "CDirectSoundBuffer::Play()\nサウンドバッファが読み込まれていない状態で再生されました\n"));
            return false;
        }
    }
    if (IsPlaying()) return true;
    // Events left set from an earlier run would end the new thread at its first wait, or count as
    // a finished pass.
    m_stopEvent.Reset();
    m_notifyEvent.Reset();
    if (!StartThread()) {
        common::TraceOutput(common::Cp932("再生スレッドの作成に失敗しました"));
        return false;
    }
    return true;
}

bool CDirectSoundBuffer::StartThread() { return m_thread.Start(this); }

bool CDirectSoundBuffer::Stop() {
    if (IsThreadAlive()) {
        m_stopEvent.Set();
        if (!m_thread.Wait(5000)) common::TraceOutput(common::Cp932("CDirectSoundBuffer::Stop()\nタイムアウト\n"));
        m_stopEvent.Reset();
    }
    // A thread that ended by itself can still have a handle, so this is done even when there was
    // nothing to stop.
    if (m_thread.HasHandle()) m_thread.Close();
    return true;
}

// Without a device buffer the value is only kept for GetVolume. Loading does not apply it to a new
// buffer, so set the volume after SetData.
bool CDirectSoundBuffer::SetVolume(float volume) {
    m_volume.store(volume);
    thread::CCriticalLock lock(m_section);
    if (ds::IDirectSoundBuffer* buffer = m_buffer.Get())
        return buffer->SetVolume(VolumeToMillibels(volume)) == ds::DS_OK;
    return true;
}

// Milliseconds since the current pass began: started at 1000, read at 1250, the answer is 250.
// Each new pass moves the start time, so it begins again at 0.
int32_t CDirectSoundBuffer::GetPosition() {
    const int32_t start = m_startTime.load();
    if (!IsPlaying() || start == -1) return 0;
    return Now() - start;
}

bool CDirectSoundBuffer::Seek(int32_t ms) {
    if (m_device.IsNull()) return true;
    thread::CCriticalLock lock(m_section);
    ds::IDirectSoundBuffer* buffer = m_buffer.Get();
    IWaveFormat* format = m_format.Get();
    if (!buffer || !format) return false;
    // The length is the end (also when the sound ends inside its last millisecond): the pass has
    // played out. Beyond it, or before the start, there is nothing to seek to.
    const int64_t bytes = SeekBytes(format, ms);
    const uint32_t size = m_size.load();
    // SeekBytes gives -1 for a negative time and INT64_MAX for a huge one; both are turned away
    // here.
    if (bytes < 0 || bytes > size) return false;
    // Take 180 bytes of 44100 Hz 16-bit stereo with a length of 1 ms: a seek to 1 gives byte 176,
    // and this choice moves it to 180, the true end.
    const uint32_t to = ms >= m_length.load() ? size : static_cast<uint32_t>(bytes);
    return buffer->SetCurrentPosition(to) == ds::DS_OK;
}

// ---- the playing thread

bool CDirectSoundBuffer::Begin() {
    // The fill's result can be taken once; a later Play after the same SetData plays what the
    // first one found loaded. No SetData at all: nothing to play.
    std::future<bool> fill;
    {
        std::lock_guard lk(m_fillLock);
        fill = std::move(m_fill);
    }
    bool filled = false;
    if (fill.valid()) {
        // Blocks the playing thread, not the caller of Play, until the sound is loaded. The lock
        // is free meanwhile.
        filled = fill.get();
        std::lock_guard lk(m_fillLock);
        m_fillResult = filled;
    } else {
        std::lock_guard lk(m_fillLock);
        filled = m_fillResult.value_or(false);
    }
    if (!filled) return false;
    m_passes = 0;
    m_swallow = false;
    m_startOffset = 0;
    // A loop count of 0 means endless. This is decided once per Play, while a finite count is read
    // again at the end of each pass.
    m_endless = m_loopCount.load() == 0;
    return StartPlayback(!m_endless);
}

bool CDirectSoundBuffer::StartPlayback(bool readCursor) {
    const bool withDevice = m_device.IsValid();
    if (withDevice) {
        thread::CCriticalLock lock(m_section);
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        if (!buffer) return false;
        // Stopping keeps the cursor where a Seek left it, so the playback below starts from there.
        buffer->Stop();
        if (readCursor) {
            uint32_t play = 0;
            if (buffer->GetCurrentPosition(&play, nullptr) != ds::DS_OK) return false;
            m_startOffset = play;
        }
    }
    // Has to follow the Stop above, which may itself signal the event; Step would take that for a
    // finished pass.
    m_notifyEvent.Reset();
    m_statusFailureTime = -1;
    m_startTime = Now();
    if (withDevice) {
        thread::CCriticalLock lock(m_section);
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        // The buffer is fetched again because the lock was released in between and Unload may have
        // dropped it.
        if (!buffer || buffer->Play(0, 0, m_endless ? ds::DSBPLAY_LOOPING : 0) != ds::DS_OK) return false;
    }
    return true;
}

bool CDirectSoundBuffer::CheckStatus() {
    if (m_device.IsNull()) return true;
    bool ok = false;
    {
        thread::CCriticalLock lock(m_section);
        uint32_t status = 0;
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        ok = buffer && buffer->GetStatus(&status) == ds::DS_OK;
    }
    // While the status cannot be read the clock stands still.
    const int32_t now = Now();
    const int32_t failedAt = m_statusFailureTime.load();
    // Each call moves the start on by the time since the last failed one. Failures at 1000, 1010
    // and 1020 and a success at 1030 add 10 three times, so the elapsed time is still what it was
    // at 1000.
    if (failedAt != -1) m_startTime += now - failedAt;
    m_statusFailureTime = ok ? -1 : now;
    return ok;
}

bool CDirectSoundBuffer::Step(uint32_t waitMs, bool* woken) {
    *woken = false;
    // The device loops by itself here, so there are no passes to count and only the stop event
    // ends the sound.
    if (m_endless) {
        thread::CEvent* events[] = {&m_stopEvent};
        if (thread::CEvent::WaitAny(events, 1, waitMs) == 0) {
            *woken = true;
            return false;
        }
        CheckStatus();
        return true;
    }
    thread::CEvent* events[] = {&m_stopEvent, &m_notifyEvent};
    const int which = thread::CEvent::WaitAny(events, 2, waitMs);
    if (which == 0) {
        *woken = true;
        return false;
    }
    if (which == 1) {
        *woken = true;
        // After a failed status read, one notification is dropped instead of being counted as the
        // end of a pass.
        if (m_swallow) {
            m_swallow = false;
            return true;
        }
        // With a loop count of 3, the first and second notifications restart the sound and the
        // third ends it.
        if (++m_passes >= m_loopCount.load()) return false;
        if (m_device.IsValid()) {
            thread::CCriticalLock lock(m_section);
            if (ds::IDirectSoundBuffer* buffer = m_buffer.Get()) {
                buffer->Stop();
                buffer->SetCurrentPosition(0);
                // Played without the looping flag, so that this pass too ends in a stop
                // notification.
                buffer->Play(0, 0, 0);
            }
        }
        // A seek placed the first pass only; every later one plays from 0 to the end.
        m_startOffset = 0;
        m_startTime = Now();
    }
    if (!CheckStatus()) m_swallow = true;
    // On this thread the sound plays by definition: its position is the time since the start.
    if (m_device.IsNull() && m_startTime.load() != -1 &&
        static_cast<uint32_t>(Now() - m_startTime.load()) >= static_cast<uint32_t>(GetLength())) {
        // The simulated end of a pass: handled at once.
        m_notifyEvent.Set();
        *woken = true;
    }
    IWaveFormat* format = m_format.Get();
    if (!format) return false;
    const uint32_t elapsed = static_cast<uint32_t>(Now() - m_startTime.load());
    // A fallback for a notification that does not come: the pass may last for the bytes left after
    // the seek plus 100 ms. For 176400 bytes started at 88200 (44100 Hz, 16-bit stereo) that is
    // 176400 + 17640 - 88200 = 105840 bytes, or 600 ms.
    const uint32_t limit = m_size.load() + BytesFromMs(format, 100) - m_startOffset;
    return BytesFromMs(format, elapsed) < limit;
}

void CDirectSoundBuffer::End() {
    if (m_device.IsNull()) return;
    thread::CCriticalLock lock(m_section);
    if (ds::IDirectSoundBuffer* buffer = m_buffer.Get()) {
        buffer->Stop();
        // Begin takes up the cursor where it finds it, so without this rewind the next Play would
        // not start from the beginning.
        buffer->SetCurrentPosition(0);
    }
}

}  // namespace fenno
