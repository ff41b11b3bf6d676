/*
 * Changes sample levels in place: a fixed factor, a hard bound, or a gain that drops on peaks and
 * then recovers. The limiter goes through each frame in a fixed order: recover the gain, test the
 * scaled sample, and on an overshoot replace both the gain and its recovery factor. None of these
 * filters keeps state between blocks.
 */
#include "sound/filters/dynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenno {

// In single precision the 32-bit result rounds to 2^31, and 1 bit gives 0.
float FullScale(int32_t bitsPerSample) { return std::ldexp(1.0f, std::clamp(bitsPerSample, 1, 32) - 1) - 1.0f; }

void CGainProcess::ProcessMono(std::vector<float>& samples, int32_t) {
    for (float& sample : samples) sample *= m_ratio;
}

void CClipProcess::ProcessMono(std::vector<float>& samples, int32_t) {
    const float t = m_threshold;
    for (float& sample : samples) {
        if (sample > t)
            sample = t;
        else if (sample < -t)
            sample = -t;
    }
}

float CLimitProcess::Recovery(float gain) const {
    // With no return time the gain is back to 1 at the next sample.
    if (m_returnFrames <= 0) return std::numeric_limits<float>::infinity();
    // For gain 0.25 and 2 return frames p is 0.5, so the factor is 2 and the gain goes 0.25, 0.5,
    // 1.
    const float p = std::pow(gain, 1.0f / static_cast<float>(m_returnFrames));
    return p > 0.0f ? 1.0f / p : std::numeric_limits<float>::infinity();
}

namespace {

// G = min(G × R, 1); a gain of 0 meeting an endless recovery is back at 1 too.
float Recover(float gain, float recovery) {
    // 0 times infinity is NaN, which fails the comparison below and so yields 1.
    gain *= recovery;
    return gain < 1.0f ? gain : 1.0f;
}

}  // namespace

void CLimitProcess::ProcessMono(std::vector<float>& samples, int32_t) {
    // A threshold below 0 would divide by silent samples; it limits everything to silence instead.
    const float t = m_threshold < 0.0f ? 0.0f : m_threshold;
    float gain = 1.0f;
    float recovery = 1.0f;
    for (float& sample : samples) {
        const float x = sample;
        gain = Recover(gain, recovery);
        if (x * gain > t) {
            // x cannot be 0 here, because its scaled value is above t, which is at least 0. With t
            // = 100 and x = 200 the gain becomes 0.5.
            gain = t / x;
            recovery = Recovery(gain);
        } else if (x * gain < -t) {
            gain = -t / x;
            recovery = Recovery(gain);
        }
        sample = x * gain;
    }
}

void CLimitProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t) {
    const float t = m_threshold < 0.0f ? 0.0f : m_threshold;
    float gain = 1.0f;
    float recovery = 1.0f;
    const size_t frames = std::min(left.size(), right.size());
    for (size_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        gain = Recover(gain, recovery);
        const float ls = l * gain;
        const float rs = r * gain;
        const bool leftDecides = std::fabs(ls) > std::fabs(rs);
        const float decidingScaled = leftDecides ? ls : rs;
        const float deciding = leftDecides ? l : r;
        if (decidingScaled > t || decidingScaled < -t) {
            // The sign of t follows the deciding sample, so the gain stays positive. With t = 100,
            // left 50 and right −200 give gain 0.5 and outputs 25 and −100. Both sides are scaled
            // again because ls and rs used the old gain.
            gain = (decidingScaled > t ? t : -t) / deciding;
            recovery = Recovery(gain);
            left[i] = l * gain;
            right[i] = r * gain;
        } else {
            left[i] = ls;
            right[i] = rs;
        }
    }
}

}  // namespace fenno
