/*
 * Twist renews 624 state words at a time and Next tempers them one by one, calling Twist when they
 * run out.
 */
#include "foundation/math/mtrand.h"

namespace math {

void CMTRand::Seed(uint32_t seed) {
    m_state[0] = seed;
    for (int32_t i = 1; i < kWords; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    m_index = kWords;
}

void CMTRand::Twist() {
    constexpr int32_t kShift = 397;
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    for (int32_t i = 0; i < kWords; ++i) {
        const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % kWords] & 0x7FFFFFFFu);
        // Works in place: from i = 227 on, the shifted index wraps to words already renewed in
        // this pass (227 + 397 = 624, word 0).
        m_state[i] = m_state[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    m_index = 0;
}

uint32_t CMTRand::Next() {
    // Must come before the next test, which kUnseeded (625) would also pass, twisting an all-zero
    // state.
    if (m_index == kUnseeded) Seed(kDefaultSeed);
    if (m_index >= kWords) Twist();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace math
