// Matrix products four lanes at a time for the per-frame paths. A row of a x b is b's rows scaled
// by the row's elements: each lane (one column) is summed from +0 in k order without fused
// multiply-adds, so the bits are SMatrix::Multiply's. Matrices built here stay in registers; one
// written element by element and read back as whole rows would wait for its stores.
#pragma once

#include "foundation/math3d/math3d.h"

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace math3d {

struct SRows {
    __m128 r[4];
};

inline SRows LoadRows(const SMatrix& m) {
    return {{_mm_loadu_ps(m.m[0]), _mm_loadu_ps(m.m[1]), _mm_loadu_ps(m.m[2]), _mm_loadu_ps(m.m[3])}};
}

inline void StoreRows(SMatrix& out, const SRows& rows) {
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(out.m[i], rows.r[i]);
}

// Per lane: whenSet where the mask's lane is all ones, otherwise the other.
inline __m128 SelectLanes(__m128 mask, __m128 whenSet, __m128 otherwise) {
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

inline SRows Rows(__m128 r0, __m128 r1, __m128 r2, __m128 r3) { return {{r0, r1, r2, r3}}; }

// One row of the product: 0 + a0 b0 + a1 b1 + a2 b2 + a3 b3, left to right.
inline __m128 RowProduct(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const SRows& b) {
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(a0, b.r[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(a1, b.r[1]));
    sum = _mm_add_ps(sum, _mm_mul_ps(a2, b.r[2]));
    return _mm_add_ps(sum, _mm_mul_ps(a3, b.r[3]));
}

inline SRows Product(const SRows& a, const SRows& b) {
    SRows out;
    for (int i = 0; i < 4; ++i) {
        const __m128 v = a.r[i];
        out.r[i] = RowProduct(_mm_shuffle_ps(v, v, 0x00), _mm_shuffle_ps(v, v, 0x55), _mm_shuffle_ps(v, v, 0xAA),
                              _mm_shuffle_ps(v, v, 0xFF), b);
    }
    return out;
}

// The builders' matrices (MakeScaleMatrix, MakeTranslationMatrix, MakeRotation*Matrix).
inline SRows ScaleRows(float x, float y, float z) {
    return Rows(_mm_setr_ps(x, 0, 0, 0), _mm_setr_ps(0, y, 0, 0), _mm_setr_ps(0, 0, z, 0), _mm_setr_ps(0, 0, 0, 1));
}

inline SRows TranslationRows(float x, float y, float z) {
    return Rows(_mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(x, y, z, 1));
}

inline SRows RotationXRows(float c, float s) {
    return Rows(_mm_setr_ps(1, 0, 0, 0), _mm_setr_ps(0, c, s, 0), _mm_setr_ps(0, -s, c, 0), _mm_setr_ps(0, 0, 0, 1));
}

inline SRows RotationYRows(float c, float s) {
    return Rows(_mm_setr_ps(c, 0, -s, 0), _mm_setr_ps(0, 1, 0, 0), _mm_setr_ps(s, 0, c, 0), _mm_setr_ps(0, 0, 0, 1));
}

inline SRows RotationZRows(float c, float s) {
    return Rows(_mm_setr_ps(c, s, 0, 0), _mm_setr_ps(-s, c, 0, 0), _mm_setr_ps(0, 0, 1, 0), _mm_setr_ps(0, 0, 0, 1));
}

}  // namespace math3d

#endif
