/*
 * Advances one shared state by compare-and-swap, so concurrent callers each take a step of their
 * own.
 */
#include "foundation/math/shortrand.h"

#include <atomic>

namespace math {

namespace {

std::atomic<uint32_t> g_state{kShortRandStartSeed};

constexpr uint32_t Step(uint32_t state) { return state * 1103515245u + 12345u; }

}  // namespace

int32_t ShortRand() {
    uint32_t state = g_state.load(std::memory_order_relaxed);
    // A failed exchange reloads `state`, so `next` is worked out again from it.
    uint32_t next = Step(state);
    while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed)) next = Step(state);
    // Start seed 1 gives state 1103527590 and so 16838 first.
    return static_cast<int32_t>((next >> 16) & 0x7FFFu);
}

void SeedShortRand(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

}  // namespace math
