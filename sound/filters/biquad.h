// The biquad family (low-pass, high-pass, band-pass, peaking equaliser): the usual
// audio-EQ-cookbook forms, coefficients already divided by a0, single-precision throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/data/filterprocess.h"

namespace fenno {

struct SBiquadCoefficients {
    float a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
};

class CBiquadFilterProcess : public common::SuicideRefCounter<IFilterProcess> {
public:
    void ProcessMono(std::vector<float>& samples, int32_t requestedFrames) override;
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) override;

    const SBiquadCoefficients& GetCoefficients() const { return m_c; }
    // False when the parameters gave no usable coefficients (Q or bandwidth not above 0, or a
    // value that is not finite): the filter then passes the signal unchanged.
    bool IsActive() const { return m_active; }

protected:
    // Keeps the coefficients when all five are finite; otherwise the filter stays a pass-through.
    void SetCoefficients(const SBiquadCoefficients& c);

private:
    struct SMemory {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    void Run(std::vector<float>& samples, SMemory& m) const;

    SBiquadCoefficients m_c;
    bool m_active = false;
    SMemory m_left;
    SMemory m_right;
};

// f and Q; sampleRate is the format's.
class CLowPassFilterProcess final : public CBiquadFilterProcess {
public:
    CLowPassFilterProcess(float freq, float q, int32_t sampleRate);
};

class CHighPassFilterProcess final : public CBiquadFilterProcess {
public:
    CHighPassFilterProcess(float freq, float q, int32_t sampleRate);
};

// Bandwidth in octaves.
class CBandPassFilterProcess final : public CBiquadFilterProcess {
public:
    CBandPassFilterProcess(float freq, float bandwidth, int32_t sampleRate);
};

// Peaking equaliser: bandwidth in octaves, ratio the linear gain at the centre.
class CEqualizerProcess final : public CBiquadFilterProcess {
public:
    CEqualizerProcess(float freq, float bandwidth, float ratio, int32_t sampleRate);
};

}  // namespace fenno
