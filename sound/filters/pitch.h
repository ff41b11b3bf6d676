// Filters that move samples in time: the windowed pitch shifter, the two pitch effects that mix
// shifted copies with the dry signal, the resampling speed change and the windowed time stretch.
// Speed and stretch work on one block at a time: only a whole sound read in one block gives a
// continuous result; each block of a stream stands alone.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/data/filterprocess.h"

namespace fenno {

// A speed or stretch ratio as the filters use it: 1 (no change) when it is 0, negative or not a
// number, else cut to the formatconst range.
float LimitRatio(float ratio);

// Windows of W frames (1 … the formatconst cap) with equal-power fades of F frames (0 … W/2) at
// both ends.
class COverlapWindow {
public:
    COverlapWindow(int32_t width, int32_t fade);
    int32_t GetWidth() const { return m_width; }
    int32_t GetFade() const { return m_fade; }
    int32_t GetStep() const { return m_width - m_fade; }
    // destination[b + i] += source[a + ⌊i·q⌋] × weight(i) for i < W, where both indices are in range.
    void Add(const std::vector<float>& source, std::vector<float>& destination, int64_t a, int64_t b, float q) const;

private:
    int32_t m_width;
    int32_t m_fade;
    std::vector<float> m_weights;
};

// Each window replays W frames of its own span at rate s: the pitch moves by s, the length stays.
class CPitchShiftProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CPitchShiftProcess(float stretch, int32_t windowWidth, int32_t fadeWidth);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;

private:
    float m_stretch;
    COverlapWindow m_window;
};

// The shift chain (and, unless the clip ratio is 1, the clip chain) on a copy; then
// out[i] = copy[i]·ratio + (1 − ratio)·in[i].
class CPitchProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CPitchProcess(FilterChain pitchShift, FilterChain clip, float ratio, float clipRatio);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;

private:
    FilterChain m_shift;
    FilterChain m_clip;
    float m_ratio;
    float m_clipRatio;
};

// out[i] = copy1[i]·ratio1 + ratio·in[i] + copy2[i]·ratio2, each copy through its own chain.
class CPitchDualProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CPitchDualProcess(FilterChain pitch1, FilterChain pitch2, float ratio, float ratio1, float ratio2);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;

private:
    FilterChain m_pitch1;
    FilterChain m_pitch2;
    float m_ratio, m_ratio1, m_ratio2;
};

// Resampling by the factor f = 1 / speed: out[i] = in[⌊i / f⌋] for i < n·f, silence after.
class CSpeedProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    explicit CSpeedProcess(float speed) : m_factor(1.0f / LimitRatio(speed)) {}
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;
    float GetFactor() const { return m_factor; }

private:
    float m_factor;
};

// Windows read at their own pitch and laid r times further apart than they are read.
class CTimeStretchProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CTimeStretchProcess(float ratio, int32_t windowWidth, int32_t fadeWidth);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;

private:
    float m_ratio;
    COverlapWindow m_window;
};

}  // namespace fenno
