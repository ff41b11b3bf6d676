// The particles' per-frame walks four particles at a time (lane k: the k-th particle of a block).
// Each kernel gives, bit for bit, what the scalar rules in particlesim.cpp give for each of its
// particles: sums in the scalar order, no fused multiply-adds, and a shortcut only where a product
// with ones and signed zeros is known to leave a finite value as it is. particlelanes_test holds
// every kernel against those rules over random states. Inlined: they sit in the walks' loops.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "foundation/math3d/math3d.h"
#include "foundation/math3d/rows.h"
#include "plovengine/particles/pointrows.h"

namespace plovengine {

// The spawn values the update reads, four particles to a block, copied when a group makes its
// particles: Spawn sets them once and nothing changes them after.
struct alignas(16) SMotionBlock {
    float birth[4], death[4], startX[4], startY[4], startZ[4], directionX[4], directionY[4], directionZ[4], speed[4],
        acceleration[4], distance[4], curve[4];
};

// The spawn values a billboard's collection reads, four particles to a block as above; switches
// are 1 for on, 0 for off.
struct alignas(16) SShapeBlock {
    float sizeOn[4], sizeStart[4], sizeEnd[4], sizeXOn[4], sizeXStart[4], sizeXEnd[4], sizeYOn[4], sizeYStart[4],
        sizeYEnd[4], rotationXOn[4], rotationXStart[4], rotationXEnd[4], rotationYOn[4], rotationYStart[4],
        rotationYEnd[4], rotationZOn[4], rotationZStart[4], rotationZEnd[4], fadeIn[4], fadeOut[4], lifetime[4];
};

// A billboard's sizes and angles at its group's frame and its fade alpha times the group's.
struct SParticleShapeLane {
    float sx = 0, sy = 0, rx = 0, ry = 0, rz = 0, alpha = 0;
    bool facing = false;
};

// The cosine and sine of an angle in radians. Zero, the angle of every particle that does not
// turn, takes no library call: cos(+-0) = 1 and sin(+-0) = +-0 exactly.
struct SCosSin {
    float c, s;
};
inline SCosSin CosSin(float a) {
    if (a == 0.0f) return {1.0f, a};
    return {std::cos(a), std::sin(a)};
}

#if defined(__SSE2__)

// Points four lanes at a time, lane = point.
struct SPointLanes {
    __m128 x, y, z;
};

// Every element finite: x x 0 is 0 only for a finite x.
inline bool FiniteRows(const math3d::SRows& m) {
    const __m128 zero = _mm_setzero_ps();
    __m128 all = _mm_cmpeq_ps(_mm_mul_ps(m.r[0], zero), zero);
    for (int i = 1; i < 4; ++i) all = _mm_and_ps(all, _mm_cmpeq_ps(_mm_mul_ps(m.r[i], zero), zero));
    return _mm_movemask_ps(all) == 0xF;
}

// Every lane's x, y and z finite.
inline bool FinitePoints(const SPointLanes& p) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 all =
        _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_mul_ps(p.x, zero), zero), _mm_cmpeq_ps(_mm_mul_ps(p.y, zero), zero)),
                   _mm_cmpeq_ps(_mm_mul_ps(p.z, zero), zero));
    return _mm_movemask_ps(all) == 0xF;
}

// S3D::TransformCoord of each lane: column j is ((x m0j + y m1j) + z m2j) + m3j, and the point is
// divided by its w unless that is 1 or 0.
inline SPointLanes TransformPoints(const SPointLanes& p, const math3d::SMatrix& m) {
    const auto column = [&](int j) {
        __m128 s = _mm_add_ps(_mm_mul_ps(p.x, _mm_set1_ps(m.m[0][j])), _mm_mul_ps(p.y, _mm_set1_ps(m.m[1][j])));
        s = _mm_add_ps(s, _mm_mul_ps(p.z, _mm_set1_ps(m.m[2][j])));
        return _mm_add_ps(s, _mm_set1_ps(m.m[3][j]));
    };
    SPointLanes out{column(0), column(1), column(2)};
    const __m128 w = column(3);
    const __m128 divide = _mm_and_ps(_mm_cmpneq_ps(w, _mm_set1_ps(1.0f)), _mm_cmpneq_ps(w, _mm_setzero_ps()));
    if (_mm_movemask_ps(divide) != 0) {
        out.x = math3d::SelectLanes(divide, _mm_div_ps(out.x, w), out.x);
        out.y = math3d::SelectLanes(divide, _mm_div_ps(out.y, w), out.y);
        out.z = math3d::SelectLanes(divide, _mm_div_ps(out.z, w), out.z);
    }
    return out;
}

// GetLifeRatio of each lane: the clamp keeps a NaN; 0 unless death comes after birth.
inline __m128 LifeRatioLanes(const SMotionBlock& m, __m128 frame) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 birth = _mm_load_ps(m.birth), death = _mm_load_ps(m.death);
    __m128 r = _mm_div_ps(_mm_sub_ps(frame, birth), _mm_sub_ps(death, birth));
    r = math3d::SelectLanes(_mm_cmplt_ps(r, zero), zero, r);
    r = math3d::SelectLanes(_mm_cmplt_ps(one, r), one, r);
    return _mm_and_ps(_mm_cmpgt_ps(death, birth), r);
}

// UpdatePosition of a block's four particles at f for a record of link type 0 with no fall and no
// clock of the particles' own: the life ratio and the world place. False (nothing written) where a
// moving lane takes a curve: eased (the record's move ease) or powered (its move curve).
inline bool UpdateLanes(const SMotionBlock& m, float f, bool eased, const math3d::SMatrix& parent,
                        bool parentIsIdentity, const math3d::SMatrix& base, float lifeRatio[4], math3d::S3D world[4]) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), frame = _mm_set1_ps(f);
    const __m128 distance = _mm_load_ps(m.distance);
    const __m128 moving = _mm_cmpneq_ps(distance, zero);
    if (_mm_movemask_ps(moving) != 0) {
        const __m128 curve = _mm_load_ps(m.curve);
        const __m128 powered = _mm_or_ps(_mm_cmpgt_ps(curve, one), _mm_cmplt_ps(curve, _mm_set1_ps(-1.0f)));
        if (eased || _mm_movemask_ps(_mm_and_ps(moving, powered)) != 0) return false;
    }
    const __m128 r = LifeRatioLanes(m, frame);
    // GetMovement without a curve or a fall: the distance at t, or where a braking particle stops.
    const __m128 birth = _mm_load_ps(m.birth);
    const __m128 t = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(frame, birth), _mm_set1_ps(30.0f)), _mm_set1_ps(0.001f));
    const __m128 speed = _mm_load_ps(m.speed), acceleration = _mm_load_ps(m.acceleration);
    const __m128 stop = _mm_div_ps(_mm_xor_ps(speed, _mm_set1_ps(-0.0f)), acceleration);
    const __m128 x = math3d::SelectLanes(_mm_and_ps(_mm_cmplt_ps(acceleration, zero), _mm_cmpgt_ps(t, stop)), stop, t);
    __m128 d =
        _mm_add_ps(_mm_mul_ps(speed, x), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(acceleration, x), x), _mm_set1_ps(0.5f)));
    d = math3d::SelectLanes(moving, _mm_add_ps(d, _mm_mul_ps(distance, r)), d);
    // LocalPosition, link type 0: start + movement through the parent.
    SPointLanes local{_mm_add_ps(_mm_load_ps(m.startX), _mm_mul_ps(_mm_load_ps(m.directionX), d)),
                      _mm_add_ps(_mm_load_ps(m.startY), _mm_mul_ps(_mm_load_ps(m.directionY), d)),
                      _mm_add_ps(_mm_load_ps(m.startZ), _mm_mul_ps(_mm_load_ps(m.directionZ), d))};
    // Through the identity a finite point is itself plus +0; a lane that is not finite takes the
    // products, which give the same for the finite ones.
    if (parentIsIdentity && FinitePoints(local)) {
        local = {_mm_add_ps(local.x, zero), _mm_add_ps(local.y, zero), _mm_add_ps(local.z, zero)};
    } else {
        local = TransformPoints(local, parent);
    }
    const SPointLanes place = TransformPoints(local, base);
    alignas(16) float out[4][4];
    _mm_storeu_ps(lifeRatio, r);
    _mm_store_ps(out[1], place.x);
    _mm_store_ps(out[2], place.y);
    _mm_store_ps(out[3], place.z);
    for (size_t k = 0; k < 4; ++k) world[k] = {out[1][k], out[2][k], out[3][k]};
    return true;
}

// The shape values (sizes, angles) of a block's four billboards at f for a record whose angles take
// no ease, with the size lists' factors and the host's scale given, and the fade alpha times alpha.
inline void ShapeLanes(const SMotionBlock& m, const SShapeBlock& s, float f, const float sizeFactors[4],
                       const math3d::S3D& hostScale, float alpha, SParticleShapeLane out[4]) {
    using math3d::SelectLanes;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), frame = _mm_set1_ps(f);
    const __m128 r = LifeRatioLanes(m, frame);
    // Sizes interpolated or not; angles without an ease (r times the turn, as the scalar rule).
    const auto lerp = [&](const float* on, const float* start, const float* end) {
        const __m128 a = _mm_load_ps(start);
        return SelectLanes(_mm_cmpneq_ps(_mm_load_ps(on), zero),
                           _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(end), a), r)), a);
    };
    const auto turn = [&](const float* on, const float* start, const float* end) {
        const __m128 a = _mm_load_ps(start);
        return SelectLanes(_mm_cmpneq_ps(_mm_load_ps(on), zero),
                           _mm_add_ps(a, _mm_mul_ps(r, _mm_sub_ps(_mm_load_ps(end), a))), a);
    };
    const __m128 size = _mm_mul_ps(lerp(s.sizeOn, s.sizeStart, s.sizeEnd), _mm_set1_ps(sizeFactors[0]));
    const __m128 x =
        _mm_mul_ps(_mm_mul_ps(lerp(s.sizeXOn, s.sizeXStart, s.sizeXEnd), _mm_set1_ps(sizeFactors[1])), size);
    const __m128 y =
        _mm_mul_ps(_mm_mul_ps(lerp(s.sizeYOn, s.sizeYStart, s.sizeYEnd), _mm_set1_ps(sizeFactors[2])), size);
    const __m128 sx = _mm_mul_ps(x, _mm_set1_ps(hostScale.x)), sy = _mm_mul_ps(y, _mm_set1_ps(hostScale.y));
    const __m128 rx = turn(s.rotationXOn, s.rotationXStart, s.rotationXEnd);
    const __m128 ry = turn(s.rotationYOn, s.rotationYStart, s.rotationYEnd);
    const __m128 rz = turn(s.rotationZOn, s.rotationZStart, s.rotationZEnd);
    // Modest sizes and finite angles: a NaN fails both compares.
    const __m128 sign = _mm_set1_ps(-0.0f), modest = _mm_set1_ps(1e30f), largest = _mm_set1_ps(FLT_MAX);
    const __m128 facing = _mm_and_ps(
        _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, sx), modest), _mm_cmplt_ps(_mm_andnot_ps(sign, sy), modest)),
        _mm_and_ps(
            _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, rx), largest), _mm_cmple_ps(_mm_andnot_ps(sign, ry), largest)),
            _mm_cmple_ps(_mm_andnot_ps(sign, rz), largest)));
    // GetFadeAlpha at t = f - birth: the later branches first, each earlier one over them.
    const __m128 t = _mm_sub_ps(frame, _mm_load_ps(m.birth));
    const __m128 in = _mm_load_ps(s.fadeIn), fadeOut = _mm_load_ps(s.fadeOut), life = _mm_load_ps(s.lifetime);
    __m128 a = SelectLanes(_mm_cmpge_ps(t, _mm_sub_ps(life, fadeOut)), _mm_div_ps(_mm_sub_ps(life, t), fadeOut), one);
    a = SelectLanes(_mm_cmpeq_ps(fadeOut, zero), one, a);
    a = SelectLanes(_mm_and_ps(_mm_cmpneq_ps(in, zero), _mm_cmplt_ps(t, in)), _mm_div_ps(t, in), a);
    a = SelectLanes(_mm_cmplt_ps(a, zero), zero, a);
    a = SelectLanes(_mm_cmplt_ps(one, a), one, a);
    a = _mm_mul_ps(a, _mm_set1_ps(alpha));
    // Lane k to particle k: (sx, sy, rx, ry) by a 4 x 4 transpose, (rz, alpha) in pairs.
    static_assert(offsetof(SParticleShapeLane, rz) == 16 && offsetof(SParticleShapeLane, alpha) == 20);
    __m128 q[4] = {sx, sy, rx, ry};
    _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
    const __m128 pairs[2] = {_mm_unpacklo_ps(rz, a), _mm_unpackhi_ps(rz, a)};
    const int facingBits = _mm_movemask_ps(facing);
    for (size_t k = 0; k < 4; ++k) {
        _mm_storeu_ps(&out[k].sx, q[k]);
        if (k % 2 == 0)
            _mm_storel_pi(reinterpret_cast<__m64*>(&out[k].rz), pairs[k / 2]);
        else
            _mm_storeh_pi(reinterpret_cast<__m64*>(&out[k].rz), pairs[k / 2]);
        out[k].facing = (facingBits >> k & 1) != 0;
    }
}

// A row times a matrix as SMatrix::Multiply sums it, four columns at a time.
inline __m128 RowLanes(__m128 row, const math3d::SRows& b) {
    return math3d::RowProduct(_mm_shuffle_ps(row, row, 0x00), _mm_shuffle_ps(row, row, 0x55),
                              _mm_shuffle_ps(row, row, 0xAA), _mm_shuffle_ps(row, row, 0xFF), b);
}

// A camera-facing billboard keeps only the translation row of its shape product and the sizes:
// that row is all that is multiplied out. The product's last column is (+0, +0, +0, 1) for finite
// factors whose last columns are (0, 0, 0, 1), which modest sizes and finite angles guarantee.
[[gnu::always_inline]] inline __m128 FacingRowLanes(const math3d::S3D& offset, float sx, float sy, float rx, float ry,
                                                    float rz) {
    const float ax = rx * math3d::kDegToRad, ay = ry * math3d::kDegToRad, az = rz * math3d::kDegToRad;
    __m128 row = RowLanes(_mm_setr_ps(-offset.x, -offset.y, 0.0f, 1.0f), math3d::ScaleRows(sx, sy, 1.0f));
    // Without a turn the remaining factors have ones on the diagonal and signed zeros elsewhere:
    // for a finite row, whose zeros a product has already made +0, each leaves it as it is.
    const bool still = ax == 0.0f && ay == 0.0f && az == 0.0f;
    const __m128 zero = _mm_setzero_ps();
    if (!still || _mm_movemask_ps(_mm_cmpeq_ps(_mm_mul_ps(row, zero), zero)) != 0xF) {
        const SCosSin z = CosSin(az), x = CosSin(ax), y = CosSin(ay);
        row = RowLanes(row, math3d::RotationZRows(z.c, z.s));
        row = RowLanes(row, math3d::RotationXRows(x.c, x.s));
        row = RowLanes(row, math3d::RotationYRows(y.c, y.s));
        row = RowLanes(row, math3d::ScaleRows(1.0f, 1.0f, 1.0f));
    }
    return row;
}

// The facing posture's rows: (right, 0), (up, 0), (-normal, 0), (0, 0, 0, 1).
inline math3d::SRows FacingPostureRows(const math3d::S3D& right, const math3d::S3D& up, const math3d::S3D& n) {
    return math3d::Rows(_mm_setr_ps(right.x, right.y, right.z, 0), _mm_setr_ps(up.x, up.y, up.z, 0),
                        _mm_setr_ps(-n.x, -n.y, -n.z, 0), _mm_setr_ps(0, 0, 0, 1));
}

// The draw rows of a camera-facing billboard of a top-level group (the draw matrix the identity)
// without the products, when the posture rows and the particle's place are finite: they equal
// the products' then. A size row's sums are its one product among signed zeros (0 times a finite
// posture value), ending with +0 from the posture's last row, so that product with a zero made
// +0; the identity and the move to the particle add only signed zeros to it (its last lane is +0).
// The translation row is multiplied out as the product does it. False (d unusable) when a value
// is not finite.
[[gnu::always_inline]] inline bool FacingDrawRows(const math3d::SRows& posture, __m128 facingRow, float sx, float sy,
                                                  const math3d::S3D& w, math3d::SRows& d) {
    if (!(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z))) return false;
    const __m128 zero = _mm_setzero_ps();
    d.r[0] = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(sx), posture.r[0]), zero);
    d.r[1] = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(sy), posture.r[1]), zero);
    d.r[2] = _mm_add_ps(posture.r[2], zero);
    const __m128 row = _mm_add_ps(RowLanes(facingRow, posture), zero);
    const __m128 place = _mm_setr_ps(w.x, w.y, w.z, 0.0f);
    d.r[3] = _mm_add_ps(_mm_add_ps(row, zero), _mm_mul_ps(_mm_shuffle_ps(row, row, 0xFF), place));
    return FiniteRows(d);
}

// The draw rows of a camera-facing billboard, any draw matrix and any values: the shape (sizes and
// translation row) times the posture, times the draw matrix, times the move to the particle, with
// the sums of SMatrix::Multiply; drawIsIdentity: the draw matrix is the identity bit for bit.
inline math3d::SRows FacingBillboardRows(const math3d::SRows& posture, __m128 facingRow, float sx, float sy,
                                         const math3d::SMatrix& draw, bool drawIsIdentity, const math3d::S3D& w) {
    const __m128 zero = _mm_setzero_ps();
    const math3d::SRows shape =
        math3d::Rows(_mm_setr_ps(sx, 0, 0, 0), _mm_setr_ps(0, sy, 0, 0), _mm_setr_ps(0, 0, 1, 0), facingRow);
    math3d::SRows d = math3d::Product(shape, posture);
    if (drawIsIdentity && FiniteRows(d)) {
        for (__m128& r : d.r) r = _mm_add_ps(r, zero);
    } else {
        d = math3d::Product(d, math3d::LoadRows(draw));
    }
    if (FiniteRows(d) && std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) {
        // Lane 3: (w + 0) + w x 0, which is w + 0 for a finite w.
        const __m128 place = _mm_setr_ps(w.x, w.y, w.z, 0.0f);
        for (__m128& r : d.r) r = _mm_add_ps(_mm_add_ps(r, zero), _mm_mul_ps(_mm_shuffle_ps(r, r, 0xFF), place));
    } else {
        d = math3d::Product(d, math3d::TranslationRows(w.x, w.y, w.z));
    }
    return d;
}

#endif

}  // namespace plovengine
