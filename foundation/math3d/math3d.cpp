/*
 * Implements the vector, matrix, quaternion and colour operations on row vectors: a point is
 * multiplied from the left, translation sits in row 3, and in a product the left matrix acts
 * first. Rotations are built from a cosine and a sine, and Euler angles reach quaternions and come
 * back by way of a matrix, so the signs in the builders, ToMatrix, ToQuaternion and ToEulerDegrees
 * must agree. Changing one of them alone breaks the round trip.
 */
#include "foundation/math3d/math3d.h"

#include <cmath>
#include <limits>

#include "foundation/math3d/rows.h"
#include "foundation/math3d/vectors.h"

namespace math3d {

namespace {

// Float to int32 toward zero without the undefined behaviour of an out-of-range cast.
int32_t TruncToInt(float v) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(v)) return 0;
    // The bound is 2^31 itself, because the largest int32 has no exact float value; `>=` therefore
    // catches the first float that does not fit.
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A default SMatrix is the identity, which SetIdentity and MakeTranslationMatrix rely on; builders
// that set only some elements of another kind of matrix start from this one instead.
SMatrix Zero() {
    SMatrix r;
    for (auto& row : r.m)
        for (float& e : row) e = 0;
    return r;
}

}  // namespace

// ---- S3D ----

void S3D::TransformCoord(S3D& out, const SMatrix& mat) const {
    const auto& m = mat.m;
    const float X = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const float Y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const float Z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    const float W = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    // The sums are complete before `out` is written, so `out` may be this very point. With W = 2,
    // sums of (4, 6, 8) become (2, 3, 4); with W = 0 they are stored undivided, which avoids
    // infinities.
    if (W != 1.0f && W != 0.0f)
        out = {X / W, Y / W, Z / W};
    else
        out = {X, Y, Z};
}

S3D S3D::TransformCoord(const SMatrix& m) const {
    S3D out;
    TransformCoord(out, m);
    return out;
}

// A point whose W comes out 0 stays as it was, whereas TransformCoord would store the undivided
// sums.
void S3D::TransformCoordInPlace(const SMatrix& mat) {
    const auto& m = mat.m;
    const float W = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    if (W == 0.0f) return;
    TransformCoord(*this, mat);
}

void S3D::Normalize(S3D& out) const {
    const float len = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction and is passed on unchanged, where dividing would give NaN.
    if (len == 0.0f)
        out = *this;
    else
        out = {x / len, y / len, z / len};
}

S3D S3D::Normalize() const {
    S3D out;
    Normalize(out);
    return out;
}

// ---- S2D ----

common::CPoint S2D::ToPoint() const { return {TruncToInt(x), TruncToInt(y)}; }

// ---- SMatrix ----

void SMatrix::SetIdentity() { *this = SMatrix(); }

void SMatrix::Assign(const SMatrix& other) { *this = other; }

SMatrix& SMatrix::CopyTo(SMatrix& destination) const {
    destination = *this;
    return destination;
}

// The vectors become rows, so the matrix maps the x axis (1, 0, 0) to `a`, y to `b` and z to `c`.
// Any translation held before is cleared.
void SMatrix::SetAxes(const S3D& a, const S3D& b, const S3D& c) {
    *this = Zero();
    m[0][0] = a.x, m[0][1] = a.y, m[0][2] = a.z;
    m[1][0] = b.x, m[1][1] = b.y, m[1][2] = b.z;
    m[2][0] = c.x, m[2][1] = c.y, m[2][2] = c.z;
    m[3][3] = 1;
}

void SMatrix::SetTranslation(const S3D& v) { SetTranslation(v.x, v.y, v.z); }
void SMatrix::SetTranslation(float x, float y, float z) { *this = MakeTranslationMatrix(x, y, z); }
void SMatrix::SetScaling(const S3D& v) { SetScaling(v.x, v.y, v.z); }
void SMatrix::SetScaling(float x, float y, float z) { *this = MakeScaleMatrix(x, y, z); }

void SMatrix::SetRotationX(float degrees) {
    const float a = degrees * kDegToRad;
    *this = MakeRotationXMatrix(std::cos(a), std::sin(a));
}

void SMatrix::SetRotationY(float degrees) {
    const float a = degrees * kDegToRad;
    *this = MakeRotationYMatrix(std::cos(a), std::sin(a));
}

// The sine of a rounded pi is not exactly 0, so two off-diagonal elements keep a tiny residue that
// the exact operator== notices.
void SMatrix::SetRotationZ180() { *this = MakeRotationZMatrix(std::cos(kPi), std::sin(kPi)); }

// Transforming by the result equals transforming by `a` and then by `b`; swapping them changes the
// outcome, for instance whether a translation is itself rotated.
void SMatrix::Multiply(SMatrix& out, const SMatrix& a, const SMatrix& b) {
#if defined(__SSE2__)
    StoreRows(out, Product(LoadRows(a), LoadRows(b)));
#else
    SMatrix r = Zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    // Written only when complete, so `out` may be `a` or `b`.
    out = r;
#endif
}

void SMatrix::Transpose(SMatrix& out) const {
    SMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    out = r;
}

// The matrix must be invertible: the determinant is not tested, and 0 makes `inv` infinite and the
// elements infinite or NaN. `out` may be this matrix, since the result is collected in `r`.
void SMatrix::Inverse(SMatrix& out) const {
    // Cofactors through the 2x2 sub-determinants of the top two and bottom two rows.
    const float a00 = m[0][0], a01 = m[0][1], a02 = m[0][2], a03 = m[0][3];
    const float a10 = m[1][0], a11 = m[1][1], a12 = m[1][2], a13 = m[1][3];
    const float a20 = m[2][0], a21 = m[2][1], a22 = m[2][2], a23 = m[2][3];
    const float a30 = m[3][0], a31 = m[3][1], a32 = m[3][2], a33 = m[3][3];

    // s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3; equal numbers mean the same
    // pair of columns, in the order 01, 02, 03, 12, 13, 23.
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;

    const float c5 = a22 * a33 - a32 * a23;
    const float c4 = a21 * a33 - a31 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c1 = a20 * a32 - a30 * a22;
    const float c0 = a20 * a31 - a30 * a21;

    // Each s is paired with the c of the two other columns, hence indices that add up to 5. For a
    // scaling by 2, 4, 8: s0 = 8, c5 = 8, det = 64, and r.m[0][0] = 4 * 8 / 64 = 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float inv = 1.0f / det;

    SMatrix r;
    r.m[0][0] = (a11 * c5 - a12 * c4 + a13 * c3) * inv;
    r.m[0][1] = (-a01 * c5 + a02 * c4 - a03 * c3) * inv;
    r.m[0][2] = (a31 * s5 - a32 * s4 + a33 * s3) * inv;
    r.m[0][3] = (-a21 * s5 + a22 * s4 - a23 * s3) * inv;

    r.m[1][0] = (-a10 * c5 + a12 * c2 - a13 * c1) * inv;
    r.m[1][1] = (a00 * c5 - a02 * c2 + a03 * c1) * inv;
    r.m[1][2] = (-a30 * s5 + a32 * s2 - a33 * s1) * inv;
    r.m[1][3] = (a20 * s5 - a22 * s2 + a23 * s1) * inv;

    r.m[2][0] = (a10 * c4 - a11 * c2 + a13 * c0) * inv;
    r.m[2][1] = (-a00 * c4 + a01 * c2 - a03 * c0) * inv;
    r.m[2][2] = (a30 * s4 - a31 * s2 + a33 * s0) * inv;
    r.m[2][3] = (-a20 * s4 + a21 * s2 - a23 * s0) * inv;

    r.m[3][0] = (-a10 * c3 + a11 * c1 - a12 * c0) * inv;
    r.m[3][1] = (a00 * c3 - a01 * c1 + a02 * c0) * inv;
    r.m[3][2] = (-a30 * s3 + a31 * s1 - a32 * s0) * inv;
    r.m[3][3] = (a20 * s3 - a21 * s1 + a22 * s0) * inv;
    out = r;
}

// Expects a pure rotation with m[3][3] = 1. T is then 4w², so S is 4|w| and the off-diagonal
// differences divided by S give x, y and z.
void SMatrix::ToQuaternion(SQuaternion& out) const {
    const float T = m[0][0] + m[1][1] + m[2][2] + m[3][3];
    SQuaternion q;
    if (T >= 1.0f) {
        const float S = 2.0f * std::sqrt(T);
        q.w = S / 4.0f;
        q.x = (m[1][2] - m[2][1]) / S;
        q.y = (m[2][0] - m[0][2]) / S;
        q.z = (m[0][1] - m[1][0]) / S;
    } else {
        int i;
        // Here w is small, so the largest diagonal element picks the largest of x, y and z as
        // divisor, keeping S well away from 0. A half turn about z has the diagonal -1, -1, 1, 1:
        // T = 0, i = 2, S = 4, and the result is (0, 0, 1, 0).
        if (m[2][2] > (m[0][0] > m[1][1] ? m[0][0] : m[1][1]))
            i = 2;
        else if (m[0][0] > m[1][1])
            i = 0;
        else
            i = 1;
        // j and k follow i cyclically (2 gives 0 and 1), which keeps the sign of w right for each
        // axis.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float S = 2.0f * std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float v[3];
        v[i] = S / 4.0f;
        v[j] = (m[j][i] + m[i][j]) / S;
        v[k] = (m[k][i] + m[i][k]) / S;
        q.x = v[0], q.y = v[1], q.z = v[2];
        q.w = (m[j][k] - m[k][j]) / S;
    }
    out = q;
}

// Exact comparison without tolerance; a matrix holding a NaN is not even equal to itself.
bool SMatrix::operator==(const SMatrix& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

// ---- SQuaternion ----

void SQuaternion::ToMatrix(SMatrix& out) const {
    SMatrix r = Zero();
    // Nothing is normalised, so only a unit quaternion gives a pure rotation. A quarter turn about
    // z has z = w = 0.7071, so m[0][0] = 0 and m[0][1] = 1, as in MakeRotationZMatrix(0, 1).
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + w * z);
    r.m[0][2] = 2 * (x * z - w * y);
    r.m[1][0] = 2 * (x * y - w * z);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + w * x);
    r.m[2][0] = 2 * (x * z + w * y);
    r.m[2][1] = 2 * (y * z - w * x);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    r.m[3][3] = 1;
    out = r;
}

// The turn about x acts first, then y, then z; ToEulerDegrees takes the angles apart on the same
// assumption.
void SQuaternion::SetEulerDegrees(const S3D& angles) {
    const float ax = angles.x * kDegToRad, ay = angles.y * kDegToRad, az = angles.z * kDegToRad;
    SMatrix xy, xyz;
    SMatrix::Multiply(xy, MakeRotationXMatrix(std::cos(ax), std::sin(ax)),
                      MakeRotationYMatrix(std::cos(ay), std::sin(ay)));
    SMatrix::Multiply(xyz, xy, MakeRotationZMatrix(std::cos(az), std::sin(az)));
    // ToQuaternion counts this element in T, so it has to be 1.
    xyz.m[3][3] = 1;
    xyz.ToQuaternion(*this);
}

void SQuaternion::ToEulerDegrees(S3D& out) const {
    SMatrix mat;
    ToMatrix(mat);
    const auto& m = mat.m;
    // Rounding can push the sine of the pitch just past +-1 at a quarter turn, where asin
    // would give NaN for all three angles.
    float sinPitch = -m[0][2];
    if (sinPitch > 1.0f) sinPitch = 1.0f;
    if (sinPitch < -1.0f) sinPitch = -1.0f;
    // asin only covers -90 to 90 degrees, so a pitch set outside that range comes back as a
    // different triple for the same rotation.
    const float ay = std::asin(sinPitch);
    float c = std::cos(ay);
    // Keeps the quotients below finite when the cosine is exactly 0.
    if (c == 0.0f) c = 0.0001f;
    const float ax = std::atan2(m[1][2] / c, m[2][2] / c);
    const float az = std::atan2(m[0][1] / c, m[0][0] / c);
    out = {ax * kRadToDeg, ay * kRadToDeg, az * kRadToDeg};
}

void SQuaternion::Slerp(const SQuaternion& other, float t, SQuaternion& out) const {
    SQuaternion q1 = other;
    float d = x * q1.x + y * q1.y + z * q1.z + w * q1.w;
    // A quaternion and its negative are the same rotation; negating one when the dot product is
    // below 0 takes the shorter way round.
    if (d < 0) {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        d = -d;
    }
    SQuaternion r;
    // Below about 18 degrees between the two, straight interpolation avoids dividing by a sine
    // near 0. The result is not rescaled: at d = 0.95 and t = 0.5 its length is about 0.987.
    if (d >= 0.95f) {
        r.x = x + (q1.x - x) * t;
        r.y = y + (q1.y - y) * t;
        r.z = z + (q1.z - z) * t;
        r.w = w + (q1.w - w) * t;
    } else {
        // d lies from 0 to 0.95 here, so acos is defined and the sine is at least about 0.31.
        const float a = std::acos(d);
        const float s0 = std::sin((1 - t) * a);
        const float s1 = std::sin(t * a);
        const float s = std::sin(a);
        r.x = (x * s0 + q1.x * s1) / s;
        r.y = (y * s0 + q1.y * s1) / s;
        r.z = (z * s0 + q1.z * s1) / s;
        r.w = (w * s0 + q1.w * s1) / s;
    }
    out = r;
}

// ---- SColorF ----

bool SColorF::operator<(const SColorF& o) const {
    // Orders by r, then g, b and a, so a later channel counts only when the earlier ones are
    // equal.
    if (r != o.r) return r < o.r;
    if (g != o.g) return g < o.g;
    if (b != o.b) return b < o.b;
    return a < o.a;
}

uint32_t SColorF::ToARGB() const {
    auto channel = [](float v) -> uint32_t {
        // Truncates rather than rounds: 0.5 gives 127.5 and so 127. TruncToInt saturates huge
        // values and turns NaN into 0, so the clamp below always sees a valid integer.
        int32_t i = TruncToInt(v * 255.0f);
        if (i < 0) i = 0;
        if (i > 255) i = 255;
        return static_cast<uint32_t>(i);
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// ---- builders ----

SMatrix MakeRotationXMatrix(float c, float s) {
    SMatrix r = Zero();
    r.m[0][0] = 1;
    // A positive angle turns y towards z.
    r.m[1][1] = c, r.m[1][2] = s;
    r.m[2][1] = -s, r.m[2][2] = c;
    r.m[3][3] = 1;
    return r;
}

SMatrix MakeRotationYMatrix(float c, float s) {
    SMatrix r = Zero();
    // The minus sign sits in row 0, unlike in the other two builders, because a positive angle
    // turns z towards x.
    r.m[0][0] = c, r.m[0][2] = -s;
    r.m[1][1] = 1;
    r.m[2][0] = s, r.m[2][2] = c;
    r.m[3][3] = 1;
    return r;
}

SMatrix MakeRotationZMatrix(float c, float s) {
    SMatrix r = Zero();
    // A positive angle turns x towards y.
    r.m[0][0] = c, r.m[0][1] = s;
    r.m[1][0] = -s, r.m[1][1] = c;
    r.m[2][2] = 1;
    r.m[3][3] = 1;
    return r;
}

SMatrix MakeTranslationMatrix(float x, float y, float z) {
    SMatrix r;
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
}

SMatrix MakeScaleMatrix(float x, float y, float z) {
    SMatrix r = Zero();
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z, r.m[3][3] = 1;
    return r;
}

SMatrix MakeMatrixFromQuaternionAndPosition(const SQuaternion& rotation, const S3D& position) {
    SMatrix r;
    rotation.ToMatrix(r);
    // Has to follow ToMatrix, which replaces the whole matrix. Points are rotated about the origin
    // first and moved afterwards.
    r.m[3][0] = position.x, r.m[3][1] = position.y, r.m[3][2] = position.z;
    return r;
}

// ---- vectors ----

void ComputeTriangleNormal(S3D& out, const S3D& p0, const S3D& p1, const S3D& p2) {
    const S3D a = p1 - p0;
    // Starting the second edge at p1 instead of p0 leaves the cross product the same. The order of
    // the points decides the side: swapping two of them flips the normal.
    const S3D b = p2 - p1;
    const S3D n = Cross(a, b);
    const float len = Length(n);
    // Points on one line or coinciding span no area, and the normal is then zero instead of NaN.
    if (len == 0.0f)
        out = {0, 0, 0};
    else
        out = {n.x / len, n.y / len, n.z / len};
}

S3D ComputeTriangleNormal(const S3D& p0, const S3D& p1, const S3D& p2) {
    S3D out;
    ComputeTriangleNormal(out, p0, p1, p2);
    return out;
}

void NegateFirstVector(S3D* out, const S3D* in) {
    // Both pointers must refer to two elements. Both inputs are read before anything is written,
    // so `out` may equal or overlap `in`.
    const S3D first = in[0], second = in[1];
    out[0] = -first;
    out[1] = second;
}

}  // namespace math3d
