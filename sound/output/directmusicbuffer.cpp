/*
 * Streams sound data through a looping ring that a feeding thread keeps filled. Play starts the
 * thread: Begin fills the ring and sets it turning, Step answers events, follows the play cursor
 * and refills the half the cursor has left, and End stops the ring once Step returns false. Pause,
 * Resume, Seek and Stop leave a flag or target behind and set an event for Step. Without a device
 * the same steps follow a cursor computed from the timer. The feeder uses the data and format
 * without a lock, so they may change only after it has ended.
 */
#include "sound/output/directmusicbuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"

namespace fenno {

CDirectMusicBuffer::CDirectMusicBuffer(ds::IDirectSound* device, ITimer* timer, DeviceLostFlag deviceLost,
                                       std::shared_ptr<CThreadStepper> stepper)
    : m_deviceLost(std::move(deviceLost)), m_device(device, true), m_timer(timer), m_thread(std::move(stepper)) {
    if (!m_stopEvent.Create())
        common::TraceOutput(common::Cp932("CDirectMusicBuffer::\n停止イベントの生成に失敗しました\n"));
    if (!m_pauseEvent.Create())
        common::TraceOutput(common::Cp932("CDirectMusicBuffer::\nポーズイベントの生成に失敗しました\n"));
    if (!m_seekEvent.Create())
        common::TraceOutput(common::Cp932("CDirectMusicBuffer::\nシークイベントの生成に失敗しました\n"));
}

CDirectMusicBuffer::~CDirectMusicBuffer() {
    // Unload stops the feeder first; the events it waits on may be closed only after that.
    Unload();
    m_thread.Close();
    m_stopEvent.Close();
    m_pauseEvent.Close();
    m_seekEvent.Close();
    m_device.Reset();
}

// Never returns 0, because SetData divides by it. 16-bit stereo gives 16 * 2 / 8 = 4.
uint32_t CDirectMusicBuffer::FrameBytes() {
    IWaveFormat* f = m_format.Get();
    if (!f) return 1;
    const uint32_t n = static_cast<uint32_t>(f->GetBitsPerSample() * f->GetChannels() / 8);
    return n == 0 ? 1 : n;
}

uint8_t CDirectMusicBuffer::SilenceByte() {
    IWaveFormat* f = m_format.Get();
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed and silent at 0.
    return f && f->GetBitsPerSample() == 8 ? 0x80 : 0;
}

bool CDirectMusicBuffer::SetData(ISoundData* data, IWaveFormat* format) {
    Unload();
    if (!data || !format) return false;
    m_data.SetInterface(data);
    m_format.SetInterface(format);
    if (!IsPlayableFormat(format)) return false;
    m_length = static_cast<int32_t>(MsFromBytes(format, data->GetSize()));
    // One second of sound: 4 bytes at 44100 Hz make 176400. CreateRing and the half sizes depend
    // on it, so it is set before the ring is made.
    m_ringSize = FrameBytes() * static_cast<uint32_t>(format->GetSamplesPerSec());
    if (!CreateRing()) return false;
    // The whole sound is the default loop range. The division drops an incomplete last frame:
    // 1000003 bytes of 4-byte frames end at frame 250000.
    SetLoopPoints(0, static_cast<int32_t>(data->GetSize() / FrameBytes()));
    return true;
}

bool CDirectMusicBuffer::CreateRing() {
    ds::IDirectSound* device = m_device.Get();
    if (!device) return true;
    thread::CCriticalLock lock(m_bufferLock);
    m_buffer.Reset();
    ds::IDirectSoundBuffer* buffer = CreateDeviceBuffer(
        device, m_format.Get(), m_ringSize,
        ds::DSBCAPS_GETCURRENTPOSITION2 | ds::DSBCAPS_GLOBALFOCUS | ds::DSBCAPS_CTRLVOLUME | ds::DSBCAPS_LOCSOFTWARE);
    if (!buffer) {
        ReportDeviceLost(m_deviceLost);
        return false;
    }
    m_buffer.Attach(buffer);
    return true;
}

bool CDirectMusicBuffer::Unload() {
    // The feeder must be gone before the data, format and ring it uses are released.
    Stop();
    {
        thread::CCriticalLock lock(m_positionLock);
        m_position = 0;
    }
    m_length = 0;
    m_data.Reset();
    m_format.Reset();
    {
        thread::CCriticalLock lock(m_bufferLock);
        m_buffer.Reset();
    }
    // Back to endless looping: a count of 0 or less never ends the sound.
    m_loopCount = 0;
    return true;
}

bool CDirectMusicBuffer::Play() {
    if (m_device.IsValid() && m_buffer.IsNull()) return false;
    Stop();
    // A signal left over from an earlier run would otherwise stop, pause or seek the new one in
    // its first round.
    m_stopEvent.Reset();
    m_pauseEvent.Reset();
    m_seekEvent.Reset();
    m_paused = 0;
    return StartThread();
}

bool CDirectMusicBuffer::Stop() {
    thread::CCriticalLock lock(m_stopLock);
    if (IsThreadAlive()) {
        m_stopEvent.Set();
        if (!m_thread.Wait(5000)) common::TraceOutput(common::Cp932("CDirectMusicBuffer::Stop()\nタイムアウト"));
        m_paused = 0;
        m_seekEvent.Reset();
        m_pauseEvent.Reset();
        m_stopEvent.Reset();
        m_thread.Close();
        // The data is rewound only after Close, since the feeder reads from the same position. A
        // sound that ended by itself takes the other branch, and Begin rewinds it if it stands at
        // the loop end.
        if (ISoundData* data = m_data.Get()) data->Seek(0);
    } else if (m_thread.HasHandle()) {
        m_thread.Close();
    }
    return true;
}

bool CDirectMusicBuffer::SetVolume(float volume) {
    if (m_device.IsValid() && m_buffer.IsNull()) return false;
    // Stored before the device is asked, so GetVolume reports the new level even if the device
    // refuses it or there is none.
    m_volume.store(volume);
    thread::CCriticalLock lock(m_bufferLock);
    if (ds::IDirectSoundBuffer* buffer = m_buffer.Get())
        return buffer->SetVolume(VolumeToMillibels(volume)) == ds::DS_OK;
    return true;
}

int32_t CDirectMusicBuffer::GetPosition() {
    IWaveFormat* format = m_format.Get();
    if (!IsThreadAlive() || !format) return 0;
    thread::CCriticalLock lock(m_positionLock);
    // The feeder updates m_position in bytes once a round, so this can lag by one poll. At 176400
    // bytes a second, 88200 gives 500 ms.
    return static_cast<int32_t>(MsFromBytes(format, m_position));
}

bool CDirectMusicBuffer::SetLoopCount(int32_t count) {
    // ReadWithLoopWrap loads the count twice for one wrap; the lock keeps it from changing in
    // between. The count is the number of passes in all: 2 plays up to the loop end and then once
    // more from the loop start.
    thread::CCriticalLock lock(m_refillLock);
    m_loopCount.store(count);
    return true;
}

// Takes frames and checks nothing: an empty range is refused by Begin, or ends the sound at the
// next read.
bool CDirectMusicBuffer::SetLoopPoints(int32_t startFrame, int32_t endFrame) {
    m_loopStart = startFrame;
    m_loopEnd = endFrame;
    return true;
}

bool CDirectMusicBuffer::Pause() {
    if (m_paused.load() != 0 || !IsThreadAlive()) return false;
    // Pause and Resume share one event, and Step tells them apart by this flag, so it must be set
    // before the event.
    m_paused = 1;
    m_pauseEvent.Set();
    return true;
}

bool CDirectMusicBuffer::Resume() {
    if (m_paused.load() == 0 || !IsThreadAlive()) return false;
    m_paused = 0;
    m_pauseEvent.Set();
    return true;
}

bool CDirectMusicBuffer::Seek(int32_t ms) {
    IWaveFormat* format = m_format.Get();
    if (!format) return false;
    // With the loop end at frame 250000 and 44100 Hz, the end lies at about 5668.9 ms: 5669 is
    // refused, while 5668 counts as a seek to the end.
    const int64_t bytes = SeekBytes(format, ms);
    const int64_t loopEnd = LoopEndBytes();
    if (bytes < 0 || bytes > loopEnd) return false;
    // The end, also when the loop end lies inside the last millisecond (the next one is past it).
    const bool toEnd = bytes == loopEnd || SeekBytes(format, static_cast<int64_t>(ms) + 1) > loopEnd;
    if (toEnd) {
        // The end of the pass heard, as if it had played out: nothing playing stays so; the
        // last pass ends the sound now; an earlier one (or an endless loop) goes on at the loop
        // start.
        if (!IsThreadAlive()) return true;
        bool last;
        {
            thread::CCriticalLock refill(m_refillLock);
            const int32_t count = m_loopCount.load();
            // m_passes counts wraps written, and m_wraps holds those not yet heard. With a count
            // of 3 and 2 passes written, one wrap still waiting means 1 pass heard and another to
            // come; none waiting means the last pass is playing.
            const int64_t heard = m_passes - static_cast<int64_t>(m_wraps.size());
            last = count > 0 && heard + 1 >= count;
        }
        // Called with the refill lock released, because Stop waits for a feeder that may need that
        // lock to finish its round.
        if (last) return Stop();
    }
    {
        thread::CCriticalLock lock(m_positionLock);
        // Flag and target change under one lock, so Step never pairs one seek's flag with
        // another's target.
        m_seekToEnd = toEnd;
        m_position = static_cast<uint32_t>(toEnd ? std::max<int64_t>(LoopStartBytes(), 0) : bytes);
    }
    m_seekEvent.Set();
    return true;
}

// ---- reading

bool CDirectMusicBuffer::ReadWithLoopWrap(uint8_t* out, uint32_t bytes, int64_t at) {
    // Assumed failed until one of the two successful exits clears it, so each early return counts
    // as a read failure for Step.
    m_readFailed = true;
    ISoundData* data = m_data.Get();
    if (!data) return false;
    const int64_t loopStart = LoopStartBytes();
    const int64_t loopEnd = LoopEndBytes();
    // Loop points changed while playing to an empty range would wrap for ever.
    if (loopStart >= loopEnd || loopStart < 0) return false;
    int64_t p = data->GetPosition();
    if (p == -1) return false;
    // With a loop of 0 to 1000, the data at 900 and 300 bytes wanted, the first round reads 100
    // and wraps at `at` + 100, and the second reads 200 from the loop start. If that wrap ends the
    // last pass, the 200 bytes are silence instead.
    while (bytes > 0) {
        // A position at or past a loop end moved below it reads nothing before wrapping.
        const int64_t chunk = std::max<int64_t>(0, std::min<int64_t>(loopEnd - p, bytes));
        if (chunk > 0) {
            uint32_t got = 0;
            if (!data->Read(out, static_cast<uint32_t>(chunk), &got) || got != chunk) return false;
            out += chunk;
            bytes -= static_cast<uint32_t>(chunk);
            p += chunk;
            at += chunk;
        }
        // Tested even when no bytes are left, so a read that stops exactly on the loop end counts
        // its pass now and not at the next refill.
        if (p >= loopEnd) {
            // Endless looping records no wraps, so passes made while the count is 0 are not
            // counted if one is set later.
            if (m_loopCount.load() > 0) {
                const bool final = ++m_passes >= m_loopCount.load();
                m_wraps.push_back({at, final});
                // No seek here: the data stays at the loop end, which is how Begin knows to rewind
                // it.
                if (final) {
                    std::memset(out, SilenceByte(), bytes);
                    m_readFailed = false;
                    return true;
                }
            }
            if (!data->Seek(static_cast<uint32_t>(loopStart))) return false;
            p = loopStart;
        }
    }
    m_readFailed = false;
    return true;
}

// The caller holds the refill lock, for the passes and wraps, and the buffer lock, for the ring.
bool CDirectMusicBuffer::FillSpan(uint32_t offset, uint32_t bytes, bool silence) {
    if (bytes == 0) return true;
    const int64_t at = RunningAt(offset);
    ds::IDirectSoundBuffer* buffer = m_buffer.Get();
    if (!buffer) {
        // No ring: the data is read all the same, so that positions, loops and passes follow
        // the sound as they would with a device.
        if (silence) return true;
        m_scratch.resize(bytes);
        return ReadWithLoopWrap(m_scratch.data(), bytes, at);
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0) != ds::DS_OK) return false;
    bool ok;
    if (silence) {
        std::memset(p1, SilenceByte(), n1);
        if (p2) std::memset(p2, SilenceByte(), n2);
        ok = true;
    } else {
        // A span that crosses the ring's end comes back in two parts; the second continues the
        // running count n1 bytes on.
        ok = ReadWithLoopWrap(static_cast<uint8_t*>(p1), n1, at) &&
             (!p2 || n2 == 0 || ReadWithLoopWrap(static_cast<uint8_t*>(p2), n2, at + n1));
    }
    // Unlock comes first in the condition so that it runs even when the read failed.
    return buffer->Unlock(p1, n1, p2, n2) == ds::DS_OK && ok;
}

bool CDirectMusicBuffer::RefillHalf(int half, bool silence) {
    thread::CCriticalLock refill(m_refillLock);
    thread::CCriticalLock lock(m_bufferLock);
    const uint32_t offset = half == 0 ? 0 : m_ringSize / 2;
    // The second half takes the odd byte: a ring of 11025 splits into 5512 and 5513.
    const uint32_t length = half == 0 ? m_ringSize / 2 : (m_ringSize + 1) / 2;
    return FillSpan(offset, length, silence);
}

uint32_t CDirectMusicBuffer::PlayCursor(bool* ok) {
    *ok = true;
    if (m_device.IsValid()) {
        thread::CCriticalLock lock(m_bufferLock);
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        uint32_t play = 0;
        if (!buffer || buffer->GetCurrentPosition(&play, nullptr) != ds::DS_OK) *ok = false;
        return play;
    }
    // Without a device the cursor makes one lap per 1000 ms of unpaused time. For a ring of
    // 176400, 2250 ms gives 250 * 176 = 44000.
    const uint32_t elapsed = static_cast<uint32_t>(Now() - m_pauseLength - m_startTime);
    return (elapsed % 1000) * (m_ringSize / 1000);
}

void CDirectMusicBuffer::TrackCursor(uint32_t cursor) {
    // A cursor lower than the last one has come round once. This holds only if it is called at
    // least once a lap, that is, every second.
    if (cursor < m_lastCursor) ++m_lap;
    m_lastCursor = cursor;
}

int64_t CDirectMusicBuffer::RunningAt(uint32_t offset) const {
    // With a ring of 1000, lap 3 and the cursor last at 700, offset 800 is 3800, but offset 200 is
    // reached only in the next lap, at 4200.
    return (m_lap + (offset < m_lastCursor ? 1 : 0)) * static_cast<int64_t>(m_ringSize) + offset;
}

void CDirectMusicBuffer::DropWrapsFrom(int64_t at) {
    // Wraps are stored in rising order, so the search can stop at the first one from the back that
    // lies before `at`.
    while (!m_wraps.empty() && m_wraps.back().at >= at) {
        m_wraps.pop_back();
        --m_passes;
    }
}

bool CDirectMusicBuffer::HasFinalWrap() const {
    return std::any_of(m_wraps.begin(), m_wraps.end(), [](const SWrap& w) { return w.final; });
}

// ---- the feeding thread

bool CDirectMusicBuffer::Begin() {
    ISoundData* data = m_data.Get();
    if (!data || (m_device.IsValid() && m_buffer.IsNull())) return false;
    m_cursorOffset = 0;
    m_pendingOffset = 0;
    m_pendingSet = false;
    {
        thread::CCriticalLock refill(m_refillLock);
        m_passes = 0;
        m_wraps.clear();
    }
    m_lap = 0;
    m_lastCursor = 0;
    m_seekHeardAt = -1;
    m_pauseLength = 0;
    const int64_t loopStart = LoopStartBytes();
    const int64_t loopEnd = LoopEndBytes();
    if (loopStart >= loopEnd) {
        common::TraceOutput(common::FormatString(common::Cp932("ループ位置エラー %d ～ %d\n"),
                                                 static_cast<int32_t>(loopStart), static_cast<int32_t>(loopEnd)));
        return false;
    }
    const int64_t at = data->GetPosition();
    if (at == -1) return false;
    // A sound that played out to its end has nothing left there: it plays again from the start.
    if (at >= loopEnd && !data->Seek(0)) return false;
    m_nextHalf = 0;
    // The first half is filled before the ring starts. The second is filled once it plays, with
    // half a second before the cursor gets there.
    if (!RefillHalf(0, false)) return false;
    if (m_device.IsValid()) {
        thread::CCriticalLock lock(m_bufferLock);
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        if (!buffer || buffer->SetCurrentPosition(0) != ds::DS_OK ||
            buffer->Play(0, 0, ds::DSBPLAY_LOOPING) != ds::DS_OK)
            return false;
    }
    m_startTime = Now();
    m_pauseStart = 0;
    m_nextHalf = 1;
    if (!RefillHalf(1, false)) return false;
    m_nextHalf = 0;
    return true;
}

bool CDirectMusicBuffer::Step(uint32_t waitMs, bool* woken) {
    *woken = false;
    // The order fixes the indices tested below: 0 stop, 1 pause or resume, 2 seek. A woken round
    // makes a stepped thread run another at once.
    thread::CEvent* events[] = {&m_stopEvent, &m_pauseEvent, &m_seekEvent};
    const int which = thread::CEvent::WaitAny(events, 3, waitMs);
    if (which == 0) {
        *woken = true;
        return false;
    }
    if (which == 1) {
        *woken = true;
        thread::CCriticalLock lock(m_bufferLock);
        ds::IDirectSoundBuffer* buffer = m_buffer.Get();
        if (m_device.IsValid() && !buffer) return true;
        if (m_paused.load() != 0) {
            if (buffer) buffer->Stop();
            m_pauseStart = Now();
        } else {
            if (buffer) buffer->Play(0, 0, ds::DSBPLAY_LOOPING);
            // The pause moves into the start time, so the timer cursor goes on where it stood.
            // Started at 1000, paused at 1400 and resumed at 2000, the start becomes 1600 and the
            // elapsed time is still 400.
            m_startTime += m_pauseLength;
            m_pauseLength = 0;
        }
    } else if (which == 2) {
        *woken = true;
        thread::CCriticalLock position(m_positionLock);
        ISoundData* data = m_data.Get();
        if (!data) return true;
        // A seek to the end stored the loop start: the pass heard is counted, then reading goes
        // on there (or, for the last pass, silence follows).
        const uint32_t target = m_position;
        const bool toEnd = m_seekToEnd;
        m_seekToEnd = false;
        // Loop points moved since Seek may leave the target outside the range; such a seek is
        // dropped.
        if (static_cast<int64_t>(target) < LoopEndBytes()) {
            if (!data->Seek(target)) return true;
            uint32_t play = 0, write = 0;
            bool ok = true;
            if (ds::IDirectSoundBuffer* buffer = m_buffer.Get()) {
                thread::CCriticalLock lock(m_bufferLock);
                ok = buffer->GetCurrentPosition(&play, &write) == ds::DS_OK;
            } else {
                play = write = PlayCursor(&ok);
            }
            if (ok) {
                // Must come before RunningAt, which places the write cursor relative to this lap
                // and cursor.
                TrackCursor(play);
                uint32_t spanEnd;
                // Only the rest of the write cursor's half is rewritten here. If the play cursor
                // is in that half too and the sound is not paused, the other half is due further
                // down in this same round.
                if (write < m_ringSize / 2) {
                    m_nextHalf = 1;
                    spanEnd = m_ringSize / 2;
                } else {
                    m_nextHalf = 0;
                    spanEnd = m_ringSize;
                }
                m_pendingSet = false;
                // Data position is cursor plus offset: target 500000 at write cursor 30000 gives
                // 470000, so the cursor reads as 500000 when it gets to 30000.
                m_cursorOffset = static_cast<int64_t>(target) - write;
                thread::CCriticalLock refill(m_refillLock);
                thread::CCriticalLock lock(m_bufferLock);
                // What lies beyond the write cursor is written anew, wraps included.
                const int64_t at = RunningAt(write);
                m_seekHeardAt = at;
                // Done before the seek's own pass is counted, so passes that will now not be heard
                // are not counted as well.
                DropWrapsFrom(at);
                bool silence = false;
                if (toEnd && m_loopCount.load() > 0) {
                    silence = ++m_passes >= m_loopCount.load();
                    m_wraps.push_back({at, silence});
                }
                FillSpan(write, spanEnd - write, silence);
            }
        }
    }
    // Checked after the events, so a seek made while paused still rewrites the ring.
    if (m_paused.load() != 0) {
        m_pauseLength = Now() - m_pauseStart;
        return true;
    }
    bool ok = true;
    const uint32_t cursor = PlayCursor(&ok);
    if (!ok) return true;
    TrackCursor(cursor);
    {
        // The wraps the cursor has passed are heard; the end of the last pass ends the sound.
        thread::CCriticalLock refill(m_refillLock);
        const int64_t now = m_lap * static_cast<int64_t>(m_ringSize) + cursor;
        while (!m_wraps.empty() && m_wraps.front().at <= now) {
            const bool final = m_wraps.front().final;
            m_wraps.pop_front();
            if (final) return false;
        }
    }
    const uint32_t half = m_ringSize / 2;
    // The offset saved when the first half was refilled holds only once the cursor comes round
    // into it; until then the old lap is still heard.
    if (cursor < half && m_pendingSet) {
        m_cursorOffset = m_pendingOffset;
        m_pendingSet = false;
    }
    if (m_seekHeardAt >= 0 && m_lap * static_cast<int64_t>(m_ringSize) + cursor >= m_seekHeardAt) m_seekHeardAt = -1;
    if (m_seekHeardAt < 0 && static_cast<int64_t>(cursor) + m_cursorOffset >= 0) {
        thread::CCriticalLock position(m_positionLock);
        int64_t p = static_cast<int64_t>(cursor) + m_cursorOffset;
        // The offset ignores wraps inside the lap. With a loop of 200000 to 1000000, 1000400 is
        // folded back to 200400.
        if (p > LoopEndBytes()) p = p - LoopEndBytes() + LoopStartBytes();
        m_position = static_cast<uint32_t>(std::max<int64_t>(p, 0));
    }
    // A half is written only while the cursor is in the other one, so sound being played is not
    // overwritten.
    const bool due = (m_nextHalf == 0 && cursor >= half) || (m_nextHalf == 1 && cursor < half);
    if (!due) return true;
    ISoundData* data = m_data.Get();
    // Taken before the refill moves it: for the first half this is the data position that lands on
    // ring offset 0.
    const int32_t h = data ? data->GetPosition() : -1;
    if (h == -1) return false;
    // Held from the pass check to the end of the refill, so SetLoopCount cannot come between them.
    // RefillHalf enters the same lock again, which therefore has to allow re-entry by its own
    // thread.
    thread::CCriticalLock refill(m_refillLock);
    const bool lastWritten = m_loopCount.load() > 0 && m_passes >= m_loopCount.load();
    // A count lowered below the passes already written: the sound ends where the silence starts.
    if (lastWritten && !HasFinalWrap()) m_wraps.push_back({RunningAt(m_nextHalf == 0 ? 0 : half), true});
    // Cleared first, because a refused ring lock returns before anything is read and must not look
    // like a read failure.
    m_readFailed = false;
    if (!RefillHalf(m_nextHalf, lastWritten)) {
        // A short read or a failed seek ends the sound; a refill the device refused is tried
        // again at the next step.
        return !m_readFailed;
    }
    if (m_nextHalf == 0) {
        m_pendingOffset = h;
        m_pendingSet = true;
        m_nextHalf = 1;
    } else {
        m_nextHalf = 0;
    }
    return true;
}

void CDirectMusicBuffer::End() {
    thread::CCriticalLock lock(m_bufferLock);
    // Stopping is enough, since Begin sets the ring's cursor back to 0 itself.
    if (ds::IDirectSoundBuffer* buffer = m_buffer.Get()) buffer->Stop();
}

}  // namespace fenno
