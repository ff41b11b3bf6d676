// The corners of a part's hit rectangle, made together for the hit tests that run over every part
// each frame.
#pragma once

#include "partsengine/sprites/projection.h"

namespace partsengine {

// The rectangle's corners (top-left, top-right, bottom-left, bottom-right) as ProjectLocalPoint
// places them, x and y with the same bits.
void ProjectLocalRect(const CProjection& projection, const math3d::SMatrix& m, float left, float top, float right,
                      float bottom, SPointF out[4]);

}  // namespace partsengine
