// Which implementation of an inner loop runs: each SIMD path has a scalar one beside it that is
// its test oracle, and gives the same bytes.
#pragma once

#include <cstdint>

namespace graphdevice {

// AVX2 stands for AVX2 with FMA, which every processor with AVX2 has.
enum class SimdLevel : int32_t { Scalar = 0, SSE2 = 1, AVX2 = 2 };

// The best level this processor supports.
SimdLevel DetectSimdLevel();
// The level asked for, lowered to what the processor supports. Inline: the span loops ask for
// every span.
inline SimdLevel ClampSimdLevel(SimdLevel wanted) {
    static const SimdLevel best = DetectSimdLevel();
    return static_cast<int32_t>(wanted) < static_cast<int32_t>(best) ? wanted : best;
}

}  // namespace graphdevice
