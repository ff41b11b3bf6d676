// The parts' projection: the camera values, the matrices, quads mapped back onto their pixels,
// the anchors of the origin modes and the point-in-quad tests of hit tests.
#include "partsengine/sprites/projection.h"

#include <cmath>

#include <gtest/gtest.h>

#include "partsengine/sprites/drawstate.h"

namespace {

using namespace partsengine;

float At(const math3d::SMatrix& m, int k) { return m.m[k / 4][k % 4]; }

TEST(Projection, PerspectiveSetupGivesTheScreenAtDepth20) {
    const CProjection p(1280, 720, 30.0f);
    EXPECT_FLOAT_EQ(p.ScreenDepth(), 0.75f);
    EXPECT_EQ(p.Near(), 10.0f);
    EXPECT_EQ(p.Far(), 30.0f);
    EXPECT_NEAR(p.Kx(), 0.0083734f, 1e-7f);
    EXPECT_FLOAT_EQ(p.Ky(), -p.Kx());
    EXPECT_EQ(At(p.Matrix(), 10), 1.5f);
    EXPECT_EQ(At(p.Matrix(), 11), 1.0f);
    EXPECT_EQ(At(p.Matrix(), 14), -15.0f);
    EXPECT_EQ(At(p.Matrix(), 15), 0.0f);
    EXPECT_FLOAT_EQ(At(p.Matrix(), 5), At(p.Matrix(), 0) * 1280.0f / 720.0f);
    // The inverse undoes the projection of a point between the limits.
    const math3d::S3D q = ApplyProjectionMatrix(ApplyProjectionMatrix({0.3f, -0.2f, 17.0f}, p.Matrix()), p.Inverse());
    EXPECT_NEAR(q.x, 0.3f, 1e-5f);
    EXPECT_NEAR(q.y, -0.2f, 1e-5f);
    EXPECT_NEAR(q.z, 17.0f, 1e-4f);
    EXPECT_NEAR(p.NearHalfExtent().x, 10.0 * std::tan(15.0 * 3.14159265358979 / 180.0), 1e-5);
    EXPECT_FLOAT_EQ(p.FarHalfExtent().y, p.FarHalfExtent().x * 720.0f / 1280.0f);
}

TEST(Projection, NegativeFieldOfViewIsOrthographic) {
    const CProjection p(1280, 720, -1.0f);
    EXPECT_EQ(At(p.Matrix(), 0), 1.0f);
    EXPECT_FLOAT_EQ(At(p.Matrix(), 5), 1280.0f / 720.0f);
    EXPECT_EQ(At(p.Matrix(), 10), 0.05f);
    EXPECT_EQ(At(p.Matrix(), 11), 0.0f);
    EXPECT_EQ(At(p.Matrix(), 15), 1.0f);
    EXPECT_FLOAT_EQ(p.ScreenDepth(), 1.0f);
}

TEST(Projection, PointWithWZeroIsReturnedUnchanged) {
    math3d::SMatrix m;
    m.m[2][3] = 1.0f;   // [11]
    m.m[3][3] = -5.0f;  // [15]: w = z - 5
    const math3d::S3D p = ApplyProjectionMatrix({3.0f, 4.0f, 5.0f}, m);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 5.0f);
}

TEST(Projection, IdentityQuadMapsBackOntoItsPixels) {
    const CProjection p(1280, 720, 30.0f);
    const SPointF corners[4] = {{100, 50}, {300, 50}, {100, 150}, {300, 150}};
    SVertex v[4];
    ProjectQuad(math3d::SMatrix(), corners, 640.0f, 360.0f, p, v);
    // Single-precision rounding stays far below a thousandth of a pixel.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x / v[i].w * p.HalfWidth(), corners[i].x, 1e-3f) << i;
        EXPECT_NEAR(-v[i].y / v[i].w * p.HalfHeight(), corners[i].y, 1e-3f) << i;
        EXPECT_FLOAT_EQ(v[i].z / v[i].w, p.ScreenDepth()) << i;
    }
}

TEST(Projection, ZeroAnglesGiveScalingAndPlacementOnly) {
    const CProjection p(1280, 720, 30.0f);
    const math3d::SMatrix w = MakePartWorldMatrix(p, 100.0f, 40.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f);
    math3d::SMatrix expected = math3d::MakeScaleMatrix(2.0f, 3.0f, 1.0f);
    expected.m[3][0] = p.Lift(100.0f, 40.0f).x;
    expected.m[3][1] = p.Lift(100.0f, 40.0f).y;
    EXPECT_TRUE(w == expected);
    EXPECT_FLOAT_EQ(expected.m[3][0], 100.0f * p.Kx());
    // A quarter turn about z: the part's x axis points down the screen.
    const math3d::SMatrix r = MakePartWorldMatrix(p, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 90.0f);
    float x = 10.0f, y = 0.0f;
    ProjectPartPoint(x, y, 0.0f, 0.0f, r, p);
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(y, 10.0f, 1e-3f);
}

TEST(Projection, AnchorsOfTheOriginModes) {
    struct Case {
        int32_t mode, x, y;
    };
    const Case cases[] = {{1, 0, 0},  {2, -2, 0},  {3, -5, 0},  {4, 0, -1}, {5, -2, -1}, {6, -5, -1},
                          {7, 0, -3}, {8, -2, -3}, {9, -5, -3}, {0, 0, 0},  {10, 0, 0},  {0x105, -2, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetAnchorOffsetX(c.mode, 5), c.x) << c.mode;
        EXPECT_EQ(GetAnchorOffsetY(c.mode, 3), c.y) << c.mode;
    }
}

TEST(Projection, PointInQuadCountsEdgesAndTheDiagonal) {
    const SPointF q[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{5, 5, true},      {2, 8, true},      {0, 5, true},      {10, 10, true}, {5, 0, true},
                          {10.1f, 5, false}, {-0.1f, 5, false}, {5, 10.1f, false}, {11, 11, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPointInQuad(c.x, c.y, q), c.inside) << c.x << "," << c.y;
    const SPointF point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    EXPECT_FALSE(IsPointInQuad(3, 3, point));
    const SVertex v[4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}};
    EXPECT_TRUE(IsPointInVertexQuad(7, 3, v));
    EXPECT_FALSE(IsPointInVertexQuad(7, -3, v));
}

TEST(Projection, PartRectFollowsTheAnchorAndTheTurn) {
    CreateDefaultProjection(1280, 720);
    CDrawState s;
    s.originMode = 5;
    s.Offset(200.0f, 100.0f);
    EXPECT_TRUE(HitTestPartRect(200 - 19, 100 - 9, s, 40, 20));
    EXPECT_TRUE(HitTestPartRect(200 + 19, 100 + 9, s, 40, 20));
    EXPECT_FALSE(HitTestPartRect(200 - 21, 100, s, 40, 20));
    EXPECT_FALSE(HitTestPartRect(200 + 21, 100, s, 40, 20));
    EXPECT_FALSE(HitTestPartRect(200, 100, s, 0, 20));
    // Turned a quarter about its anchor the 40 x 20 rectangle stands 20 wide and 40 high.
    CDrawState t;
    t.originMode = 5;
    SPartsDrawProperties props;
    props.angleZ = 90.0f;
    props.originMode = 5;
    t.ApplyComponentProperties(200.0f, 100.0f, 1.0f, props);
    EXPECT_TRUE(HitTestPartRect(200 + 8, 100 + 18, t, 40, 20));
    EXPECT_FALSE(HitTestPartRect(200 + 18, 100 + 8, t, 40, 20));
    EXPECT_TRUE(t.transform.rotated);
    const SPartScreenPosition at = MakePartScreenPosition(7, t);
    EXPECT_EQ(at.z, 7);
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 100);
    ReleaseDefaultProjection();
}

}  // namespace
