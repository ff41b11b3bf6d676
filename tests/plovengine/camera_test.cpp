// Projection, camera matrices, the view volume, closest points of segments and the rotation record.
#include "plovengine/scene/camera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using math3d::S3D;
using math3d::SMatrix;
using plovengine::CCamera;
using plovengine::CProjection;
using plovengine::SFrustum;

// The tolerance applies to x, y and z separately, not to the distance between the points. The
// default of 1e-5 suits coordinates of about unit size, so pass a wider one for large values.
void ExpectNear(const S3D& a, const S3D& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares exactly with 0, so -0 is not counted while a NaN or a tiny rounding residue is.
int CountNonZero(const SMatrix& m) {
    int n = 0;
    for (const auto& row : m.m)
        for (float v : row) n += v != 0;
    return n;
}

TEST(Projection, PerspectiveTermsAreExact) {
    CProjection p;
    // With row vectors, depth is (z * 10/9 - 100/9) / z: z = 10 gives 0 and z = 100 gives 1. A
    // field of view of 90 degrees makes the x scale cot(45) = 1, and y is that times 1280/720 =
    // 16/9.
    p.Set(1280, 720, 10, 100, 90);
    EXPECT_EQ(p.matrix.m[0][0], 1.0f);
    EXPECT_EQ(p.matrix.m[1][1], static_cast<float>(16.0 / 9.0));
    EXPECT_EQ(p.matrix.m[2][2], static_cast<float>(10.0 / 9.0));
    EXPECT_EQ(p.matrix.m[3][2], static_cast<float>(-100.0 / 9.0));
    EXPECT_EQ(p.matrix.m[2][3], 1.0f);
    EXPECT_EQ(p.matrix.m[3][3], 0.0f);
    // The five terms checked above are the whole matrix; a stray value in another cell fails here.
    EXPECT_EQ(CountNonZero(p.matrix), 5);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_EQ(p.nearZ, 10.0f);
    EXPECT_EQ(p.farZ, 100.0f);
    EXPECT_EQ(p.fieldOfView, 90.0f);
}

TEST(Projection, ZeroOrNegativeFieldOfViewIsOrthographic) {
    CProjection p;
    // A negative field of view is used, with its sign dropped, as the x scale itself: -0.01 gives
    // 0.01. Depth becomes (z - 10) / 90 and w stays 1, so there is no perspective divide.
    p.Set(1280, 720, 10, 100, -0.01f);
    EXPECT_EQ(p.matrix.m[0][0], 0.01f);
    EXPECT_EQ(p.matrix.m[1][1], 0.01f * 1280.0f / 720.0f);
    EXPECT_EQ(p.matrix.m[2][2], static_cast<float>(1.0 / 90.0));
    EXPECT_EQ(p.matrix.m[3][2], static_cast<float>(-10.0 / 90.0));
    EXPECT_EQ(p.matrix.m[3][3], 1.0f);
    EXPECT_EQ(p.matrix.m[2][3], 0.0f);
    EXPECT_EQ(p.fieldOfView, -0.01f);
    // Zero also takes the orthographic branch, where it is a scale of 0 and flattens x and y.
    p.Set(1280, 720, 10, 100, 0);
    EXPECT_EQ(p.matrix.m[0][0], 0.0f);
    EXPECT_EQ(p.matrix.m[1][1], 0.0f);
}

TEST(Projection, DegenerateViewsGiveFiniteMatrices) {
    struct Case {
        int32_t w, h;
        float n, f, fov;
    };
    // Near equal to far makes the depth range 0, and a height of 0 makes the aspect ratio's
    // divisor 0. Both are tried in each projection mode, and the last case combines them.
    for (const Case c : {Case{1280, 720, 10, 10, 90}, Case{1280, 720, 10, 10, -1}, Case{1280, 0, 10, 100, 45},
                         Case{1280, 0, 10, 100, -1}, Case{0, 0, 0, 0, 45}}) {
        CProjection p;
        p.Set(c.w, c.h, c.n, c.f, c.fov);
        for (const auto& row : p.matrix.m)
            for (float v : row) EXPECT_TRUE(std::isfinite(v)) << c.w << "x" << c.h << " fov " << c.fov;
        // The terms that would divide by zero are expected to be exactly 0, not merely finite.
        if (c.n == c.f) {
            EXPECT_EQ(p.matrix.m[2][2], 0.0f);
            EXPECT_EQ(p.matrix.m[3][2], 0.0f);
        }
        if (c.h == 0) {
            EXPECT_EQ(p.matrix.m[1][1], 0.0f);
        }
    }
}

TEST(Camera, ViewMatrixPlacesAndTurns) {
    CCamera camera;
    EXPECT_EQ(plovengine::GetViewMatrix(camera), SMatrix());
    camera.yaw = 90;
    // At yaw 90 the camera looks along -x, so a point on +x lies behind it, at negative view z.
    ExpectNear(S3D{1, 0, 0}.TransformCoord(plovengine::GetViewMatrix(camera)), {0, 0, -1});
    // Moved and pitched: the camera's own position maps to the origin and the inverse rotation
    // undoes the view's rotation.
    camera = {{3, -2, 7}, 30, -20};
    const SMatrix view = plovengine::GetViewMatrix(camera);
    ExpectNear(camera.position.TransformCoord(view), {0, 0, 0});
    SMatrix product;
    // The view moves by -position and then rotates. Multiplying the inverse rotation on afterwards
    // leaves only the move: (1, 2, 3) becomes (-2, 4, -4).
    SMatrix::Multiply(product, view, plovengine::GetInverseRotationMatrix(camera));
    ExpectNear(S3D{1, 2, 3}.TransformCoord(product), S3D{1, 2, 3} - camera.position);
    // The pose's rotation is the view's rotation part.
    const plovengine::SCameraPose pose = plovengine::GetPose(camera);
    SMatrix fromPose;
    pose.rotation.ToMatrix(fromPose);
    SMatrix rotation = view;
    // Row 3 holds the translation; clearing it leaves the pure rotation to compare with the pose.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(fromPose.m[i][j], rotation.m[i][j], 1e-5f) << i << j;
    EXPECT_EQ(pose.position, camera.position);
}

TEST(Frustum, SquareViewAtNinetyDegreesHasFortyFiveDegreeSides) {
    CProjection projection;
    projection.Set(100, 100, 1, 50, 90);
    SFrustum frustum;
    frustum.Build(CCamera{}, projection);
    const float h = std::sqrt(0.5f);
    // Normals point into the volume, and a point is inside where dot(normal, p) + c is not
    // negative. The four sides pass through the camera, hence c = 0; near gives z - 1 and far
    // gives 50 - z.
    const S3D normals[6] = {{h, 0, h}, {-h, 0, h}, {0, -h, h}, {0, h, h}, {0, 0, 1}, {0, 0, -1}};
    const float constants[6] = {0, 0, 0, 0, -1, 50};
    for (int i = 0; i < 6; ++i) {
        ExpectNear(frustum.planes[i].normal, normals[i]);
        EXPECT_NEAR(frustum.planes[i].c, constants[i], 1e-5f) << i;
    }
    struct Case {
        S3D p;
        bool inside;
    };
    // At z = 10 the volume reaches 10 to each side, so 9.9 is in and 10.1 is out. Depths 0.5 and
    // 50.5 fall just outside the range 1 to 50.
    for (const Case c : {Case{{0, 0, 10}, true}, Case{{9.9f, -9.9f, 10}, true}, Case{{10.1f, 0, 10}, false},
                         Case{{0, -10.1f, 10}, false}, Case{{0, 0, 0.5f}, false}, Case{{0, 0, 50.5f}, false},
                         Case{{0, 0, -10}, false}})
        EXPECT_EQ(frustum.Contains(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(Frustum, FollowsTheCameraAndAHeightOfZeroStaysFinite) {
    CProjection projection;
    projection.Set(100, 100, 1, 50, 90);
    SFrustum frustum;
    // Turned to look along -x from (5, 0, 0).
    frustum.Build(CCamera{{5, 0, 0}, 90, 0}, projection);
    // This point is 10 ahead of the camera and the next one 10 behind it.
    EXPECT_TRUE(frustum.Contains({-5, 0, 0}));
    EXPECT_FALSE(frustum.Contains({15, 0, 0}));
    // A height of 0 leaves the projection's y scale at 0, and the planes must still come out
    // finite.
    projection.Set(100, 0, 1, 50, 90);
    frustum.Build(CCamera{}, projection);
    for (const auto& plane : frustum.planes) EXPECT_TRUE(std::isfinite(plane.c) && std::isfinite(plane.normal.y));
}

TEST(Segments, ClosestPoints) {
    // s and t are fractions along p1 to q1 and p2 to q2, from 0 to 1; distance2 is squared.
    struct Case {
        S3D p1, q1, p2, q2;
        float s, t, distance2;
    };
    // In the last case s = 0 gives t = -3, which is clamped to 0. Projecting p2 back onto the
    // first segment gives s = 3, clamped to 1, so the squared distance is 2 * 2 + 1 * 1 = 5.
    const std::vector<Case> cases = {
        // crossing at right angles, one above the other
        {{-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 1, 1}, 0.5f, 0.5f, 1},
        // parallel: s = 0 and t follows from the start of the first
        {{0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {1, 1, 0}, 0, 0.5f, 1},
        // both points
        {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}, 0, 0, 25},
        // first a point, second a segment: t clamped to 1
        {{5, 0, 0}, {5, 0, 0}, {0, 0, 0}, {2, 0, 0}, 0, 1, 9},
        // second a point: s from the projection onto the first
        {{0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 2, 0}, 0.25f, 0, 4},
        // parallel, t below 0: clamped, and s is found again
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {4, 1, 0}, 1, 0, 5},
    };
    for (const Case& c : cases) {
        plovengine::SSegmentClosest out;
        const float d2 = plovengine::ClosestPointsOfSegments(c.p1, c.q1, c.p2, c.q2, out);
        EXPECT_FLOAT_EQ(out.s, c.s);
        EXPECT_FLOAT_EQ(out.t, c.t);
        EXPECT_FLOAT_EQ(d2, c.distance2);
    }
}

TEST(EulerRotation, AnglesTurnAboutYThenXThenZ) {
    plovengine::SEulerRotation r;
    // Angles are in degrees. Writing them does not touch the matrix, so UpdateMatrix has to follow
    // each change.
    r.angles[0] = 90;
    r.UpdateMatrix();
    ExpectNear(S3D{1, 0, 0}.TransformCoord(r.matrix), {0, 0, -1});
    // The y axis stays put, which shows that angles[0] turns about y.
    ExpectNear(S3D{0, 1, 0}.TransformCoord(r.matrix), {0, 1, 0});
    r.angles[0] = 0, r.angles[1] = 90;
    r.UpdateMatrix();
    ExpectNear(S3D{0, 1, 0}.TransformCoord(r.matrix), {0, 0, 1});
}

TEST(EulerRotation, ReadNeedsTwelveBytes) {
    plovengine::SEulerRotation r;
    r.angles[0] = 45;
    r.UpdateMatrix();
    const SMatrix before = r.matrix;
    const float angles[3] = {90, 0, 30};
    std::vector<uint8_t> bytes(12);
    std::memcpy(bytes.data(), angles, 12);
    // One byte short of three floats. A failed Read must change neither the angles, the matrix nor
    // the reader's position, so nothing is half loaded.
    const std::vector<uint8_t> shortImage(bytes.begin(), bytes.begin() + 11);
    fileimage::CFileImageAnalyser shortReader(shortImage);
    EXPECT_FALSE(r.Read(shortReader));
    EXPECT_EQ(r.angles[0], 45.0f);
    EXPECT_EQ(r.matrix, before);
    EXPECT_EQ(shortReader.GetPosition(), 0u);
    fileimage::CFileImageAnalyser reader(bytes);
    ASSERT_TRUE(r.Read(reader));
    EXPECT_EQ(reader.GetPosition(), 12u);
    EXPECT_EQ(r.angles[2], 30.0f);
    // Read has to refresh the matrix as well as the angles, so the result must equal one built
    // through UpdateMatrix from the same values.
    plovengine::SEulerRotation expected;
    expected.angles[0] = 90, expected.angles[2] = 30;
    expected.UpdateMatrix();
    EXPECT_EQ(r.matrix, expected.matrix);
}

}  // namespace
