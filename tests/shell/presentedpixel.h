// Reading back what the main view presented into a memory target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphengine/device/presenttarget.h"

namespace testing_shell {

// The presented pixel at (x, y) as 0xRRGGBB.
inline uint32_t PresentedPixel(const graphdevice::CMemoryPresentTarget& target, int32_t x, int32_t y) {
    const uint8_t* p = target.GetPixels().data() + (static_cast<size_t>(y) * target.GetWidth() + x) * 4;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

}  // namespace testing_shell
