// The runner's own generator with the C library rand()'s range (0 to 32767): the linear congruential
// example of the C standard, state = state * 1103515245 + 12345, output bits 16..30 of the new
// state, start seed 1. One process-wide sequence, so successive users (the explosion transition's
// shards) continue it and differ; tests seed it to repeat a run. The system's rand is never used:
// its sequence differs between C libraries.
#pragma once

#include <cstdint>

namespace math {

inline constexpr int32_t kShortRandMax = 32767;
inline constexpr uint32_t kShortRandStartSeed = 1;

// The next value, 0 to kShortRandMax. Thread-safe (one atomic step).
int32_t ShortRand();
// Restarts the sequence from the seed (the start of the process is seed kShortRandStartSeed).
void SeedShortRand(uint32_t seed);

}  // namespace math
