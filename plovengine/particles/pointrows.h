// A point through a matrix four lanes at a time for the particles' per-frame loops, inlined.
#pragma once

#include "foundation/math3d/math3d.h"
#include "foundation/math3d/rows.h"

#if defined(__SSE2__)
namespace plovengine {

// TransformPointLanes' sums before the division, w in lane 3.
inline __m128 SumLanes(const math3d::S3D& v, const math3d::SRows& m) {
    __m128 s = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), m.r[0]), _mm_mul_ps(_mm_set1_ps(v.y), m.r[1]));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(v.z), m.r[2]));
    return _mm_add_ps(s, m.r[3]);
}

// As S3D::TransformCoord: lane j of ((x m0 + y m1) + z m2) + m3 is its sum for column j, without
// fused multiply-adds, and the division by w is the same division lane by lane.
// The point in lanes 0 to 2.
inline __m128 TransformPointLanes(const math3d::S3D& v, const math3d::SRows& m) {
    __m128 s = SumLanes(v, m);
    const float w = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 0xFF));
    if (w != 1.0f && w != 0.0f) s = _mm_div_ps(s, _mm_set1_ps(w));
    return s;
}

inline math3d::S3D TransformPointRows(const math3d::S3D& v, const math3d::SRows& m) {
    const __m128 s = TransformPointLanes(v, m);
    alignas(16) float out[4];
    _mm_store_ps(out, s);
    return {out[0], out[1], out[2]};
}

}  // namespace plovengine
#endif
