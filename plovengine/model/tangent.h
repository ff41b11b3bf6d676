// Tangents for normal mapping.
#pragma once

#include "foundation/math3d/math3d.h"

namespace plovengine {

// T = (p1 - p0)(uv2.v - uv0.v) - (p2 - p0)(uv1.v - uv0.v), normalised; (1, 0, 0) when T is exactly
// zero. Only the v of each texture coordinate counts.
math3d::S3D ComputeTriangleTangent(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2,
                                   const math3d::S2D& uv0, const math3d::S2D& uv1, const math3d::S2D& uv2);

}  // namespace plovengine
