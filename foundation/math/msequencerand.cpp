/*
 * Holds 521 state words that Next hands out in order and Refresh renews as a block once they are
 * used up. Seed fills them, and Rewind returns to the state Seed left.
 */
#include "foundation/math/msequencerand.h"

namespace math {

void CMSequenceRand::Seed(uint32_t seed) {
    m_seed = seed;
    uint32_t s = seed;
    uint32_t b = 0;
    for (int i = 0; i <= 16; ++i) {
        for (int k = 0; k < 32; ++k) {
            s = s * 1566083941u + 1u;
            // Each step's top bit enters at bit 31 and moves down, so after 32 steps the first one
            // is bit 0.
            b = (b >> 1) | (s & 0x80000000u);
        }
        m_state[i] = b;
    }
    // 521 seed bits make 16 words and 9 bits: the low 9 bits of word 16 move to its top, and the
    // recurrence fills the other 23.
    m_state[16] = (m_state[16] << 23) ^ (m_state[0] >> 9) ^ m_state[15];
    for (int i = 17; i < kWords; ++i) m_state[i] = (m_state[i - 17] << 23) ^ (m_state[i - 16] >> 9) ^ m_state[i - 1];
    for (int i = 0; i < 4; ++i) Refresh();
    // The four warm-up refreshes are not counted, so Rewind stops after them.
    m_refreshCount = 0;
    m_index = -1;
}

void CMSequenceRand::Refresh() {
    for (int i = 0; i < 32; ++i) m_state[i] ^= m_state[i + 489];
    for (int i = 32; i < kWords; ++i) m_state[i] ^= m_state[i - 32];
    ++m_refreshCount;
}

void CMSequenceRand::Rewind() {
    for (int32_t n = 0; n < m_refreshCount; ++n) {
        // Runs downwards because m_state[i - 32] must still hold its refreshed value when word i
        // is undone.
        for (int i = kWords - 1; i >= 32; --i) m_state[i] ^= m_state[i - 32];
        for (int i = 31; i >= 0; --i) m_state[i] ^= m_state[i + 489];
    }
    m_refreshCount = 0;
    m_index = -1;
}

uint32_t CMSequenceRand::Next() {
    int32_t i = m_index + 1;
    if (i >= kWords) {
        Refresh();
        i = 0;
    }
    m_index = i;
    return m_state[i];
}

float CMSequenceRand::NextFloat() { return static_cast<float>(static_cast<double>(Next()) * (1.0 / 4294967295.0)); }

}  // namespace math
