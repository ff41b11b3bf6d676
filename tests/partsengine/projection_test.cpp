// The parts' projection: the camera values, the matrices, quads mapped back onto their pixels,
// the anchors of the origin modes and the point-in-quad tests of hit tests.
#include "partsengine/sprites/projection.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/framegeometry.h"
#include "partsengine/sprites/hitrect.h"

namespace {

using namespace partsengine;

// k counts the 16 elements row by row, so 11 is m[2][3] and 14 is m[3][2].
float At(const math3d::SMatrix& m, int k) { return m.m[k / 4][k % 4]; }

TEST(Projection, PerspectiveSetupGivesTheScreenAtDepth20) {
    // The field of view of 30 degrees spans the width. Depth 20 projects to z = 1.5 * 20 - 15 = 15
    // with w = 20, which is the 0.75 checked next; depth 10 gives 0 and depth 30 gives 30 / 30 =
    // 1.
    const CProjection p(1280, 720, 30.0f);
    EXPECT_FLOAT_EQ(p.ScreenDepth(), 0.75f);
    EXPECT_EQ(p.Near(), 10.0f);
    EXPECT_EQ(p.Far(), 30.0f);
    // Size of one pixel at depth 20: half the view there is 20 * tan(15 degrees) = 5.359 units
    // wide, shared by 640 pixels. Ky has the same size with the sign turned, because pixel rows
    // count downwards and the projection's y points up.
    EXPECT_NEAR(p.Kx(), 0.0083734f, 1e-7f);
    EXPECT_FLOAT_EQ(p.Ky(), -p.Kx());
    EXPECT_EQ(At(p.Matrix(), 10), 1.5f);
    EXPECT_EQ(At(p.Matrix(), 11), 1.0f);
    EXPECT_EQ(At(p.Matrix(), 14), -15.0f);
    EXPECT_EQ(At(p.Matrix(), 15), 0.0f);
    EXPECT_FLOAT_EQ(At(p.Matrix(), 5), At(p.Matrix(), 0) * 1280.0f / 720.0f);
    // The inverse undoes the projection of a point between the limits.
    const math3d::S3D q = ApplyProjectionMatrix(ApplyProjectionMatrix({0.3f, -0.2f, 17.0f}, p.Matrix()), p.Inverse());
    // The forward pass leaves z at (1.5 * 17 - 15) / 17 = 0.6176. Only a division by w on the way
    // back as well can give 17 again.
    EXPECT_NEAR(q.x, 0.3f, 1e-5f);
    EXPECT_NEAR(q.y, -0.2f, 1e-5f);
    EXPECT_NEAR(q.z, 17.0f, 1e-4f);
    EXPECT_NEAR(p.NearHalfExtent().x, 10.0 * std::tan(15.0 * 3.14159265358979 / 180.0), 1e-5);
    EXPECT_FLOAT_EQ(p.FarHalfExtent().y, p.FarHalfExtent().x * 720.0f / 1280.0f);
}

// With [11] at 0 and [15] at 1, w is 1 at every depth, so nothing shrinks with distance. Depth 20
// then gives 0.05 * 20 = 1 as the screen depth.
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
    // z = 5 makes w exactly 0. The exact comparisons below hold because the input comes back
    // without a product or a division applied to it.
    const math3d::S3D p = ApplyProjectionMatrix({3.0f, 4.0f, 5.0f}, m);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 5.0f);
}

// Corners are pixels measured from the middle of the screen, and ProjectQuad leaves them
// undivided. After the division by w, x = 100 stands at 100 / 640 = 0.15625, and the half width
// brings it back to 100.
TEST(Projection, IdentityQuadMapsBackOntoItsPixels) {
    const CProjection p(1280, 720, 30.0f);
    const SPointF corners[4] = {{100, 50}, {300, 50}, {100, 150}, {300, 150}};
    SVertex v[4];
    ProjectQuad(math3d::SMatrix(), corners, 640.0f, 360.0f, p, v);
    // Single-precision rounding stays far below a thousandth of a pixel.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x / v[i].w * p.HalfWidth(), corners[i].x, 1e-3f) << i;
        // Clip y points up and pixel y down, hence the minus.
        EXPECT_NEAR(-v[i].y / v[i].w * p.HalfHeight(), corners[i].y, 1e-3f) << i;
        EXPECT_FLOAT_EQ(v[i].z / v[i].w, p.ScreenDepth()) << i;
    }
}

// ProjectQuad one corner at a time, as written out: the corner through the matrix about the centre
// (divided by w unless w is 1; w = 0 keeps the lifted corner), then the projection.
SVertex ProjectCorner(const math3d::SMatrix& m, SPointF corner, float centreX, float centreY, const CProjection& p) {
    math3d::SMatrix about;
    // The centre is taken off here in projection units and added again below in clip units, so the
    // perspective is taken relative to it.
    math3d::SMatrix::Multiply(about, m, math3d::MakeTranslationMatrix(-centreX * p.Kx(), -centreY * p.Ky(), 0.0f));
    const float qx = corner.x * p.Kx(), qy = corner.y * p.Ky(), qz = 0.0f;
    const auto& a = about.m;
    // Points are rows multiplied from the left, with the translation in row 3. The qz terms must
    // stay although qz is 0: an infinite element times 0 is NaN, and dropping the term would hide
    // that from the comparison.
    float x = qx * a[0][0] + qy * a[1][0] + qz * a[2][0] + a[3][0];
    float y = qx * a[0][1] + qy * a[1][1] + qz * a[2][1] + a[3][1];
    float z = qx * a[0][2] + qy * a[1][2] + qz * a[2][2] + a[3][2];
    const float h = qx * a[0][3] + qy * a[1][3] + qz * a[2][3] + a[3][3];
    // -0 also counts as zero here. A NaN h fails this test and passes the next one, so it spreads
    // into x, y and z through the division.
    if (h == 0.0f) {
        x = qx, y = qy, z = 0.0f;
    } else if (h != 1.0f) {
        x /= h, y /= h, z /= h;
    }
    const math3d::SMatrix& pm = p.Matrix();
    SVertex v;
    // 20 is the depth at which one unit of Kx is one pixel, and z is the distance from that plane.
    // For the identity matrix and the 30 degree projection w is 20 and z is 15.
    v.w = At(pm, 11) * (20.0f + z) + At(pm, 15);
    v.z = At(pm, 10) * (20.0f + z) + At(pm, 14);
    // The centre is multiplied by w so that the later division by w leaves it a plain shift on the
    // screen, whatever the depth of the corner.
    v.x = At(pm, 0) * x + v.w * p.PixelToClipX() * centreX;
    v.y = At(pm, 5) * y - v.w * p.PixelToClipY() * centreY;
    return v;
}

// Compares bits rather than values, so 0 and -0 differ. All NaNs count as equal, since the sign
// and payload of a NaN may depend on how the operations were ordered.
bool SameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();

// Part matrices of every turn, and ones no part should have: w = 0 for every corner, w of any
// sign and size, infinite, NaN, denormal and huge elements.
std::vector<math3d::SMatrix> OddMatrices(const CProjection& projection) {
    const float inf = kInf, nan = kNaN;
    // The order matters, as tests and the code below pick entries by index: 0 is the identity, 1
    // to 3 turn by 30 degrees about one axis each, 4 to 6 by -45 and 7 to 9 by 90.
    std::vector<math3d::SMatrix> matrices = {math3d::SMatrix()};
    for (float angle : {30.0f, -45.0f, 90.0f})
        for (int axis = 0; axis < 3; ++axis)
            matrices.push_back(MakePartWorldMatrix(projection, 100.0f, -40.0f, 1.5f, 0.75f, axis == 0 ? angle : 0.0f,
                                                   axis == 1 ? angle : 0.0f, axis == 2 ? angle : 0.0f));
    // Column 3 is now zero throughout, so w is 0 whatever the corner.
    math3d::SMatrix flat = math3d::MakeScaleMatrix(1.0f, 1.0f, 1.0f);
    flat.m[3][3] = 0.0f;
    matrices.push_back(flat);
    math3d::SMatrix leaning = matrices[4];
    // For a lifted corner (qx, qy) w becomes 0.01 * qx - 0.02 * qy: zero at the origin and of
    // either sign elsewhere, so corners of one quad can fall on both sides of w = 0.
    leaning.m[0][3] = 0.01f, leaning.m[1][3] = -0.02f, leaning.m[3][3] = -0.0f;
    matrices.push_back(leaning);
    // 1e-40 is a denormal, which shows up if one path flushes it to zero and the other does not.
    // 3.0e38 is close to the largest float, so a product with it can overflow to infinity in one
    // order of operations and not in another.
    for (float odd : {-0.0f, 1e-40f, inf, -inf, nan, 3.0e38f}) {
        math3d::SMatrix m = matrices[5];
        // The odd value reaches a turning element, the translation and the depth row. The last one
        // is multiplied by a z of 0, which turns an infinity into NaN.
        m.m[0][1] = odd, m.m[3][0] = -odd, m.m[2][2] = odd;
        matrices.push_back(m);
    }
    return matrices;
}

// The hit test's corners made together have the bits of the corners made one by one.
TEST(Projection, LocalRectHasThePointByPointBits) {
    const CProjection projections[] = {{1280, 720, 30.0f}, {800, 600, 75.0f}, {640, 480, -2.0f}};
    const float rects[][4] = {
        {0, 0, 32, 14}, {-20, -10, 20, 10}, {-0.0f, 13.5f, 1e-40f, -7.25f}, {kInf, kNaN, -kInf, 3e38f}};
    for (const auto& p : projections)
        for (const math3d::SMatrix& m : OddMatrices(projections[0]))
            for (const auto& r : rects) {
                SPointF got[4];
                ProjectLocalRect(p, m, r[0], r[1], r[2], r[3], got);
                // Corner order used throughout: top left, top right, bottom left, bottom right. It
                // runs in a Z, not around the outline.
                const SPointF local[4] = {{r[0], r[1]}, {r[2], r[1]}, {r[0], r[3]}, {r[2], r[3]}};
                for (int i = 0; i < 4; ++i) {
                    const SVertex want = ProjectLocalPoint(p, local[i].x, local[i].y, m);
                    EXPECT_TRUE(SameFloat(got[i].x, want.x) && SameFloat(got[i].y, want.y))
                        << "corner " << i << ": " << got[i].x << " " << got[i].y << " vs " << want.x << " " << want.y;
                }
            }
}

// One memo fed input after input, each differing from the one before in one value (a matrix
// element, a projection's size or field of view, a rectangle edge, 0 against -0): its corners have
// the bits of corners made afresh, and its point test the answers of IsPointInQuad.
TEST(Projection, HitRectMemoFollowsEveryInput) {
    const CProjection projections[] = {
        {1280, 720, 30.0f}, {1281, 720, 30.0f}, {1281, 721, 30.0f}, {1281, 721, 31.0f}, {1281, 721, -2.0f}};
    std::vector<math3d::SMatrix> matrices = OddMatrices(projections[0]);
    // The last two matrices of each round differ only in the sign of a zero. A memo comparing its
    // key with == would take them for the same input and could hand out old corners.
    for (int k = 0; k < 16; ++k) {
        math3d::SMatrix m;
        m.m[k / 4][k % 4] += 0.5f;
        matrices.push_back(m);
        m.m[k / 4][k % 4] = -0.0f;
        matrices.push_back(m);
        m.m[k / 4][k % 4] = 0.0f;
        matrices.push_back(m);
    }
    const float rects[][4] = {{0, 0, 32, 14}, {1, 0, 32, 14},     {1, 1, 32, 14}, {1, 1, 33, 14},
                              {1, 1, 33, 15}, {-0.0f, 1, 33, 15}, {0, 1, 33, 15}, {kNaN, kInf, 3, -kInf}};
    CHitRectMemo memo;
    const auto check = [&](const CProjection& p, const math3d::SMatrix& m, const float* r) {
        SPointF want[4];
        ProjectLocalRect(p, m, r[0], r[1], r[2], r[3], want);
        // The second pass repeats the input, so corners kept from the first pass are checked as
        // well as newly made ones.
        for (int pass = 0; pass < 2; ++pass) {
            const SPointF* got = memo.Corners(p, m, r[0], r[1], r[2], r[3]);
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(SameFloat(got[i].x, want[i].x) && SameFloat(got[i].y, want[i].y))
                    << "corner " << i << ": " << got[i].x << " " << got[i].y << " vs " << want[i].x << " " << want[i].y;
        }
        // Its point test answers as IsPointInQuad over the corners: at and between them, on the
        // screen and far off it.
        std::vector<SPointF> points;
        // j starts at i, so this adds the four corners themselves, the middles of the four edges
        // and the middles of both diagonals.
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                points.push_back({(want[i].x + want[j].x) * 0.5f, (want[i].y + want[j].y) * 0.5f});
        for (float x : {-1e9f, -1.0f, 0.0f, 16.5f, 639.5f, 640.0f, 1e9f, kNaN})
            for (float y : {-1e9f, -0.0f, 7.25f, 359.5f, 360.0f, 1e9f}) points.push_back({x, y});
        // Contains takes no matrix or rectangle: it answers for the input of the latest Corners
        // call, so it has to follow that call.
        for (const SPointF& q : points)
            EXPECT_EQ(memo.Contains(q.x, q.y), IsPointInQuad(q.x, q.y, want)) << q.x << " " << q.y;
    };
    // Each sweep changes one kind of input and holds the other two. The memo is shared by all
    // three, so results left from one input are in place when the next arrives.
    for (const auto& p : projections) check(p, matrices[0], rects[0]);
    for (const auto& m : matrices) check(projections[0], m, rects[0]);
    for (const auto& r : rects) check(projections[3], matrices[1], r);
}

TEST(Projection, QuadHasTheCornerByCornerBits) {
    const float inf = kInf, nan = kNaN;
    const CProjection projections[] = {{1280, 720, 30.0f}, {800, 600, 75.0f}, {640, 480, -2.0f}};
    const std::vector<math3d::SMatrix> matrices = OddMatrices(projections[0]);
    // The corners need not form a rectangle. The later quads mix signed zero, denormal, huge,
    // infinite and NaN coordinates.
    const SPointF quads[][4] = {{{0, 0}, {32, 0}, {0, 32}, {32, 32}},
                                {{-0.0f, 13.5f}, {1e-40f, -7.25f}, {1e9f, 0.1f}, {-640.0f, 360.0f}},
                                {{inf, 0}, {nan, 1}, {2, -inf}, {3e38f, -3e38f}}};
    const float centres[][2] = {{640.0f, 360.0f}, {0.0f, -0.0f}, {123.25f, 77.5f}};
    for (const auto& p : projections)
        for (size_t mi = 0; mi < matrices.size(); ++mi)
            for (const auto& quad : quads)
                for (const auto& centre : centres) {
                    SVertex got[4];
                    ProjectQuad(matrices[mi], quad, centre[0], centre[1], p, got);
                    // The rectangle's form: left and right from the first and last corner, top and
                    // bottom from the middle two.
                    const SPointF rect[4] = {
                        {quad[0].x, quad[1].y}, {quad[3].x, quad[1].y}, {quad[0].x, quad[2].y}, {quad[3].x, quad[2].y}};
                    SVertex fromRect[4];
                    // The edges are passed as they come, without sorting: the second quad gives
                    // left -0 and right -640, so the function must also keep the bits for a
                    // mirrored rectangle.
                    ProjectRectQuad(matrices[mi], quad[0].x, quad[1].y, quad[3].x, quad[2].y, centre[0], centre[1], p,
                                    fromRect);
                    for (int i = 0; i < 4; ++i) {
                        const SVertex r = ProjectCorner(matrices[mi], rect[i], centre[0], centre[1], p);
                        EXPECT_TRUE(SameFloat(fromRect[i].x, r.x) && SameFloat(fromRect[i].y, r.y) &&
                                    SameFloat(fromRect[i].z, r.z) && SameFloat(fromRect[i].w, r.w))
                            << "rectangle, matrix " << mi << " corner " << i;
                        const SVertex want = ProjectCorner(matrices[mi], quad[i], centre[0], centre[1], p);
                        EXPECT_TRUE(SameFloat(got[i].x, want.x) && SameFloat(got[i].y, want.y) &&
                                    SameFloat(got[i].z, want.z) && SameFloat(got[i].w, want.w))
                            << "matrix " << mi << " corner " << i << ": " << got[i].x << " " << got[i].y << " "
                            << got[i].z << " " << got[i].w << " vs " << want.x << " " << want.y << " " << want.z << " "
                            << want.w;
                    }
                }
}

// A part's placement written out with the matrix builders and products.
math3d::SMatrix PlacementChain(const math3d::SMatrix& parent, SPointF at, const CProjection& p, float sx, float sy,
                               const float angles[3], int32_t originX, int32_t originY, bool flipLR, bool flipTB) {
    math3d::SMatrix world = math3d::MakeScaleMatrix(sx, sy, 1.0f);
    // The turns run y, x, z although angles holds x, y, z. Rotations do not commute, so another
    // order gives another matrix as soon as two angles are set.
    const std::pair<float, math3d::SMatrix (*)(float, float)> turns[3] = {{angles[1], math3d::MakeRotationYMatrix},
                                                                          {angles[0], math3d::MakeRotationXMatrix},
                                                                          {angles[2], math3d::MakeRotationZMatrix}};
    for (const auto& [angle, make] : turns) {
        // An angle of -0 is skipped too. Multiplying by a turn of zero would not be neutral in
        // bits, because sums can change the sign of a zero.
        if (angle == 0.0f) continue;
        // Degrees to radians with the sign turned, which makes positive angles run clockwise on a
        // screen whose y points down: 90 becomes about -1.5708.
        const float theta = angle * -0.017453292f;
        math3d::SMatrix::Multiply(world, world, make(std::cos(theta), std::sin(theta)));
    }
    // The position is written in after scaling and turning, so neither of them acts on it.
    world.m[3][0] = at.x;
    world.m[3][1] = at.y;
    math3d::SMatrix f = math3d::MakeScaleMatrix(flipLR ? -1.0f : 1.0f, flipTB ? -1.0f : 1.0f, 1.0f);
    // The origin is in pixels and is scaled by Kx and Ky like any other distance. With both parts
    // zero the product is left out, again to keep the bits.
    if (originX != 0 || originY != 0)
        math3d::SMatrix::Multiply(f, f,
                                  math3d::MakeTranslationMatrix(-static_cast<float>(originX) * p.Kx(),
                                                                -static_cast<float>(originY) * p.Ky(), 0.0f));
    math3d::SMatrix::Multiply(f, f, world);
    math3d::SMatrix out;
    math3d::SMatrix::Multiply(out, f, parent);
    return out;
}

TEST(Projection, PlacementHasTheWrittenOutChainsBits) {
    const CProjection p(1280, 720, 30.0f);
    math3d::SMatrix parent = MakePartWorldMatrix(p, 300.0f, 200.0f, 1.25f, 0.8f, 10.0f, -20.0f, 33.0f);
    // A non-zero element in column 3 makes w depend on x, so a shortcut that assumes this column
    // to be 0, 0, 0, 1 would be caught.
    parent.m[0][3] = 0.001f;
    struct SCase {
        float x, y, sx, sy, angles[3];
        int32_t originX, originY;
        bool flipLR, flipTB;
    } const cases[] = {
        {0, 0, 1, 1, {0, 0, 0}, 0, 0, false, false},
        {40, -100, 1, 1, {0, 0, 30}, 0, 0, false, false},
        {12.5f, 7.25f, 2, -0.5f, {15, -75, 190}, 16, -8, true, false},
        {-640, 360, -0.0f, 3, {90, 0, -0.0f}, 0, 5, false, true},
        {1e-40f, 1e30f, 1e20f, 1e-20f, {-0.0f, 360, 45}, -3, 0, true, true},
    };
    for (const auto& c : cases) {
        const SPointF at = p.Lift(c.x, c.y);
        // ComposePartPlacement works in place: the matrix holds the parent on entry and the part's
        // full placement on return.
        math3d::SMatrix got = parent;
        ComposePartPlacement(got, at, p, c.sx, c.sy, c.angles[0], c.angles[1], c.angles[2], c.originX, c.originY,
                             c.flipLR, c.flipTB);
        const math3d::SMatrix want =
            PlacementChain(parent, at, p, c.sx, c.sy, c.angles, c.originX, c.originY, c.flipLR, c.flipTB);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(SameFloat(At(got, k), At(want, k)))
                << "x " << c.x << " element " << k << ": " << At(got, k) << " vs " << At(want, k);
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
    // ProjectPartPoint overwrites x and y with the result, so (10, 0) should come back as (0, 10).
    float x = 10.0f, y = 0.0f;
    ProjectPartPoint(x, y, 0.0f, 0.0f, r, p);
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(y, 10.0f, 1e-3f);
}

TEST(Projection, AnchorsOfTheOriginModes) {
    struct Case {
        int32_t mode, x, y;
    };
    // Modes 1 to 9 form a grid of three columns and three rows, with halves cut towards zero: mode
    // 5 gives -(5 / 2) = -2 and -(3 / 2) = -1. Modes 0 and 10 lie outside it and give no offset,
    // while 0x105 gives the same as its low byte, 5.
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
    // (5, 5) and (2, 8) lie on the diagonal from (10, 0) to (0, 10), where a test made of two
    // triangles could miss a point between them.
    const Case cases[] = {{5, 5, true},      {2, 8, true},      {0, 5, true},      {10, 10, true}, {5, 0, true},
                          {10.1f, 5, false}, {-0.1f, 5, false}, {5, 10.1f, false}, {11, 11, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPointInQuad(c.x, c.y, q), c.inside) << c.x << "," << c.y;
    const SPointF point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    // A quad shrunk to one point contains nothing, not even that point, although edges count as
    // inside otherwise.
    EXPECT_FALSE(IsPointInQuad(3, 3, point));
    const SVertex v[4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}};
    EXPECT_TRUE(IsPointInVertexQuad(7, 3, v));
    EXPECT_FALSE(IsPointInVertexQuad(7, -3, v));
}

TEST(Projection, PartRectFollowsTheAnchorAndTheTurn) {
    // HitTestPartRect takes no projection and relies on this shared default, so it must exist
    // before the first hit test and is released at the end for the tests that follow.
    CreateDefaultProjection(1280, 720);
    CDrawState s;
    s.originMode = 5;
    s.Offset(200.0f, 100.0f);
    // Mode 5 puts the anchor in the middle, so the rectangle covers x 180 to 220 and y 90 to 110.
    // The probes stay a pixel away from the edges to keep rounding out of the result.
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
    // The turned rectangle covers x 190 to 210 and y 80 to 120. (208, 118) would be outside
    // without the turn and (218, 108) inside, so the pair tells both cases apart.
    EXPECT_TRUE(HitTestPartRect(200 + 8, 100 + 18, t, 40, 20));
    EXPECT_FALSE(HitTestPartRect(200 + 18, 100 + 8, t, 40, 20));
    EXPECT_TRUE(t.transform.rotated);
    // x and y are the anchor's place on the screen, not the rectangle's corner, and the 7 passed
    // in comes back as z.
    const SPartScreenPosition at = MakePartScreenPosition(7, t);
    EXPECT_EQ(at.z, 7);
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 100);
    ReleaseDefaultProjection();
}

}  // namespace
