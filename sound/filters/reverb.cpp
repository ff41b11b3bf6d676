/*
 * Blends reverb into a stereo block. Both sides are first lengthened for the tail, then the filter
 * chains run on scratch copies, and the results are mixed over the still untouched input. Where
 * there are two chains, both get the same input and neither feeds the other. The pre-delay shifts
 * the wet sound in the mix and adds to the tail length; both places treat a negative value as
 * zero.
 */
#include "sound/filters/reverb.h"

#include <algorithm>
#include <utility>

namespace fenno {
namespace {

// dry[i]·(1 − ratio), plus the wet sum `delay` frames back once that lies inside the block.
void ReverbMix(std::vector<float>& dry, const std::vector<float>& wet1, const std::vector<float>* wet2, float ratio,
               int32_t preDelay) {
    // Capped so that a pre-delay longer than the block just scales the whole block. With ratio
    // 0.25 and preDelay 100, frames 0 to 99 are multiplied by 0.75, and frame 100 becomes 0.75 of
    // itself plus 0.25 of wet frame 0.
    const size_t d = std::min(dry.size(), static_cast<size_t>(std::max(preDelay, 0)));
    const float keep = 1.0f - ratio;
    for (size_t i = 0; i < d; ++i) dry[i] *= keep;
    for (size_t i = d; i < dry.size(); ++i) {
        float wet = SampleAt(wet1, i - d);
        if (wet2) wet += SampleAt(*wet2, i - d);
        dry[i] = dry[i] * keep + wet * ratio;
    }
}

int32_t TailPlusPreDelay(int32_t tail, int32_t preDelay) {
    // Summed in 64 bits, because a tail near the int32_t limit would overflow before ClampTail
    // sees it.
    return ClampTail(static_cast<int64_t>(tail) + std::max(preDelay, 0));
}

}  // namespace

CReverbProcess::CReverbProcess(FilterChain earlyReflection, FilterChain reverb, float ratio, int32_t preDelayFrames)
    : m_early(std::move(earlyReflection)), m_reverb(std::move(reverb)), m_ratio(ratio), m_preDelay(preDelayFrames) {}

int32_t CReverbProcess::GetTailLength(int32_t sourceFrames) {
    // The chains run side by side, so the longer tail counts, not the sum: 300 and 2000 with a
    // pre-delay of 100 hand 2100 to ClampTail.
    const int32_t tail = std::max(ChainTailLength(m_early, sourceFrames), ChainTailLength(m_reverb, sourceFrames));
    return TailPlusPreDelay(tail, m_preDelay);
}

void CReverbProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) {
    ExtendByTail(*this, left, requestedFrames);
    ExtendByTail(*this, right, requestedFrames);
    CScratch<float> earlyLeft, earlyRight, reverbLeft, reverbRight;
    CopyWithRoom(*earlyLeft, left, requestedFrames);
    CopyWithRoom(*earlyRight, right, requestedFrames);
    RunChainStereo(m_early, *earlyLeft, *earlyRight, requestedFrames);
    CopyWithRoom(*reverbLeft, left, requestedFrames);
    CopyWithRoom(*reverbRight, right, requestedFrames);
    RunChainStereo(m_reverb, *reverbLeft, *reverbRight, requestedFrames);
    // Mixing comes last because it overwrites the input that the chains' copies are taken from.
    ReverbMix(left, *earlyLeft, &*reverbLeft, m_ratio, m_preDelay);
    ReverbMix(right, *earlyRight, &*reverbRight, m_ratio, m_preDelay);
}

CReverbNoERProcess::CReverbNoERProcess(FilterChain reverb, float ratio, int32_t preDelayFrames)
    : m_reverb(std::move(reverb)), m_ratio(ratio), m_preDelay(preDelayFrames) {}

int32_t CReverbNoERProcess::GetTailLength(int32_t sourceFrames) {
    return TailPlusPreDelay(ChainTailLength(m_reverb, sourceFrames), m_preDelay);
}

void CReverbNoERProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) {
    ExtendByTail(*this, left, requestedFrames);
    ExtendByTail(*this, right, requestedFrames);
    CScratch<float> reverbLeft, reverbRight;
    CopyWithRoom(*reverbLeft, left, requestedFrames);
    CopyWithRoom(*reverbRight, right, requestedFrames);
    RunChainStereo(m_reverb, *reverbLeft, *reverbRight, requestedFrames);
    ReverbMix(left, *reverbLeft, nullptr, m_ratio, m_preDelay);
    ReverbMix(right, *reverbRight, nullptr, m_ratio, m_preDelay);
}

}  // namespace fenno
