// One coloured line segment, as the 3-D engine's line lists and debug displays collect them.
#pragma once

#include <cstdint>

#include "foundation/math3d/math3d.h"

namespace plovengine {

struct SLine {
    math3d::S3D start;
    uint32_t startColour = 0;  // 0xAARRGGBB
    math3d::S3D end;
    uint32_t endColour = 0;
};

}  // namespace plovengine
