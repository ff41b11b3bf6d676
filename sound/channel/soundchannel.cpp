/*
 * Loads a sound into one output buffer and moves that buffer's volume along a curve while the
 * caller goes on. A load stops the fade and unloads the old sound, decodes the new bytes, wraps
 * them in the filter set and hands sound and format to the buffer. StartFade stores the settings;
 * Begin notes the starting point, Step sets the volume until it returns false, and End stops the
 * buffer if asked. Both sides share these fields, so a running fade is stopped before they change.
 */
#include "sound/channel/soundchannel.h"

#include <cmath>
#include <string>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/thread/thread.h"
#include "sound/data/waveformat.h"
#include "sound/output/directsound.h"

namespace fenno {

float FadeCurve(int32_t type, float t) {
    if (t <= 0.0f) return 0.0f;
    // Returning here also keeps case 1 away from the logarithm of zero.
    if (t >= 1.0f) return 1.0f;
    switch (type) {
    case 1: return -std::log(1.0f - t) * 0.14285715f;
    case 2: return 1.0f - (1.0f - t) * (1.0f - t);
    // Rises fast at first: t = 0.5 gives 1 - (10 - 1) / 99, about 0.91.
    case 3: return 1.0f - (std::pow(100.0f, 1.0f - t) - 1.0f) * 0.01010101f;
    case 4: return 1.0f - std::sin((1.0f - t) * 1.5707964f);
    case 5: return 0.5f - std::sin(t * 3.1415927f + 1.5707964f) * 0.5f;
    case 6: return 1.0f - std::sqrt(1.0f - t);
    case 7:
        if (t < 0.05f) return t * t * t * t * 7000.0f;
        if (t <= 0.12f) return (t - 0.05f) * 4.6f + 0.045f;
        return 1.0f - std::exp(-5.614973f * (t - 0.065f)) * (1.0f - t);
    default: return t;
    }
}

CSoundChannel::CSoundChannel(common::CInterfacePtr<ISoundBuffer> buffer, ITimer* timer, uint8_t kind,
                             std::shared_ptr<CThreadStepper> stepper)
    : m_buffer(std::move(buffer)), m_timer(timer), m_kind(kind), m_fade(std::move(stepper)) {
    if (!m_cancel.Create()) {
        common::TraceOutput(common::Cp932("CSoundChannel::\nフェードイベントの生成に失敗しました\n"));
        return;
    }
    m_cancel.Reset();
    m_group = DefaultGroup(kind);
}

CSoundChannel::~CSoundChannel() {
    // The fade goes first because its steps still use the buffer and the cancel event released
    // below.
    StopFade();
    m_buffer->Stop();
    m_buffer->Unload();
    m_fade.Close();
    m_cancel.Close();
    m_name.clear();
}

bool CSoundChannel::LoadData(const void* data, uint32_t size, const std::string& filterName) {
    StopFade();
    m_buffer->Stop();
    m_buffer->Unload();
    m_name.clear();
    m_loadFailure.clear();
    common::CInterfacePtr<IWaveFormat> format(new CWaveFormat);
    common::CInterfacePtr<ISoundData> sound = CreateSoundDataFromMemory(data, size, format.Get());
    if (!sound.IsValid()) {
        m_loadFailure = DescribeUnloadableSound(data, size);
        return false;
    }
    const bool ogg = DetectSoundDataType(data, size) == kSoundDataOgg;
    // The filter set may turn the format stereo in place, so SetData below must get this same
    // format object.
    sound = WrapWithFilter(std::move(sound), format.Get(), filterName);
    if (!sound.IsValid()) return false;
    if (!m_buffer->SetData(sound.Get(), format.Get())) {
        if (!IsPlayableFormat(format.Get()) && ogg)
            // An Ogg has no format tag, and its samples are decoded to 16 bits whatever it holds.
            m_loadFailure = "Ogg Vorbis of " + std::to_string(format->GetChannels()) + " channels, " +
                            std::to_string(format->GetSamplesPerSec()) + " Hz";
        else if (!IsPlayableFormat(format.Get()))
            m_loadFailure = "WAV of " + DescribeWaveFormat(format.Get());
        else if (sound->GetSize() == 0)
            m_loadFailure = "no samples";
        else
            m_loadFailure = "the sound buffer could not take it";
        return false;
    }
    // A load puts the group back to the kind's default, so a SetGroup made before it is lost.
    m_group = DefaultGroup(m_kind);
    m_buffer->SetLoopCount(m_kind == kChannelWhole ? 1 : 0);
    return true;
}

bool CSoundChannel::LoadMemoryImage(const std::string& name, IMemory* image, const std::string& filterName) {
    // A negative size is refused before the cast, which would turn -1 into 4294967295; the sound
    // already loaded stays, since LoadData has not run.
    if (!image || image->GetSize() < 0) return false;
    if (!LoadData(image->GetData(), static_cast<uint32_t>(image->GetSize()), filterName)) return false;
    m_name = name;
    return true;
}

bool CSoundChannel::StartFade(float target, int32_t durationMs, bool stopAtEnd, int32_t type) {
    if (m_fade.IsAlive()) StopFade();
    m_target = target >= 1.0f ? 1.0f : (target > 0.0f ? target : 0.0f);
    m_duration = durationMs;
    m_stopAtEnd = stopAtEnd;
    if (type < 0) {
        type = 0;
    } else if (type >= 8) {
        common::TraceOutput(common::FormatString(common::Cp932("不正なフェードタイプ(%d)です"), type));
        type = 0;
    }
    m_curve = type;
    if (durationMs > 0) {
        m_cancel.Reset();
        return StartFadeThread();
    }
    m_buffer->SetVolume(m_target);
    if (stopAtEnd) m_buffer->Stop();
    return true;
}

bool CSoundChannel::StartFadeThread() {
    // StartFade stops only a living fade, so the handle of one that ran out by itself is closed
    // here.
    m_fade.Close();
    return m_fade.Start(this);
}

bool CSoundChannel::StopFade() {
    if (m_fade.IsAlive()) {
        m_cancel.Set();
        m_fade.Wait(5000);
        m_cancel.Reset();
    }
    if (m_fade.HasHandle()) m_fade.Close();
    return true;
}

bool CSoundChannel::IsFading() { return m_fade.IsAlive(); }

bool CSoundChannel::StopAndUnload() {
    StopFade();
    m_buffer->Stop();
    return m_buffer->Unload();
}

bool CSoundChannel::Begin() {
    m_start = m_buffer->GetVolume();
    m_delta = m_target - m_start;
    // Starting from the buffer's present volume lets a new fade go on from where a cancelled one
    // stopped. From 0.8 to a target of 0.2 the delta is -0.6, and a linear fade stands at 0.5
    // halfway.
    m_t0 = m_timer ? m_timer->GetTime() : 0;
    return true;
}

bool CSoundChannel::Step(uint32_t waitMs, bool* woken) {
    *woken = false;
    // Alone, the thread rests about a millisecond between steps instead of holding a core; the
    // volume still follows the curve by the timer.
    const bool cancelled = m_cancel.IsValid() && m_cancel.Wait(waitMs);
    if (!m_cancel.IsValid() && waitMs > 0) thread::Sleep(waitMs);
    return FadeStep(cancelled);
}

bool CSoundChannel::FadeStep(bool cancelled) {
    if (cancelled) return false;
    // Without a timer the elapsed time equals the whole duration, so the first step sets the
    // target and ends the fade.
    const int32_t now = m_timer ? m_timer->GetTime() : m_t0 + m_duration;
    const int32_t elapsed = now - m_t0;
    if (elapsed < m_duration) {
        const float f = FadeCurve(m_curve, static_cast<float>(elapsed) / static_cast<float>(m_duration));
        m_buffer->SetVolume(m_start + f * m_delta);
        return true;
    }
    // The target is set directly, so the last volume is exact whatever the curve or the step times
    // gave.
    m_buffer->SetVolume(m_target);
    return false;
}

void CSoundChannel::End() {
    if (m_stopAtEnd) m_buffer->Stop();
}

}  // namespace fenno
