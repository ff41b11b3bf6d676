// The parts' per-frame placement and quad projection with the matrix products kept in registers:
// the same results, bit for bit, as the builders and products written out (projection.h).
#pragma once

#include <cstdint>

#include "foundation/math3d/math3d.h"
#include "partsengine/sprites/projection.h"

namespace partsengine {

// matrix = flips x origin offset x MakePartWorldMatrixAt(at, ...) x matrix, as a part places itself
// inside its parent (the origin offset only for a non-zero origin).
void ComposePartPlacement(math3d::SMatrix& matrix, SPointF at, const CProjection& projection, float scaleX,
                          float scaleY, float angleX, float angleY, float angleZ, int32_t originX, int32_t originY,
                          bool flipLeftRight, bool flipTopBottom);

// ProjectQuad for the rectangle's corners (top-left, top-right, bottom-left, bottom-right).
void ProjectRectQuad(const math3d::SMatrix& m, float left, float top, float right, float bottom, float centreX,
                     float centreY, const CProjection& projection, SVertex out[4]);

}  // namespace partsengine
