// The few vector and matrix operations the 3-D engine, the particles and the renderer share.
// Each is written in the one order every caller's pictures were made with (x, then y, then z;
// SMatrix::Multiply's sums): changing an order here changes rendered bits.
#pragma once

#include <cmath>

#include "foundation/math3d/math3d.h"

namespace math3d {

inline float Dot(const S3D& a, const S3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline S3D Cross(const S3D& a, const S3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline S3D Scaled(const S3D& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

inline float Length(const S3D& v) { return std::sqrt(Dot(v, v)); }

inline float SquaredDistance(const S3D& a, const S3D& b) {
    const S3D d = a - b;
    return Dot(d, d);
}

// The row vector times the upper 3 x 3 (a direction: no translation, no divide).
inline S3D TransformNormal(const S3D& v, const SMatrix& r) {
    const auto& m = r.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

inline float Lerp(float a, float b, float r) { return a + (b - a) * r; }

// a x b: a applied first.
inline SMatrix Product(const SMatrix& a, const SMatrix& b) {
    SMatrix out;
    SMatrix::Multiply(out, a, b);
    return out;
}

}  // namespace math3d
