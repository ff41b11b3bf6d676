// One voice of the sound engine: an output buffer with its sound loaded, the channel's volume
// group and own volume factor, the sound's name, and a volume fade that runs beside the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/event.h"
#include "sound/output/bufferthread.h"
#include "sound/output/soundbuffer.h"

namespace fenno {

enum ChannelKind : uint8_t { kChannelWhole = 0, kChannelStreaming = 1 };

// The shape of every fade: 0 at t <= 0, 1 at t >= 1; types outside 0..7 are linear.
float FadeCurve(int32_t type, float t);

// The data a channel plays: the sound itself, or wrapped in the named filter set. Empty (with a
// trace line) when the filter set cannot be made.
common::CInterfacePtr<ISoundData> WrapWithFilter(common::CInterfacePtr<ISoundData> data, IWaveFormat* format,
                                                 const std::string& filterName);

class CSoundChannel : private IBufferThreadBody {
public:
    // Null stepper: the fade runs on a thread of its own, polling its cancel event every
    // millisecond; stepped, the stepper's driver runs its steps.
    CSoundChannel(common::CInterfacePtr<ISoundBuffer> buffer, ITimer* timer, uint8_t kind,
                  std::shared_ptr<CThreadStepper> stepper = {});
    virtual ~CSoundChannel();
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    // Waits for an earlier fade and starts a new one; false when it cannot start.
    virtual bool StartFadeThread();

    bool LoadData(const void* data, uint32_t size, const std::string& filterName);
    bool LoadMemoryImage(const std::string& name, IMemory* image, const std::string& filterName);
    // Why the last load failed, in words for the trace; empty after a load that succeeded.
    const std::string& GetLoadFailure() const { return m_loadFailure; }
    // Target clamped to 0..1; duration <= 0 sets it at once. Types below 0 are linear without a
    // word, types above 7 linear after a trace line.
    bool StartFade(float target, int32_t durationMs, bool stopAtEnd, int32_t type);
    // Cancels a running fade (the volume stays where it was) and forgets the finished one.
    bool StopFade();
    bool IsFading();
    bool Play() { return m_buffer->Play(); }
    bool Seek(int32_t ms) { return m_buffer->Seek(ms); }
    bool StopAndUnload();

    ISoundBuffer* GetBuffer() const { return m_buffer.Get(); }
    uint8_t GetKind() const { return m_kind; }
    int32_t GetGroup() const { return m_group; }
    void SetGroup(int32_t group) { m_group = group; }
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    static int32_t DefaultGroup(uint8_t kind) { return kind == kChannelWhole ? 2 : 1; }

private:
    // The fade's body.
    bool Begin() override;
    bool Step(uint32_t waitMs, bool* woken) override;
    void End() override;
    bool FadeStep(bool cancelled);

    common::CInterfacePtr<ISoundBuffer> m_buffer;
    ITimer* m_timer;
    uint8_t m_kind;
    int32_t m_group = 0;
    float m_volume = 1.0f;
    std::string m_name;
    std::string m_loadFailure;
    bool m_stopAtEnd = false;
    int32_t m_duration = 0;
    float m_target = 0.0f;
    int32_t m_curve = 0;
    // Of the running fade.
    float m_start = 0.0f;
    float m_delta = 0.0f;
    int32_t m_t0 = 0;
    thread::CEvent m_cancel;
    CBufferThread m_fade;
};

}  // namespace fenno
