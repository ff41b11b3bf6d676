// The ground-height helper every model carries: a grid over the upward-facing triangles of its
// height-collision meshes. So far it takes the triangles and keeps nothing: the grid and its
// queries come with the camera and collision code.
#pragma once

#include <array>
#include <vector>

#include "foundation/math3d/math3d.h"

namespace plovengine {

// Three corner positions, in the model's coordinates.
using ModelTriangle = std::array<math3d::S3D, 3>;

class CHeightMap {
public:
    CHeightMap() = default;

    // Replaces the contents with a grid over the triangles. Not built yet: says so on the trace
    // and keeps nothing.
    void Build(const std::vector<ModelTriangle>& triangles);
    // Empties the map.
    void Clear() {}
    bool IsEmpty() const { return true; }
};

}  // namespace plovengine
