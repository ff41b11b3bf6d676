// The benchmarks' noise: xorshift32 from a fixed seed, so every run measures the same bytes.
#pragma once

#include <cstdint>

namespace benchdata {

struct XorShift32 {
    uint32_t state;  // never 0

    uint32_t operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

}  // namespace benchdata
