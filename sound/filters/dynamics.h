// Level filters: gain, clip and limit. Clip and limit thresholds are a ratio of the format's
// full scale, 2^(bits − 1) − 1 (127 for 8-bit, 32767 for 16-bit).
#pragma once

#include <cstdint>
#include <vector>

#include "sound/data/filterprocess.h"

namespace fenno {

float FullScale(int32_t bitsPerSample);

class CGainProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    explicit CGainProcess(float ratio) : m_ratio(ratio) {}
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;

private:
    float m_ratio;
};

// Samples bounded by ±T.
class CClipProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CClipProcess(float ratio, int32_t bitsPerSample) : m_threshold(FullScale(bitsPerSample) * ratio) {}
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    float GetThreshold() const { return m_threshold; }

private:
    float m_threshold;
};

// A peak past ±T sets the gain that brings it to T; the gain then returns geometrically to 1
// over N frames. Each block starts at gain 1. Stereo uses one gain for both sides, decided by
// the louder one.
class CLimitProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CLimitProcess(float ratio, int32_t returnFrames, int32_t bitsPerSample)
        : m_threshold(FullScale(bitsPerSample) * ratio), m_returnFrames(returnFrames) {}
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;

private:
    // The factor per frame that takes `gain` back to 1 over N frames.
    float Recovery(float gain) const;

    float m_threshold;
    int32_t m_returnFrames;
};

}  // namespace fenno
