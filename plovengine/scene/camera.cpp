#include "plovengine/scene/camera.h"

#include <algorithm>
#include <cmath>

namespace plovengine {
namespace {

using math3d::S3D;
using math3d::SMatrix;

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

SMatrix CameraMul(const SMatrix& a, const SMatrix& b) {
    SMatrix out;
    SMatrix::Multiply(out, a, b);
    return out;
}

// Row vector times the upper 3 x 3.
S3D Rotate(const S3D& v, const SMatrix& r) {
    const auto& m = r.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

float CameraDot(const S3D& a, const S3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
S3D CameraScale(const S3D& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace

void CProjection::Set(int32_t w, int32_t h, float n, float f, float fov) {
    if (fov > 0) {
        SMatrix m = Zero();
        const double t = std::tan(static_cast<double>(fov) * 0.5 * 0.017453292519943295);
        if (t != 0) {
            m.m[0][0] = static_cast<float>(1.0 / t);
            // A view of height 0 would put infinities into the matrix: the term stays 0, as in
            // the orthographic branch.
            m.m[1][1] = h == 0 ? 0.0f : static_cast<float>(static_cast<double>(w) / (static_cast<double>(h) * t));
        }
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
    width = w, height = h, nearZ = n, farZ = f, fieldOfView = fov;
}

void CProjection::SetOrthographic(int32_t w, int32_t h, float n, float f, float scale) {
    SMatrix m = Zero();
    m.m[0][0] = scale;
    m.m[1][1] = h == 0 ? 0.0f : scale * static_cast<float>(w) / static_cast<float>(h);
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
    return CameraMul(CameraMul(math3d::MakeTranslationMatrix(-p.x, -p.y, -p.z), RotY(camera.yaw)), RotX(camera.pitch));
}

SMatrix GetInverseRotationMatrix(const CCamera& camera) { return CameraMul(RotX(-camera.pitch), RotY(-camera.yaw)); }

SCameraPose GetPose(const CCamera& camera) {
    SCameraPose pose;
    CameraMul(RotY(camera.yaw), RotX(camera.pitch)).ToQuaternion(pose.rotation);
    pose.position = camera.position;
    return pose;
}

void SFrustum::Build(const CCamera& camera, const CProjection& projection) {
    const SMatrix r = GetInverseRotationMatrix(camera);
    const S3D& p = camera.position;
    const float a = 1.0f / std::tan(projection.fieldOfView * 0.008726646f);
    // A view of height 0 gives 0 instead of an infinity.
    const float b = projection.height == 0
                        ? 0.0f
                        : static_cast<float>(projection.width) / static_cast<float>(projection.height) * a;
    const S3D sides[4] = {{a, 0, 1}, {-a, 0, 1}, {0, -b, 1}, {0, b, 1}};
    for (int i = 0; i < 4; ++i) {
        const S3D n = Rotate(sides[i].Normalize(), r);
        planes[i] = {n, -CameraDot(n, p)};
    }
    const S3D f = Rotate({0, 0, 1}, r);
    planes[4] = {f, -CameraDot(f, p + CameraScale(f, projection.nearZ))};
    planes[5] = {-f, -CameraDot(-f, p + CameraScale(f, projection.farZ))};
}

bool SFrustum::Contains(const S3D& p) const {
    for (const SPlane& plane : planes)
        if (!(plane.Value(p) >= 0)) return false;
    return true;
}

float ClosestPointsOfSegments(const S3D& p1, const S3D& q1, const S3D& p2, const S3D& q2, SSegmentClosest& out) {
    constexpr float kEps = 1.1920929e-7f;
    const S3D d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float A = CameraDot(d1, d1), E = CameraDot(d2, d2), F = CameraDot(d2, r);
    float s = 0, t = 0;
    if (A <= kEps && E <= kEps) {
        out = {0, 0, p1, p2};
        const S3D d = p1 - p2;
        return CameraDot(d, d);
    }
    if (A <= kEps) {
        t = std::clamp(F / E, 0.0f, 1.0f);
    } else {
        const float C = CameraDot(d1, r);
        if (E <= kEps) {
            s = std::clamp(-C / A, 0.0f, 1.0f);
        } else {
            const float B = CameraDot(d1, d2);
            const float denom = A * E - B * B;
            s = denom != 0 ? std::clamp((B * F - C * E) / denom, 0.0f, 1.0f) : 0.0f;
            t = (B * s + F) / E;
            if (t < 0) {
                t = 0, s = std::clamp(-C / A, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1, s = std::clamp((B - C) / A, 0.0f, 1.0f);
            }
        }
    }
    out = {s, t, p1 + CameraScale(d1, s), p2 + CameraScale(d2, t)};
    const S3D d = out.c1 - out.c2;
    return CameraDot(d, d);
}

void SEulerRotation::UpdateMatrix() {
    matrix = CameraMul(CameraMul(RotY(angles[0]), RotX(angles[1])), RotZ(angles[2]));
    matrix.m[3][0] = matrix.m[3][1] = matrix.m[3][2] = 0;
    matrix.m[3][3] = 1;
}

bool SEulerRotation::Read(fileimage::CFileImageAnalyser& reader) {
    if (reader.GetRemaining() < 12) return false;
    for (float& a : angles) reader.ReadFloat(a);
    UpdateMatrix();
    return true;
}

}  // namespace plovengine
