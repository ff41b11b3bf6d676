// The values of an instance that only its draw objects read: colours, opacity, the extra draw
// value, shadow flags, display flags and the billboard quad. Written by the script functions,
// read once per frame by the instance views on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace plovengine {

struct SInstanceDrawState {
    std::array<float, 4> multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> addColour{0.0f, 0.0f, 0.0f, 1.0f};
    float alpha = 1.0f;
    float extraValue = 0.0f;
    bool receivesShadow = false;
    bool castsShadow = false;
    // Depth test and depth write of line lists, then the edge flag of models.
    std::vector<int32_t> displayFlags{1, 1, 0};
    // Per corner: along the camera's right axis, along its up axis, and the vertex value.
    std::vector<std::array<float, 3>> billboardCorners{4, std::array<float, 3>{0.0f, 0.0f, 0.0f}};
    std::vector<std::array<float, 2>> billboardTexCoords{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

    bool Edge() const { return displayFlags.size() > 2 && displayFlags[2] != 0; }
};

}  // namespace plovengine
