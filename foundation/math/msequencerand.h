// The runner's M-sequence generator: a generalised feedback shift register over 521 words for
// x^521 + x^32 + 1, seeded through a linear congruential sequence. Its sequences are part of
// stored formats (the filler bits of character-index streams) and of scripts' seeded runs, so
// the algorithm must never change.
#pragma once

#include <cstdint>

namespace math {

class CMSequenceRand {
public:
    static constexpr int32_t kWords = 521;

    CMSequenceRand() = default;

    void Seed(uint32_t seed);
    // One step of x[n] = x[n-32] ^ x[n-521] over all 521 words.
    void Refresh();
    // Undoes every refresh since the last Seed: the sequence starts over without reseeding.
    void Rewind();
    // The next state word (0 until seeded).
    uint32_t Next();
    // Next() / (2^32 - 1): 0 to 1, both included.
    float NextFloat();

    uint32_t GetSeed() const { return m_seed; }
    int32_t GetRefreshCount() const { return m_refreshCount; }

private:
    int32_t m_index = -1;
    uint32_t m_state[kWords] = {};
    uint32_t m_seed = 0;
    int32_t m_refreshCount = 0;
};

}  // namespace math
