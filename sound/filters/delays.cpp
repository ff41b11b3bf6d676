/*
 * Mixes samples with delayed copies of themselves and carries the history across blocks, so echoes
 * continue from one call to the next. The all-pass and the multi-tap delay use masked rings; the
 * comb reads its earlier outputs straight from the block and keeps a plain vector for what lies
 * before it. The multi-comb runs several combs over the same input and adds them up. GetTailLength
 * estimates how many frames the echoes go on for, through LevelTail where there is feedback. Left
 * and right have separate history, and where mono is processed it uses the left.
 */
#include "sound/filters/delays.h"

#include <algorithm>
#include <cmath>

namespace fenno {

uint32_t RingCapacity(int32_t n) {
    // The comparison is made in 64 bits: against an unsigned c, a negative n would turn into a
    // huge value and the loop would not end. For n = 5 the result is 8.
    uint32_t c = 1;
    while (static_cast<int64_t>(c) < n) c <<= 1;
    return c;
}

// The initialisers build on each other in declaration order. Length 5 gives capacity 8 and mask 7;
// the mask works as a modulo because the capacity is a power of two.
CDelayRing::CDelayRing(int32_t length)
    : m_length(std::max(length, 1)), m_mask(RingCapacity(m_length) - 1), m_data(m_mask + 1, 0.0f) {}

int32_t LevelTail(float g, int32_t delay) {
    if (g <= 0.0f) return delay;
    if (!(g < 1.0f)) return 0;
    // Level in hundredths of a decibel per trip; a trip that loses less than one keeps ringing
    // for ever by this count, and is given no tail.
    const int32_t level = static_cast<int32_t>(2000.0f * std::log10(g) - 0.5f);
    // Also keeps 0 out of the division below.
    if (level >= 0) return 0;
    // Adding level − 3999 before dividing rounds the trips up. For g = 0.5 level is −602, so −4601
    // / −602 gives 7 trips, and a delay of 100 frames gives 700. At level −1 there are 4000 trips,
    // hence the 64-bit product.
    return ClampTail(static_cast<int64_t>((level - 3999) / level) * delay);
}

// ---- all-pass

CAllPassFilterProcess::CAllPassFilterProcess(int32_t delayFrames, float a)
    : m_delay(std::max(delayFrames, 1)),
      m_a(a),
      m_inLeft(m_delay),
      m_outLeft(m_delay),
      m_inRight(m_delay),
      m_outRight(m_delay) {}

int32_t CAllPassFilterProcess::GetTailLength(int32_t) { return LevelTail(m_a, m_delay); }

void CAllPassFilterProcess::Run(std::vector<float>& samples, CDelayRing& in, CDelayRing& out) const {
    for (float& sample : samples) {
        const float x = sample;
        // Both slots are read before they are overwritten, so they hold the input and output from
        // one ring capacity ago. With a = 0.5 an impulse of 1 gives −0.5 at once, then 1 − 0.25 =
        // 0.75 one capacity later. The two heads must advance together.
        const float y = in.At(in.head) - m_a * x + m_a * out.At(out.head);
        in.At(in.head++) = x;
        out.At(out.head++) = y;
        sample = y;
    }
}

void CAllPassFilterProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    // Extending comes before Run so that added frames pass through the rings as well.
    ExtendByTail(*this, samples, requestedFrames);
    Run(samples, m_inLeft, m_outLeft);
}

void CAllPassFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                          int32_t requestedFrames) {
    ExtendByTail(*this, left, requestedFrames);
    ExtendByTail(*this, right, requestedFrames);
    Run(left, m_inLeft, m_outLeft);
    Run(right, m_inRight, m_outRight);
}

// ---- comb

CCombFilterProcess::CCombFilterProcess(int32_t delayFrames, float inputRatio, float feedbackRatio)
    : m_delay(std::max(delayFrames, 0)), m_inputRatio(inputRatio), m_feedbackRatio(feedbackRatio) {}

int32_t CCombFilterProcess::GetTailLength(int32_t) { return LevelTail(m_feedbackRatio, m_delay); }

void CCombFilterProcess::Run(std::vector<float>& samples, int32_t requestedFrames, std::vector<float>& history) const {
    // Grows the block but does not shorten it; the added zeros let the stored echoes ring on.
    if (requestedFrames > 0 && samples.size() < static_cast<size_t>(requestedFrames))
        samples.resize(static_cast<size_t>(requestedFrames), 0.0f);
    if (m_delay == 0) {
        // The output is its own feedback: both ratios apply to the same sample.
        const float scale = m_inputRatio + m_feedbackRatio;
        for (float& sample : samples) sample *= scale;
        return;
    }
    const int64_t delay = m_delay;
    const int64_t kept = static_cast<int64_t>(history.size());
    const int64_t n = static_cast<int64_t>(samples.size());
    for (int64_t i = 0; i < n; ++i) {
        // Samples before i have already been replaced by outputs, so samples[back] is feedback,
        // not input. A negative back counts from the end of history, where the newest output is:
        // with delay 4 and 4 kept, i = 1 gives back −3 and reads history[1]. Until enough output
        // has been kept, the echo counts as silence.
        const int64_t back = i - delay;
        float y = m_inputRatio * samples[i];
        if (back >= 0)
            y += m_feedbackRatio * samples[back];
        else if (kept + back >= 0)
            y += m_feedbackRatio * history[kept + back];
        samples[i] = y;
    }
    // Keep the last D outputs of everything so far.
    if (n >= delay) {
        history.assign(samples.end() - delay, samples.end());
    } else {
        // Short blocks build the history up piece by piece: with delay 5 and blocks of 2 it holds
        // 2, then 4, then 6 cut to the newest 5.
        history.insert(history.end(), samples.begin(), samples.end());
        if (static_cast<int64_t>(history.size()) > delay) history.erase(history.begin(), history.end() - delay);
    }
}

void CCombFilterProcess::ProcessMono(std::vector<float>& samples, int32_t requestedFrames) {
    Run(samples, requestedFrames, m_historyLeft);
}

void CCombFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right, int32_t requestedFrames) {
    Run(left, requestedFrames, m_historyLeft);
    Run(right, requestedFrames, m_historyRight);
}

// ---- multi-comb

CMultiCombFilterProcess::CMultiCombFilterProcess(const std::vector<int32_t>& tapsLeft,
                                                 const std::vector<int32_t>& tapsRight, float inputRatio,
                                                 float feedbackRatio) {
    // Each tap gets its own comb, since every comb needs its own output history.
    for (int32_t tap : tapsLeft) m_left.emplace_back(new CCombFilterProcess(tap, inputRatio, feedbackRatio));
    for (int32_t tap : tapsRight) m_right.emplace_back(new CCombFilterProcess(tap, inputRatio, feedbackRatio));
}

int32_t CMultiCombFilterProcess::GetTailLength(int32_t sourceFrames) {
    int32_t tail = 0;
    for (auto* combs : {&m_left, &m_right})
        for (auto& comb : *combs) tail = std::max(tail, comb->GetTailLength(sourceFrames));
    return tail;
}

void CMultiCombFilterProcess::Run(Combs& combs, std::vector<float>& samples, int32_t requestedFrames) {
    const size_t requested = static_cast<size_t>(std::max(requestedFrames, 0));
    if (combs.empty()) {
        // With no combs this side is silent rather than passed through.
        samples.assign(requested, 0.0f);
        return;
    }
    // Every comb but the last runs on a copy of the input, summed up; the last runs in place.
    CScratch<float> sum, copy;
    sum->assign(requested, 0.0f);
    // Written as c + 1 < size so that a single comb skips the loop and runs in place alone.
    for (size_t c = 0; c + 1 < combs.size(); ++c) {
        CopyWithRoom(*copy, samples, requestedFrames);
        combs[c]->ProcessMono(*copy, requestedFrames);
        const size_t n = std::min(sum->size(), copy->size());
        float* to = sum->data();
        const float* from = copy->data();
        for (size_t i = 0; i < n; ++i) to[i] += from[i];
    }
    // Has to follow the loop, as it overwrites the input the copies are taken from.
    combs.back()->ProcessMono(samples, requestedFrames);
    const size_t n = std::min(sum->size(), samples.size());
    for (size_t i = 0; i < n; ++i) samples[i] += (*sum)[i];
}

void CMultiCombFilterProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                            int32_t requestedFrames) {
    Run(m_left, left, requestedFrames);
    Run(m_right, right, requestedFrames);
}

// ---- multi-tap delay

namespace {

// Takes the last entry as the longest delay, so the taps must be in ascending order; the ring size
// and the tail both depend on it.
int32_t LastTap(const std::vector<int32_t>& taps) { return taps.empty() ? 0 : taps.back(); }

}  // namespace

// The extra frame holds the current sample. Last tap 4 needs 5 slots; in a ring of 4 it would wrap
// round onto the current sample.
CMultiTapDelayProcess::CMultiTapDelayProcess(const std::vector<int32_t>& tapsLeft,
                                             const std::vector<int32_t>& tapsRight, float inputRatio,
                                             float delaySignalRatio)
    : m_tapsLeft(tapsLeft),
      m_tapsRight(tapsRight),
      m_inputRatio(inputRatio),
      m_delaySignalRatio(delaySignalRatio),
      m_ringLeft(LastTap(tapsLeft) + 1),
      m_ringRight(LastTap(tapsRight) + 1) {}

// There is no feedback here, so nothing sounds after the longest tap.
int32_t CMultiTapDelayProcess::GetTailLength(int32_t) { return std::max(LastTap(m_tapsLeft), LastTap(m_tapsRight)); }

void CMultiTapDelayProcess::Run(std::vector<float>& samples, const std::vector<int32_t>& taps, CDelayRing& ring) const {
    for (float& sample : samples) {
        const float x = sample;
        // The head runs backwards, which puts the sample from t frames ago at head + t. Stepping
        // below 0 wraps the unsigned counter, and the mask still finds the right slot. The write
        // comes before the tap loop so that tap 0 reads the current sample.
        --ring.head;
        ring.At(ring.head) = x;
        float y = x * m_inputRatio;
        for (int32_t tap : taps) y += ring.At(ring.head + static_cast<uint32_t>(tap)) * m_delaySignalRatio;
        sample = y;
    }
}

void CMultiTapDelayProcess::ProcessStereo(std::vector<float>& left, std::vector<float>& right,
                                          int32_t requestedFrames) {
    ExtendByTail(*this, left, requestedFrames);
    ExtendByTail(*this, right, requestedFrames);
    Run(left, m_tapsLeft, m_ringLeft);
    Run(right, m_tapsRight, m_ringRight);
}

}  // namespace fenno
