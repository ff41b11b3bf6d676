// Narrowing to 32 bits that holds a value beyond the range at its end instead of wrapping: script
// values and widget sizes are int32 while sums and products of them are worked out in 64 bits.
#pragma once

#include <algorithm>
#include <cstdint>

namespace common {

constexpr int32_t SaturateInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace common
