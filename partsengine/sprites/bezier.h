// Quadratic Bezier curves as the flat emitters move particles along them: sampled at even steps
// of the curve parameter, and the point at a fraction of the curve's length, so that a particle
// moves at even speed.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d/math3d.h"

namespace partsengine {

// Number of samples PointAtBezierLength takes; positions are given in these steps of the length.
inline constexpr int32_t kBezierLengthSteps = 1024;

// n points at t = i / n for i = 0 .. n - 1 (single precision): the end point p2 itself is not
// among them. Empty for n below 1.
std::vector<math3d::S3D> SampleQuadraticBezier(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2,
                                               int32_t n);

// The point at a / 1024 of the curve's length, the length measured in x and y only over 1024
// samples. a = 1024 gives the last sample (not p2); a above 1024 gives (0, 0, 0), and so does a
// curve whose samples never reach the position (a length that is not a number).
math3d::S3D PointAtBezierLength(const math3d::S3D& p0, const math3d::S3D& p1, const math3d::S3D& p2, int32_t a);

// The flat animation's name for the same function.
inline constexpr auto& QuadraticBezierPointAtLength = PointAtBezierLength;

}  // namespace partsengine
