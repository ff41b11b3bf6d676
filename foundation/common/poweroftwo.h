// Rounding up to a power of two, for texture sizes and block divisors.
#pragma once

#include <cstdint>

namespace common {

// 0 for n < 1; n itself when it is a power of two; otherwise the next power of two. Above
// 2^30 that is 2^31, which reads back as INT32_MIN: callers that compare the result with n
// see it as "not a power of two".
constexpr int32_t RoundUpToPowerOfTwo(int32_t n) {
    if (n < 1) return 0;
    uint32_t v = static_cast<uint32_t>(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int32_t>(v + 1);
}

}  // namespace common
