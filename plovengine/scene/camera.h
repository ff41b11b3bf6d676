// The scene camera's maths: the projection record, the view matrices and pose, the six planes of
// the view volume, the closest points of two segments and an instance's rotation record. Angles
// are degrees; matrices are row-vector (a point is a row multiplied from the left).
#pragma once

#include <cstdint>

#include "foundation/fileimage/fileimage.h"
#include "foundation/math3d/math3d.h"

namespace plovengine {

// The projection of a scene: a positive field of view (horizontal, degrees) is a perspective,
// zero or a negative value an orthographic projection scaled by its magnitude.
class CProjection {
public:
    // Builds the matrix and keeps the five values as given.
    void Set(int32_t width, int32_t height, float nearZ, float farZ, float fieldOfView);
    // Only the matrix.
    void SetOrthographic(int32_t width, int32_t height, float nearZ, float farZ, float scale);

    math3d::SMatrix matrix;
    int32_t width = 0;
    int32_t height = 0;
    float nearZ = 0;
    float farZ = 0;
    float fieldOfView = 0;
};

struct CCamera {
    math3d::S3D position;
    float yaw = 0;    // about Y, degrees
    float pitch = 0;  // about X, degrees
};

// Trans(-position) x RotY(yaw) x RotX(pitch).
math3d::SMatrix GetViewMatrix(const CCamera& camera);
// RotX(-pitch) x RotY(-yaw): camera-space directions into world space.
math3d::SMatrix GetInverseRotationMatrix(const CCamera& camera);
struct SCameraPose {
    math3d::SQuaternion rotation;
    math3d::S3D position;
};
SCameraPose GetPose(const CCamera& camera);

// The view volume's planes, normals pointing inwards: side planes 1-4, near, far.
struct SFrustum {
    struct SPlane {
        math3d::S3D normal;
        float c = 0;
        float Value(const math3d::S3D& p) const { return normal.x * p.x + normal.y * p.y + normal.z * p.z + c; }
    };
    SPlane planes[6];

    void Build(const CCamera& camera, const CProjection& projection);
    // On the inner side of (or on) every plane.
    bool Contains(const math3d::S3D& p) const;
};

struct SSegmentClosest {
    float s = 0, t = 0;  // parameters along the first and the second segment
    math3d::S3D c1, c2;  // the closest points
};
// Squared distance between the closest points of the segments p1-q1 and p2-q2.
float ClosestPointsOfSegments(const math3d::S3D& p1, const math3d::S3D& q1, const math3d::S3D& p2,
                              const math3d::S3D& q2, SSegmentClosest& out);

// An instance's rotation: angles about Y, X and Z in degrees and the matrix made from them.
struct SEulerRotation {
    float angles[3] = {0, 0, 0};
    math3d::SMatrix matrix;

    // RotY(angles[0]) x RotX(angles[1]) x RotZ(angles[2]).
    void UpdateMatrix();
    // Three little-endian floats; fewer than 12 bytes left: false and nothing changes.
    bool Read(fileimage::CFileImageAnalyser& reader);
};

}  // namespace plovengine
