// The standard 32-bit Mersenne Twister (MT19937), exactly the reference algorithm: scripts that
// seed it with a fixed value must get the same sequence on every run and every machine.
#pragma once

#include <cstdint>

namespace math {

class CMTRand {
public:
    static constexpr int32_t kWords = 624;
    static constexpr int32_t kUnseeded = 625;
    static constexpr uint32_t kDefaultSeed = 5489;

    CMTRand() = default;
    virtual ~CMTRand() = default;

    // The reference initialisation by one 32-bit seed.
    void Seed(uint32_t seed);
    // The next tempered output; an unseeded generator seeds itself with kDefaultSeed first.
    uint32_t Next();

private:
    void Twist();

    uint32_t m_state[kWords] = {};
    int32_t m_index = kUnseeded;
};

}  // namespace math
