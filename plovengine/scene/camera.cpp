/*
 * Turns a camera's position and angles and a projection record into matrices, a pose and the
 * planes of the view volume. Since points are rows, the left factor of a Product acts first, and
 * the order of factors matters throughout. SFrustum::Build sets its planes up in camera space from
 * the values CProjection::Set stored, then carries them into the world with
 * GetInverseRotationMatrix. The segment distance and the rotation record stand apart from the
 * camera.
 */
#include "plovengine/scene/camera.h"

#include <algorithm>
#include <cmath>

#include "foundation/math3d/vectors.h"

namespace plovengine {
namespace {

using math3d::Dot;
using math3d::Product;
using math3d::S3D;
using math3d::Scaled;
using math3d::SMatrix;
using math3d::TransformNormal;

// Clears every term explicitly, so the projection builders need to set only the non-zero ones.
SMatrix Zero() {
    SMatrix m;
    for (auto& row : m.m)
        for (float& v : row) v = 0;
    return m;
}

SMatrix RotX(float degrees) {
    const float a = degrees * math3d::kDegToRad;
    return math3d::MakeRotationXMatrix(std::cos(a), std::sin(a));
}
SMatrix RotY(float degrees) {
    const float a = degrees * math3d::kDegToRad;
    return math3d::MakeRotationYMatrix(std::cos(a), std::sin(a));
}
SMatrix RotZ(float degrees) {
    const float a = degrees * math3d::kDegToRad;
    return math3d::MakeRotationZMatrix(std::cos(a), std::sin(a));
}

}  // namespace

void CProjection::Set(int32_t w, int32_t h, float n, float f, float fov) {
    if (fov > 0) {
        SMatrix m = Zero();
        // Half the horizontal angle. At 90 degrees t is 1, so an 800 x 600 view gets an x scale of
        // 1 and a y scale of 1.333.
        const double t = std::tan(static_cast<double>(fov) * 0.5 * 0.017453292519943295);
        if (t != 0) {
            m.m[0][0] = static_cast<float>(1.0 / t);
            // A view of height 0 would put infinities into the matrix: the term stays 0, as in
            // the orthographic branch.
            m.m[1][1] = h == 0 ? 0.0f : static_cast<float>(static_cast<double>(w) / (static_cast<double>(h) * t));
        }
        // After the division by w, depth runs from 0 at the near plane to 1 at the far one. Near 1
        // and far 101 give 1.01 and -1.01: z = 101 becomes (102.01 - 1.01) / 101 = 1.
        const double depth = static_cast<double>(f) - static_cast<double>(n);
        if (depth != 0) {
            m.m[2][2] = static_cast<float>(f / depth);
            m.m[3][2] = static_cast<float>(-(static_cast<double>(f) * n / depth));
        }
        m.m[2][3] = 1.0f;
        matrix = m;
    } else {
        SetOrthographic(w, h, n, f, -fov);
    }
    // SFrustum::Build reads these fields, so they must match the matrix; SetOrthographic called
    // alone does not update them.
    width = w, height = h, nearZ = n, farZ = f, fieldOfView = fov;
}

void CProjection::SetOrthographic(int32_t w, int32_t h, float n, float f, float scale) {
    SMatrix m = Zero();
    m.m[0][0] = scale;
    m.m[1][1] = h == 0 ? 0.0f : scale * static_cast<float>(w) / static_cast<float>(h);
    // Depth is linear here, as w stays 1: near 10 and far 110 put z = 60 at 0.5.
    const double depth = static_cast<double>(f) - static_cast<double>(n);
    if (depth != 0) {
        m.m[2][2] = static_cast<float>(1.0 / depth);
        m.m[3][2] = static_cast<float>(-(static_cast<double>(n) / depth));
    }
    m.m[3][3] = 1.0f;
    matrix = m;
}

SMatrix GetViewMatrix(const CCamera& camera) {
    const S3D& p = camera.position;
    return Product(Product(math3d::MakeTranslationMatrix(-p.x, -p.y, -p.z), RotY(camera.yaw)), RotX(camera.pitch));
}

// Undoes the view's rotation by negating the angles and reversing the order. It carries no
// translation, so it suits directions, not points.
SMatrix GetInverseRotationMatrix(const CCamera& camera) { return Product(RotX(-camera.pitch), RotY(-camera.yaw)); }

SCameraPose GetPose(const CCamera& camera) {
    SCameraPose pose;
    Product(RotY(camera.yaw), RotX(camera.pitch)).ToQuaternion(pose.rotation);
    pose.position = camera.position;
    return pose;
}

void SFrustum::Build(const CCamera& camera, const CProjection& projection) {
    const SMatrix r = GetInverseRotationMatrix(camera);
    const S3D& p = camera.position;
    // The factor is half a degree in radians. The side planes pass through the camera: at 90
    // degrees a is 1 and the second plane keeps x <= z, so camera-space point (3, 0, 2) gives a
    // negative value and is outside.
    const float a = 1.0f / std::tan(projection.fieldOfView * 0.008726646f);
    // A view of height 0 gives 0 instead of an infinity.
    const float b = projection.height == 0
                        ? 0.0f
                        : static_cast<float>(projection.width) / static_cast<float>(projection.height) * a;
    const S3D sides[4] = {{a, 0, 1}, {-a, 0, 1}, {0, -b, 1}, {0, b, 1}};
    for (int i = 0; i < 4; ++i) {
        const S3D n = TransformNormal(sides[i].Normalize(), r);
        planes[i] = {n, -Dot(n, p)};
    }
    const S3D f = TransformNormal({0, 0, 1}, r);
    // The value is the depth minus nearZ here and farZ minus the depth for the next plane, whose
    // normal is reversed to point inwards.
    planes[4] = {f, -Dot(f, p + Scaled(f, projection.nearZ))};
    planes[5] = {-f, -Dot(-f, p + Scaled(f, projection.farZ))};
}

bool SFrustum::Contains(const S3D& p) const {
    // The negated test also puts a point with NaN coordinates outside.
    for (const SPlane& plane : planes)
        if (!(plane.Value(p) >= 0)) return false;
    return true;
}

float ClosestPointsOfSegments(const S3D& p1, const S3D& q1, const S3D& p2, const S3D& q2, SSegmentClosest& out) {
    constexpr float kEps = 1.1920929e-7f;
    const S3D d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float A = Dot(d1, d1), E = Dot(d2, d2), F = Dot(d2, r);
    float s = 0, t = 0;
    // A and E are squared lengths; a segment this short is treated as a point, which avoids
    // dividing by almost nothing.
    if (A <= kEps && E <= kEps) {
        out = {0, 0, p1, p2};
        const S3D d = p1 - p2;
        return Dot(d, d);
    }
    if (A <= kEps) {
        t = std::clamp(F / E, 0.0f, 1.0f);
    } else {
        const float C = Dot(d1, r);
        if (E <= kEps) {
            s = std::clamp(-C / A, 0.0f, 1.0f);
        } else {
            const float B = Dot(d1, d2);
            const float denom = A * E - B * B;
            // Parallel segments have no single answer, so s starts at 0 and the clamping of t
            // corrects it. For (0,0,0)-(2,0,0) and (1,1,0)-(3,1,0), t comes out as -0.5, is held
            // at 0, and s becomes 0.5: squared distance 1.
            s = denom != 0 ? std::clamp((B * F - C * E) / denom, 0.0f, 1.0f) : 0.0f;
            t = (B * s + F) / E;
            // Once t is held at an end, the old s no longer fits, so s is found again as the
            // closest point to that end.
            if (t < 0) {
                t = 0, s = std::clamp(-C / A, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1, s = std::clamp((B - C) / A, 0.0f, 1.0f);
            }
        }
    }
    out = {s, t, p1 + Scaled(d1, s), p2 + Scaled(d2, t)};
    const S3D d = out.c1 - out.c2;
    return Dot(d, d);
}

// Must run after any change to the angles, or the matrix keeps the old rotation.
void SEulerRotation::UpdateMatrix() {
    matrix = Product(Product(RotY(angles[0]), RotX(angles[1])), RotZ(angles[2]));
    matrix.m[3][0] = matrix.m[3][1] = matrix.m[3][2] = 0;
    matrix.m[3][3] = 1;
}

bool SEulerRotation::Read(fileimage::CFileImageAnalyser& reader) {
    // Checking all 12 bytes first keeps a short image from replacing only some of the angles.
    if (reader.GetRemaining() < 12) return false;
    for (float& a : angles) reader.ReadFloat(a);
    UpdateMatrix();
    return true;
}

}  // namespace plovengine
