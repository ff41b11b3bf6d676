// Reverbs: the dry signal mixed with nested filter chains (typically combs and all-passes from
// the definition data) delayed by a pre-delay inside the block.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/data/filterprocess.h"

namespace fenno {

// Early reflections and reverb chains both run on copies of the input; for i ≥ d = min(length,
// P): out[i] = in[i]·(1 − ratio) + (early[i − d] + reverb[i − d])·ratio, and the first d frames
// keep only the dry part. The wet tail of one block is not carried into the next.
class CReverbProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CReverbProcess(FilterChain earlyReflection, FilterChain reverb, float ratio, int32_t preDelayFrames);
    void ProcessMono(std::vector<float>&, int32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;
    bool NeedsStereo() override { return true; }

private:
    FilterChain m_early;
    FilterChain m_reverb;
    float m_ratio;
    int32_t m_preDelay;
};

// The same with the reverb chain alone.
class CReverbNoERProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CReverbNoERProcess(FilterChain reverb, float ratio, int32_t preDelayFrames);
    void ProcessMono(std::vector<float>&, int32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;
    bool NeedsStereo() override { return true; }

private:
    FilterChain m_reverb;
    float m_ratio;
    int32_t m_preDelay;
};

}  // namespace fenno
