// The whole-sound buffer: SetData reads the complete sound into one device buffer on a
// background task; Play starts a thread that plays it, counts passes by the stop notification
// and ends the sound. Positions come from the timer, not from the play cursor.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/event.h"
#include "sound/output/bufferthread.h"
#include "sound/output/directsound.h"
#include "sound/output/dsound.h"
#include "sound/output/soundbuffer.h"

namespace fenno {

class CDirectSoundBuffer final : public common::SuicideRefCounter<ISoundBuffer>, private IBufferThreadBody {
public:
    // A null device: the sound is silent but keeps its timing.
    CDirectSoundBuffer(ds::IDirectSound* device, ITimer* timer, DeviceLostFlag deviceLost,
                       std::shared_ptr<CThreadStepper> stepper);
    ~CDirectSoundBuffer() override;

    bool SetData(ISoundData* data, IWaveFormat* format) override;
    bool Unload() override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override { return IsThreadAlive(); }
    bool SetVolume(float volume) override;
    float GetVolume() override { return m_volume.load(); }
    int32_t GetPosition() override;
    int32_t GetLength() override { return m_length.load(); }
    bool SetLoopCount(int32_t count) override {
        m_loopCount.store(count);
        return true;
    }
    int32_t GetLoopCount() override { return m_loopCount.load(); }
    bool SetLoopPoints(int32_t, int32_t) override { return false; }
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    bool IsPaused() override { return false; }
    bool Seek(int32_t ms) override;
    bool StartThread() override;
    bool IsThreadAlive() override { return m_thread.IsAlive(); }

private:
    // The playing thread.
    bool Begin() override;
    bool Step(uint32_t waitMs, bool* woken) override;
    void End() override;

    bool Fill(ISoundData* data);
    bool SetUpNotification();
    bool StartPlayback(bool readCursor);
    bool CheckStatus();
    void SetPendingError(const char* utf8);
    int32_t Now() { return m_timer ? m_timer->GetTime() : 0; }

    std::atomic<float> m_volume{0.0f};
    DeviceLostFlag m_deviceLost;
    ITimer* m_timer;
    common::CInterfacePtr<ds::IDirectSound> m_device;
    common::CInterfacePtr<ds::IDirectSoundBuffer> m_buffer;
    common::CInterfacePtr<ds::IDirectSoundNotify> m_notify;
    std::atomic<int32_t> m_loopCount{1};
    std::atomic<int32_t> m_startTime{-1};
    std::atomic<int32_t> m_statusFailureTime{-1};
    std::atomic<int32_t> m_length{0};
    std::atomic<uint32_t> m_size{0};
    // The fill task and, once a playing thread took it, its result for later plays.
    std::mutex m_fillLock;
    std::future<bool> m_fill;
    std::optional<bool> m_fillResult;
    CBufferThread m_thread;
    thread::CEvent m_stopEvent;
    thread::CEvent m_notifyEvent;
    thread::CCriticalSection m_section;  // every use of the device buffer; the pending error
    std::string m_pendingError;
    common::CInterfacePtr<IWaveFormat> m_format;

    // The playing thread's own.
    bool m_endless = false;
    int32_t m_passes = 0;
    bool m_swallow = false;
    uint32_t m_startOffset = 0;
};

}  // namespace fenno
