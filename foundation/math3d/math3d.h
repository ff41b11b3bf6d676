// Single-precision vectors, row-vector 4x4 matrices, rotation quaternions and float colours
// shared by the 2-D parts engine and the 3-D engine. A point is a row multiplied by the
// matrix from the left, so translation sits in the last row and A x B applies A first.
// Every angle taken or returned is in degrees.
#pragma once

#include <cstdint>

#include "foundation/common/poweroftwo.h"
#include "foundation/common/values.h"

namespace math3d {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kPi = 3.14159265f;

struct SMatrix;
struct SQuaternion;

struct S3D {
    float x = 0, y = 0, z = 0;

    // (x, y, z, 1) x M divided by the resulting w, except that w = 1 and w = 0 leave the
    // product undivided.
    void TransformCoord(S3D& out, const SMatrix& m) const;
    S3D TransformCoord(const SMatrix& m) const;
    // The same in place, but w = 0 keeps the old value.
    void TransformCoordInPlace(const SMatrix& m);
    // Unit vector; a zero-length vector is copied unchanged.
    void Normalize(S3D& out) const;
    S3D Normalize() const;

    S3D operator+(const S3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
    S3D operator-(const S3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
    S3D operator-() const { return {-x, -y, -z}; }
    bool operator==(const S3D& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct S2D {
    float x = 0, y = 0;

    // Truncated toward zero; values beyond the int range saturate and NaN gives 0.
    common::CPoint ToPoint() const;
};

struct SMatrix {
    // m[row][col], row after row. Starts as the identity.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    void SetIdentity();
    void Assign(const SMatrix& other);
    SMatrix& CopyTo(SMatrix& destination) const;
    // Rows 0..2 are a, b, c with 0 in column 3; row 3 is (0, 0, 0, 1).
    void SetAxes(const S3D& a, const S3D& b, const S3D& c);
    void SetTranslation(const S3D& v);
    void SetTranslation(float x, float y, float z);
    void SetScaling(const S3D& v);
    void SetScaling(float x, float y, float z);
    void SetRotationX(float degrees);
    void SetRotationY(float degrees);
    // Half a turn about Z, from the cosine and sine of the float constant pi.
    void SetRotationZ180();

    // out = a x b (apply a, then b). out may be a or b.
    static void Multiply(SMatrix& out, const SMatrix& a, const SMatrix& b);
    void Transpose(SMatrix& out) const;
    // General inverse by cofactors. A singular matrix is not detected and gives
    // non-finite values.
    void Inverse(SMatrix& out) const;
    void ToQuaternion(SQuaternion& out) const;

    bool operator==(const SMatrix& o) const;
};

struct SQuaternion {
    // Starts as the identity rotation.
    float x = 0, y = 0, z = 0, w = 1;

    void ToMatrix(SMatrix& out) const;
    // Rotation about X first, then Y, then Z.
    void SetEulerDegrees(const S3D& angles);
    void ToEulerDegrees(S3D& out) const;
    // From this (t = 0) to other (t = 1) the short way round; nearly equal rotations are
    // blended linearly and not normalised.
    void Slerp(const SQuaternion& other, float t, SQuaternion& out) const;
};

struct SColorF {
    float r = 0, g = 0, b = 0, a = 0;

    bool operator<(const SColorF& o) const;
    bool operator>(const SColorF& o) const { return o < *this; }
    // 0xAARRGGBB: each channel times 255, truncated toward zero, clamped to 0..255.
    uint32_t ToARGB() const;
};

SMatrix MakeRotationXMatrix(float c, float s);
SMatrix MakeRotationYMatrix(float c, float s);
SMatrix MakeRotationZMatrix(float c, float s);
SMatrix MakeTranslationMatrix(float x, float y, float z);
SMatrix MakeScaleMatrix(float x, float y, float z);
// Rotate, then translate.
SMatrix MakeMatrixFromQuaternionAndPosition(const SQuaternion& rotation, const S3D& position);

// (p1 - p0) x (p2 - p1), normalised; the zero vector when that has length 0.
void ComputeTriangleNormal(S3D& out, const S3D& p0, const S3D& p1, const S3D& p2);
S3D ComputeTriangleNormal(const S3D& p0, const S3D& p1, const S3D& p2);

// For a pair of vectors side by side (a vertex position and its normal): out[0] = -in[0],
// out[1] = in[1]. out may be in.
void NegateFirstVector(S3D* out, const S3D* in);

}  // namespace math3d
