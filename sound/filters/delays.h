// Filters built on delay lines: the all-pass, the feedback comb, the parallel multi-comb and the
// multi-tap delay. Delays are in frames and already cut to the set's limits by the factory.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/data/filterprocess.h"

namespace fenno {

// A ring of float samples: capacity the smallest power of two not below the requested length
// (at least 1), indexed by a free-running counter masked to the capacity.
class CDelayRing {
public:
    explicit CDelayRing(int32_t length);
    int32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_mask + 1; }
    float& At(uint32_t counter) { return m_data[counter & m_mask]; }
    uint32_t head = 0;

private:
    int32_t m_length;
    uint32_t m_mask;
    std::vector<float> m_data;
};

// The smallest power of two not below n (1 for n below 1).
uint32_t RingCapacity(int32_t n);

// Round trips of `delay` frames until a level multiplied by `g` each trip has fallen by 40 dB:
// g at or below 0 gives one trip, g at or above 1 (or not a number) none.
int32_t LevelTail(float g, int32_t delay);

// y = I[head] - a·x + a·O[head] over rings of the delay's length, so the signal is delayed by
// the ring's capacity; a delay of 0 frames is given one.
class CAllPassFilterProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CAllPassFilterProcess(int32_t delayFrames, float a);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;

private:
    void Run(std::vector<float>& samples, CDelayRing& in, CDelayRing& out) const;

    int32_t m_delay;
    float m_a;
    CDelayRing m_inLeft, m_outLeft, m_inRight, m_outRight;
};

// y[n] = inputRatio·x[n] + feedbackRatio·y[n − D], the last D outputs carried between blocks;
// the vector is first padded to the requested frames.
class CCombFilterProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CCombFilterProcess(int32_t delayFrames, float inputRatio, float feedbackRatio);
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;

private:
    void Run(std::vector<float>& samples, int32_t requestedFrames, std::vector<float>& history) const;

    int32_t m_delay;
    float m_inputRatio;
    float m_feedbackRatio;
    std::vector<float> m_historyLeft;
    std::vector<float> m_historyRight;
};

// The sum of one comb per tap applied to the same input, taps per side; mono is left alone.
class CMultiCombFilterProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CMultiCombFilterProcess(const std::vector<int32_t>& tapsLeft, const std::vector<int32_t>& tapsRight,
                            float inputRatio, float feedbackRatio);
    void ProcessMono(std::vector<float>&, int32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;
    bool NeedsStereo() override { return true; }

private:
    using Combs = std::vector<common::CInterfacePtr<CCombFilterProcess>>;
    static void Run(Combs& combs, std::vector<float>& samples, int32_t requestedFrames);

    Combs m_left;
    Combs m_right;
};

// y = x·inputRatio + Σ ring[counter + t]·delaySignalRatio over the taps (tap 0 is the current
// sample); each side's ring is as long as its last tap + 1. Mono is left alone.
class CMultiTapDelayProcess final : public common::SuicideRefCounter<IFilterProcess> {
public:
    CMultiTapDelayProcess(const std::vector<int32_t>& tapsLeft, const std::vector<int32_t>& tapsRight, float inputRatio,
                          float delaySignalRatio);
    void ProcessMono(std::vector<float>&, int32_t) override {}
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;
    int32_t GetTailLength(int32_t sourceFrames) override;
    bool NeedsStereo() override { return true; }

private:
    void Run(std::vector<float>& samples, const std::vector<int32_t>& taps, CDelayRing& ring) const;

    std::vector<int32_t> m_tapsLeft;
    std::vector<int32_t> m_tapsRight;
    float m_inputRatio;
    float m_delaySignalRatio;
    CDelayRing m_ringLeft;
    CDelayRing m_ringRight;
};

}  // namespace fenno
