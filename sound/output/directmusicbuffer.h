// The streaming buffer: a one-second ring plays looping while a feeding thread refills the half
// just played from the sound data, wrapping between two loop points and counting passes. It
// alone has loop points, pause and resume.
//
// The feeder writes up to a second ahead of what is heard, so the passes it counts run ahead of
// the play cursor. Each wrap it writes is kept with its place on the ring's running count of
// bytes played: the sound ends when the cursor reaches the end of its last pass (not a half-ring
// later), and a seek, which writes anew from the write cursor, takes back the wraps written
// beyond it.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/event.h"
#include "sound/output/bufferthread.h"
#include "sound/output/directsound.h"
#include "sound/output/dsound.h"
#include "sound/output/soundbuffer.h"

namespace fenno {

// How long the feeding thread sleeps between rounds when no event wakes it. Each wake costs a
// context switch, so a millisecond poll cost several times what decoding the music does; 20 ms
// keeps GetPosition within about a frame and is far inside the half-second refill margin.
inline constexpr uint32_t kStreamPollMs = 20;

class CDirectMusicBuffer final : public common::SuicideRefCounter<ISoundBuffer>, private IBufferThreadBody {
public:
    // A null device: nothing is heard, the ring's cursor turns on the timer.
    CDirectMusicBuffer(ds::IDirectSound* device, ITimer* timer, DeviceLostFlag deviceLost,
                       std::shared_ptr<CThreadStepper> stepper);
    ~CDirectMusicBuffer() override;

    bool SetData(ISoundData* data, IWaveFormat* format) override;
    bool Unload() override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override { return IsThreadAlive() && m_paused.load() == 0; }
    bool SetVolume(float volume) override;
    float GetVolume() override { return m_volume.load(); }
    int32_t GetPosition() override;
    int32_t GetLength() override { return IsThreadAlive() ? m_length.load() : 0; }
    bool SetLoopCount(int32_t count) override;
    int32_t GetLoopCount() override { return m_loopCount.load(); }
    bool SetLoopPoints(int32_t startFrame, int32_t endFrame) override;
    bool Pause() override;
    bool Resume() override;
    bool IsPaused() override { return m_paused.load() != 0; }
    bool Seek(int32_t ms) override;
    bool StartThread() override { return m_thread.Start(this); }
    bool IsThreadAlive() override { return m_thread.IsAlive(); }

private:
    // The feeding thread.
    bool Begin() override;
    bool Step(uint32_t waitMs, bool* woken) override;
    void End() override;
    uint32_t GetPollMs() override { return kStreamPollMs; }

    bool CreateRing();
    uint32_t FrameBytes();
    int64_t LoopStartBytes() { return static_cast<int64_t>(m_loopStart.load()) * FrameBytes(); }
    int64_t LoopEndBytes() { return static_cast<int64_t>(m_loopEnd.load()) * FrameBytes(); }
    // `at`: where `out` starts on the running count (for the wraps it writes).
    bool ReadWithLoopWrap(uint8_t* out, uint32_t bytes, int64_t at);
    // Reads into the ring from `offset` (one or two parts), or into nothing without a ring.
    bool FillSpan(uint32_t offset, uint32_t bytes, bool silence);
    bool RefillHalf(int half, bool silence);
    uint32_t PlayCursor(bool* ok);
    // The feeding thread's view of the play cursor on the running count: the ring's laps are
    // counted as the cursor comes round.
    void TrackCursor(uint32_t cursor);
    // Where a ring offset about to be written lies on the running count: ahead of the cursor,
    // in this lap or the next. `offset` may be the ring's size (the end of its second half).
    int64_t RunningAt(uint32_t offset) const;
    // Under the refill lock: forgets the wraps at or beyond `at`, and the passes they counted.
    void DropWrapsFrom(int64_t at);
    bool HasFinalWrap() const;
    uint8_t SilenceByte();
    int32_t Now() { return m_timer ? m_timer->GetTime() : 0; }

    std::atomic<float> m_volume{0.0f};
    DeviceLostFlag m_deviceLost;
    uint32_t m_ringSize = 1;
    common::CInterfacePtr<ds::IDirectSound> m_device;
    common::CInterfacePtr<ds::IDirectSoundBuffer> m_buffer;
    common::CInterfacePtr<ISoundData> m_data;
    ITimer* m_timer;
    std::atomic<int32_t> m_loopCount{0};
    int32_t m_passes = 0;
    std::atomic<int32_t> m_loopStart{0};
    std::atomic<int32_t> m_loopEnd{0};
    uint32_t m_position = 0;  // under the position lock
    int32_t m_startTime = 0;
    int32_t m_pauseStart = 0;
    int32_t m_pauseLength = 0;
    common::CInterfacePtr<IWaveFormat> m_format;
    int32_t m_nextHalf = 0;
    int64_t m_cursorOffset = 0;
    // A data position of 0 is a real offset too, so whether one waits is a flag of its own.
    int64_t m_pendingOffset = 0;
    bool m_pendingSet = false;
    std::atomic<int32_t> m_paused{0};
    std::atomic<int32_t> m_length{0};
    bool m_readFailed = false;  // the last refill failed reading the data
    bool m_seekToEnd = false;   // under the position lock: the stored seek ends the pass heard
    // The running count of ring bytes played: the cursor's laps and where it stood last.
    int64_t m_lap = 0;
    uint32_t m_lastCursor = 0;
    // Where on that count a seek's data is first heard, -1 for none: until then the position
    // stays at the seek's place rather than running up to it from the device's write lead.
    int64_t m_seekHeardAt = -1;
    // The wraps written and not yet played, in the order written (under the refill lock); a
    // final one ends the last pass.
    struct SWrap {
        int64_t at;
        bool final;
    };
    std::deque<SWrap> m_wraps;
    std::vector<uint8_t> m_scratch;
    CBufferThread m_thread;
    thread::CEvent m_stopEvent;
    thread::CEvent m_pauseEvent;
    thread::CEvent m_seekEvent;
    // Lock order: stop alone; refill before buffer; position before refill before buffer.
    thread::CCriticalSection m_bufferLock;
    thread::CCriticalSection m_positionLock;
    thread::CCriticalSection m_refillLock;
    thread::CCriticalSection m_stopLock;
};

}  // namespace fenno
