/*
 * Adds one voice at a time to a stereo accumulator, converting its samples and rate on the way,
 * and clamps the finished sum to 16 bits. MixVoice picks a loop built for the voice's format; that
 * loop reads frames, applies the gain and leaves the position in the voice, so the next call goes
 * on where this one ended. Nothing here locks.
 */
#include "sound/output/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenno {
namespace {

template <int Bits>
inline int32_t Sample(const uint8_t* p) {
    if constexpr (Bits == 8) {
        // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return (static_cast<int32_t>(*p) - 128) * 256;
    } else {
        // Joins low byte and high byte, then takes the sign: FF FF gives -1. Reading by bytes
        // needs no alignment.
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    }
}

template <int Channels, int Bits>
inline void Frame(const uint8_t* data, uint32_t frame, int32_t& left, int32_t& right) {
    constexpr int kBytes = Bits / 8;
    const uint8_t* p = data + static_cast<size_t>(frame) * Channels * kBytes;
    left = Sample<Bits>(p);
    right = Channels == 2 ? Sample<Bits>(p + kBytes) : left;
}

// At unity gain the largest product, -32768 × 65536, just fits in 32 bits; a higher gain would
// overflow.
inline void Add(int32_t*& acc, int32_t left, int32_t right, int32_t gain) {
    acc[0] += (left * gain) >> 16;
    acc[1] += (right * gain) >> 16;
    acc += 2;
}

template <int Channels, int Bits, bool HalfRate>
bool Mix(SVoice& v, int32_t* acc, uint32_t frames) {
    const uint8_t* data = v.data;
    const int32_t gain = v.gain;
    while (frames > 0) {
        if (v.position >= v.frames) {
            if (!v.looping) return true;
            v.position = 0;
            v.half = false;
        }
        if constexpr (!HalfRate) {
            // Stops at the output's or the voice's end, whichever is nearer, so the inner loop
            // needs no wrap test.
            const uint32_t n = std::min(frames, v.frames - v.position);
            for (uint32_t i = 0; i < n; ++i) {
                int32_t l, r;
                Frame<Channels, Bits>(data, v.position + i, l, r);
                Add(acc, l, r, gain);
            }
            v.position += n;
            frames -= n;
        } else {
            // Output frames up to (not including) the last source frame's pair need no wrap.
            int32_t l0, r0, l1, r1;
            while (frames > 0 && v.position + 1 < v.frames) {
                Frame<Channels, Bits>(data, v.position, l0, r0);
                if (!v.half) {
                    Add(acc, l0, r0, gain);
                    v.half = true;
                } else {
                    Frame<Channels, Bits>(data, v.position + 1, l1, r1);
                    Add(acc, (l0 + l1) >> 1, (r0 + r1) >> 1, gain);
                    v.half = false;
                    ++v.position;
                }
                --frames;
            }
            if (frames == 0 || v.position >= v.frames) continue;
            // The last source frame: its pair reaches back to the start of a looping voice and
            // holds the frame itself otherwise.
            Frame<Channels, Bits>(data, v.position, l0, r0);
            if (!v.half) {
                Add(acc, l0, r0, gain);
                v.half = true;
            } else {
                // Source frames 100, 200 at unity gain give 100, 150, 200, 200 when played once,
                // and 100, 150, 200, 150 when looping.
                if (v.looping)
                    Frame<Channels, Bits>(data, 0, l1, r1);
                else
                    l1 = l0, r1 = r0;
                Add(acc, (l0 + l1) >> 1, (r0 + r1) >> 1, gain);
                v.half = false;
                ++v.position;
            }
            --frames;
        }
    }
    // Reports an end that falls exactly on the last output frame now, not one call later.
    if (v.position >= v.frames && !v.looping) return true;
    return false;
}

}  // namespace

int32_t GainFromMillibels(int32_t millibels) {
    if (millibels <= -10000) return 0;
    if (millibels >= 0) return kUnityGain;
    // -2000 gives 65536 × 0.1, rounded to 6554.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, millibels / 2000.0)));
}

bool MixVoice(SVoice& voice, int32_t* acc, uint32_t frames) {
    // Also keeps a looping voice without frames out of Mix, where it would never use up the output
    // frames.
    if (!voice.data || voice.frames == 0) {
        voice.position = 0;
        return !voice.looping;
    }
    // Stereo, 16 bits, full rate gives 4 | 2 | 0 = 6. Choosing once per call keeps format tests
    // out of the sample loops.
    const int key = (voice.channels == 2 ? 4 : 0) | (voice.bits == 16 ? 2 : 0) | (voice.halfRate ? 1 : 0);
    switch (key) {
    case 0: return Mix<1, 8, false>(voice, acc, frames);
    case 1: return Mix<1, 8, true>(voice, acc, frames);
    case 2: return Mix<1, 16, false>(voice, acc, frames);
    case 3: return Mix<1, 16, true>(voice, acc, frames);
    case 4: return Mix<2, 8, false>(voice, acc, frames);
    case 5: return Mix<2, 8, true>(voice, acc, frames);
    case 6: return Mix<2, 16, false>(voice, acc, frames);
    default: return Mix<2, 16, true>(voice, acc, frames);
    }
}

void ClampToS16(const int32_t* acc, int16_t* out, size_t samples) {
    // Clamping only here lets voices cancel: 30000 + 20000 - 25000 gives 25000, while clamping
    // after each voice would give 7767.
    for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

}  // namespace fenno
