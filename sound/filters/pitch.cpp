/*
 * Shifts pitch and changes duration by reading a copy of the block at other positions or rates and
 * writing the result back over it. The pitch shifter and the time stretch lay faded windows over a
 * cleared block through COverlapWindow::Add; the speed change picks single samples. The two mixing
 * effects run filter chains on copies and blend them with the dry input. The source copy has to be
 * taken before the block is cleared, extended or written.
 */
#include "sound/filters/pitch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/common/formatconstants.h"

namespace fenno {

float LimitRatio(float ratio) {
    // The test comes first because NaN would pass through clamp unchanged.
    if (!(ratio > 0.0f)) return 1.0f;
    return std::clamp(ratio, formatconst::kSoundFilterMinRatio, formatconst::kSoundFilterMaxRatio);
}

namespace {

// Frames a block of n grows by when stretched by `factor`: none below 1.
int32_t StretchTail(int32_t frames, float factor) {
    if (factor < 1.0f) return 0;
    // For 1000 frames and factor 1.5 this is 1500, a tail of 500.
    const int64_t stretched = static_cast<int64_t>(static_cast<float>(frames) * factor);
    return ClampTail(stretched - frames);
}

}  // namespace

// ---- overlap-add window

COverlapWindow::COverlapWindow(int32_t width, int32_t fade)
    : m_width(std::clamp(width, 1, formatconst::kSoundFilterMaxWindowFrames)),
      m_fade(std::clamp(fade, 0, m_width / 2)),
      m_weights(static_cast<size_t>(m_width), 1.0f) {
    // Fade is at most half the width, so the two ramps do not overlap and the step is at least 1,
    // which the callers divide by. With fade 0 both loops are skipped and f is not used as a
    // divisor.
    const float f = static_cast<float>(m_fade);
    for (int32_t i = 0; i < m_fade; ++i) {
        const float t = 2.0f * static_cast<float>(i) / f - 1.0f;
        // This equals sqrt(i / fade), and the closing ramp is sqrt(1 − i / fade), so the squares
        // of two overlapping weights add up to 1. For fade 4 the ramp is 0, 0.5, 0.707, 0.866.
        m_weights[i] = std::sqrt((t + 1.0f) * 0.5f);
    }
    for (int32_t i = m_width - m_fade; i < m_width; ++i) {
        const float t = 2.0f * static_cast<float>(i - (m_width - m_fade)) / f - 1.0f;
        m_weights[i] = std::sqrt((1.0f - t) * 0.5f);
    }
}

void COverlapWindow::Add(const std::vector<float>& source, std::vector<float>& destination, int64_t a, int64_t b,
                         float q) const {
    const int64_t sourceSize = static_cast<int64_t>(source.size());
    const int64_t destinationSize = static_cast<int64_t>(destination.size());
    for (int32_t i = 0; i < m_width; ++i) {
        // The offset is cut to a whole frame: q = 1.5 reads offsets 0, 1, 3, 4.
        const int64_t s = a + static_cast<int64_t>(static_cast<float>(i) * q);
        const int64_t d = b + i;
        // Callers start windows before frame 0 and let them run past the end; those frames are
        // skipped, not clamped.
        if (s < 0 || d < 0 || s >= sourceSize || d >= destinationSize) continue;
        // Adds to what is there, so the destination must be cleared before the first window.
        destination[d] += source[s] * m_weights[i];
    }
}

// ---- pitch shift

CPitchShiftProcess::CPitchShiftProcess(float stretch, int32_t windowWidth, int32_t fadeWidth)
    : m_stretch(LimitRatio(stretch)), m_window(windowWidth, fadeWidth) {}

void CPitchShiftProcess::ProcessMono(std::vector<float>& samples, int32_t) {
    if (m_stretch == 1.0f) return;
    CScratch<float> source;
    source->assign(samples.begin(), samples.end());
    const int64_t n = static_cast<int64_t>(samples.size());
    std::fill(samples.begin(), samples.end(), 0.0f);
    const int64_t step = m_window.GetStep();
    // The <= takes in the last partial window. With 10 frames, width 4 and fade 1 the step is 3
    // and windows start at −1, 2, 5 and 8.
    for (int64_t k = 0; k <= n / step; ++k) {
        // Starting one fade early puts the first ramp before the block, so frame 0 has full
        // weight. Each later window starts where the previous one begins to fade out.
        const int64_t at = k * step - m_window.GetFade();
        m_window.Add(*source, samples, at, at, m_stretch);
    }
}

// ---- pitch

CPitchProcess::CPitchProcess(FilterChain pitchShift, FilterChain clip, float ratio, float clipRatio)
    : m_shift(std::move(pitchShift)), m_clip(std::move(clip)), m_ratio(ratio), m_clipRatio(clipRatio) {}

int32_t CPitchProcess::GetTailLength(int32_t sourceFrames) {
    return std::max(ChainTailLength(m_shift, sourceFrames), ChainTailLength(m_clip, sourceFrames));
}

void CPitchProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    CScratch<float> shifted;
    CopyWithRoom(*shifted, samples, requestedFrames);
    RunChainMono(m_shift, *shifted, requestedFrames);
    // The clip chain acts on the shifted copy before mixing; the dry signal is not clipped.
    if (m_clipRatio != 1.0f) RunChainMono(m_clip, *shifted, requestedFrames);
    const size_t n = std::min(shifted->size(), samples.size());
    const float* wet = shifted->data();
    for (size_t i = 0; i < n; ++i) samples[i] = wet[i] * m_ratio + (1.0f - m_ratio) * samples[i];
}

// ---- pitch dual

CPitchDualProcess::CPitchDualProcess(FilterChain pitch1, FilterChain pitch2, float ratio, float ratio1, float ratio2)
    : m_pitch1(std::move(pitch1)), m_pitch2(std::move(pitch2)), m_ratio(ratio), m_ratio1(ratio1), m_ratio2(ratio2) {}

int32_t CPitchDualProcess::GetTailLength(int32_t sourceFrames) {
    return std::max(ChainTailLength(m_pitch1, sourceFrames), ChainTailLength(m_pitch2, sourceFrames));
}

void CPitchDualProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    CScratch<float> first, second;
    CopyWithRoom(*first, samples, requestedFrames);
    // Both copies are taken before the mix overwrites samples.
    CopyWithRoom(*second, samples, requestedFrames);
    RunChainMono(m_pitch1, *first, requestedFrames);
    RunChainMono(m_pitch2, *second, requestedFrames);
    const size_t n = std::min(first->size(), samples.size());
    // The bound covers the first copy and the block but not the second copy, which is read through
    // SampleAt. The three weights are independent and are not scaled to add up to 1.
    for (size_t i = 0; i < n; ++i)
        samples[i] = (*first)[i] * m_ratio1 + m_ratio * samples[i] + SampleAt(*second, i) * m_ratio2;
}

// ---- speed

int32_t CSpeedProcess::GetTailLength(int32_t sourceFrames) { return StretchTail(sourceFrames, m_factor); }

void CSpeedProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    if (m_factor == 1.0f) return;
    CScratch<float> source;
    source->assign(samples.begin(), samples.end());
    // Counted before the extension, so that added frames are not taken for input.
    const int64_t n = static_cast<int64_t>(source->size());
    ExtendByTail(*this, samples, requestedFrames);
    // At speed 2 the factor is 0.5: 10 frames become 5, and output i reads input 2i.
    const int64_t stretched = static_cast<int64_t>(static_cast<float>(n) * m_factor);
    const int64_t end = std::min<int64_t>(stretched, static_cast<int64_t>(samples.size()));
    for (int64_t i = 0; i < end; ++i)
        samples[i] = SampleAt(*source, static_cast<size_t>(static_cast<float>(i) / m_factor));
    // When the sound gets shorter, the old samples after its end are still in the block and must
    // be cleared.
    for (size_t i = static_cast<size_t>(std::max<int64_t>(end, 0)); i < samples.size(); ++i) samples[i] = 0.0f;
}

// ---- time stretch

CTimeStretchProcess::CTimeStretchProcess(float ratio, int32_t windowWidth, int32_t fadeWidth)
    : m_ratio(LimitRatio(ratio)), m_window(windowWidth, fadeWidth) {}

int32_t CTimeStretchProcess::GetTailLength(int32_t sourceFrames) { return StretchTail(sourceFrames, m_ratio); }

void CTimeStretchProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    if (m_ratio == 1.0f) return;
    CScratch<float> source;
    source->assign(samples.begin(), samples.end());
    std::fill(samples.begin(), samples.end(), 0.0f);
    ExtendByTail(*this, samples, requestedFrames);
    // Taken after the extension, so the windows cover the lengthened block.
    const int64_t length = static_cast<int64_t>(samples.size());
    const int64_t step = m_window.GetStep();
    const float readRate = 1.0f / m_ratio;
    for (int64_t k = 0; k <= length / step; ++k) {
        const int64_t b = k * step - m_window.GetFade();
        // Maps the output position back to the input. With ratio 2, width 4 and fade 1, windows
        // laid at −1, 2, 5 and 8 read from 0, 1, 2 and 4; the cast cuts towards 0.
        const int64_t a = static_cast<int64_t>(static_cast<float>(b) * readRate);
        // Rate 1 inside the window keeps the pitch; the duration changes through the spacing of a
        // and b.
        m_window.Add(*source, samples, a, b, 1.0f);
    }
}

}  // namespace fenno
