/*
 * Turns frequency and width parameters into five normalised coefficients and runs the matching
 * second-order recursion over blocks of samples in place. Each constructor does the trigonometry
 * once and hands the result to SetCoefficients, which decides whether the filter becomes active.
 * Run carries the last two inputs and outputs from block to block, so consecutive blocks join up.
 * Mono shares the left side's memory.
 */
#include "sound/filters/biquad.h"

#include <cmath>

namespace fenno {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfLn2 = 0.3465736f;

struct SAngle {
    float w0, s, c;
};

SAngle Angle(float freq, int32_t sampleRate) {
    const float w0 = freq * kTwoPi / static_cast<float>(sampleRate);
    return {w0, std::sin(w0), std::cos(w0)};
}

// Bandwidth in octaves as the cookbook's alpha.
float BandAlpha(const SAngle& a, float bandwidth) { return a.s * std::sinh(bandwidth * kHalfLn2 * a.w0 / a.s); }

// Low- and high-pass share their poles; the zeros sit at Nyquist (low) or at DC (high).
SBiquadCoefficients PassCoefficients(float freq, float q, int32_t sampleRate, bool high) {
    const SAngle a = Angle(freq, sampleRate);
    const float alpha = a.s / (2.0f * q);
    // k is 1/a0, folded into the coefficients so that Run needs no division. With freq at a
    // quarter of the rate and q 0.5, alpha is 1 and k 0.5: the low-pass gets b = 0.25, 0.5, 0.25
    // and a1, a2 about 0, a gain of 1 at DC.
    const float k = 1.0f / (1.0f + alpha);
    SBiquadCoefficients c;
    c.a1 = -2.0f * a.c * k;
    c.a2 = (1.0f - alpha) * k;
    if (high) {
        c.b1 = -(1.0f + a.c) * k;
        c.b0 = c.b2 = (1.0f + a.c) * 0.5f * k;
    } else {
        c.b1 = (1.0f - a.c) * k;
        c.b0 = c.b2 = (1.0f - a.c) * 0.5f * k;
    }
    return c;
}

}  // namespace

void CBiquadFilterProcess::SetCoefficients(const SBiquadCoefficients& c) {
    // A sample rate of 0 shows up here as NaN. Once let into Run, it would stay in the feedback
    // memory.
    if (!std::isfinite(c.a1) || !std::isfinite(c.a2) || !std::isfinite(c.b0) || !std::isfinite(c.b1) ||
        !std::isfinite(c.b2))
        return;
    m_c = c;
    m_active = true;
}

void CBiquadFilterProcess::Run(std::vector<float>& samples, SMemory& m) const {
    if (!m_active) return;
    for (float& sample : samples) {
        const float x = sample;
        const float y = m_c.b0 * x + m_c.b1 * m.x1 + m_c.b2 * m.x2 - m_c.a1 * m.y1 - m_c.a2 * m.y2;
        // The older values move first; storing x1 before x2 would lose a frame of history.
        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        m.y1 = y;
        sample = y;
    }
}

void CBiquadFilterProcess::ProcessMono(std::vector<float>& samples, int32_t) { Run(samples, m_left); }

void CBiquadFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t) {
    Run(left, m_left);
    Run(right, m_right);
}

CLowPassFilterProcess::CLowPassFilterProcess(float freq, float q, int32_t sampleRate) {
    if (q > 0.0f) SetCoefficients(PassCoefficients(freq, q, sampleRate, false));
}

CHighPassFilterProcess::CHighPassFilterProcess(float freq, float q, int32_t sampleRate) {
    if (q > 0.0f) SetCoefficients(PassCoefficients(freq, q, sampleRate, true));
}

CBandPassFilterProcess::CBandPassFilterProcess(float freq, float bandwidth, int32_t sampleRate) {
    // Written as a negation so that NaN is refused too.
    if (!(bandwidth > 0.0f)) return;
    const SAngle a = Angle(freq, sampleRate);
    const float alpha = BandAlpha(a, bandwidth);
    const float k = 1.0f / (1.0f + alpha);
    SBiquadCoefficients c;
    c.a1 = -2.0f * a.c * k;
    c.a2 = (1.0f - alpha) * k;
    c.b0 = alpha * k;
    c.b1 = 0.0f;
    c.b2 = -alpha * k;
    SetCoefficients(c);
}

CEqualizerProcess::CEqualizerProcess(float freq, float bandwidth, float ratio, int32_t sampleRate) {
    if (!(bandwidth > 0.0f)) return;
    const SAngle a = Angle(freq, sampleRate);
    // The root multiplies alpha in b and divides it in a, so the centre gain is its square: for
    // ratio 4, 2·alpha over alpha/2 gives 4. A negative ratio gives NaN and leaves the filter
    // inactive.
    const float gain = std::sqrt(ratio);
    const float alpha = BandAlpha(a, bandwidth);
    const float k = 1.0f / (1.0f + alpha / gain);
    SBiquadCoefficients c;
    c.a1 = c.b1 = -2.0f * a.c * k;
    c.a2 = (1.0f - alpha / gain) * k;
    c.b0 = (1.0f + alpha * gain) * k;
    c.b2 = (1.0f - alpha * gain) * k;
    SetCoefficients(c);
}

}  // namespace fenno
