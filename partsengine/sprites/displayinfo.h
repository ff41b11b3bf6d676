// The graphics view's size and the window's display scale, as the parts read them: from the main
// window once the main system answers it; sizes 0 and scale 1 without one.
#pragma once

#include <cstdint>

namespace partsengine {

struct SDisplayInfo {
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    float scale = 1.0f;
};

SDisplayInfo GetDisplayInfo();
// A window coordinate in view pixels: divided by the window scale unless that is 1 (or 0).
float ToViewCoordinateF(float value);
// The same for a whole pixel, truncated toward zero (and kept inside the int32 range).
int32_t ToViewCoordinate(int32_t value);

}  // namespace partsengine
