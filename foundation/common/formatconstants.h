// Constants of our file formats that the runner chooses itself. Each must equal what the tools
// that write those files use, so they live here once and are listed in docs/formats.md.
#pragma once

#include <cstdint>

namespace formatconst {

// Rotated name fields of the image containers: every stored byte is rotated by the same count,
// 1..7, derived from the field length.
constexpr int32_t RotatedStringShift(uint32_t fieldLength) { return static_cast<int32_t>(fieldLength % 7) + 1; }

}  // namespace formatconst
