/*
 * Checks the matrix, vector, quaternion and colour code against small tables of hand-worked
 * results. The helpers at the top build matrices from literals and compare results element by
 * element, naming the values that differ. The tests also fix the conventions the rest depends on:
 * vectors are rows, translation sits in the last row, and the left matrix of a product acts first.
 * Many operations are run a second time with the output aliasing an input, since writing a result
 * before all inputs are read would corrupt it.
 */
#include "foundation/math3d/math3d.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using math3d::S2D;
using math3d::S3D;
using math3d::SColorF;
using math3d::SMatrix;
using math3d::SQuaternion;

// An absolute tolerance, suited to the small magnitudes in these tables. Where a test passes 0
// instead, the two results must be numerically equal.
constexpr float kTol = 1e-5f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Fills the matrix row by row. The list must hold sixteen values, because the iterator advances
// once per element without comparing it to the end.
SMatrix FromRows(std::initializer_list<float> v) {
    SMatrix r;
    auto it = v.begin();
    for (auto& row : r.m)
        for (float& e : row) e = *it++;
    return r;
}

::testing::AssertionResult Near(const SMatrix& a, const SMatrix& b, float tol) {
    // The comparison is written as a negated "within tolerance" so that NaN fails: a comparison
    // with NaN is false, and the negation turns that into a reported mismatch. Two equal
    // infinities also fail, as their difference is NaN.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
                return ::testing::AssertionFailure() << "m" << i << j << ": " << a.m[i][j] << " vs " << b.m[i][j];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const S3D& a, const S3D& b, float tol) {
    // Success needs every comparison to be true, so a NaN in either vector ends in the failure
    // message.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult Near(const SQuaternion& a, const SQuaternion& b, float tol) {
    // Signs count here. For {0, 0, 0, 1} against {0, 0, 0, -1} this fails although both describe
    // the same rotation.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const SQuaternion& a, const SQuaternion& b, float tol) {
    if (Near(a, b, tol)) return ::testing::AssertionSuccess();
    // If neither sign matches, the message comes from this second attempt and shows b negated.
    return Near(a, SQuaternion{-b.x, -b.y, -b.z, -b.w}, tol);
}

bool AllFinite(const SMatrix& m) {
    for (const auto& row : m.m)
        for (float e : row)
            if (!std::isfinite(e)) return false;
    return true;
}

// The length must not be zero, or the divisions give NaN. For {0.1, 0.2, 0.3, 0.9} the squares add
// up to 0.95, so each component is divided by about 0.975.
SQuaternion Normalised(SQuaternion q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

SMatrix Mul(const SMatrix& a, const SMatrix& b) {
    SMatrix r;
    SMatrix::Multiply(r, a, b);
    return r;
}

// ---- matrices ----

TEST(Math3DMatrix, Builders) {
    // A default SMatrix is the identity, so a builder that forgot its zeros and ones would still
    // pass from that start. Starting from 9 exposes each element that was left alone.
    auto with = [](auto fn) {
        SMatrix m = FromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});  // every element overwritten
        fn(m);
        return m;
    };
    // In float these cosines and sines miss 0 by a few hundred-millionths. The expected matrices
    // use the same computed values instead of a literal 0.
    const float c90 = std::cos(90 * math3d::kDegToRad), s90 = std::sin(90 * math3d::kDegToRad);
    const float cPi = std::cos(math3d::kPi), sPi = std::sin(math3d::kPi);
    // This is both the sine and the cosine of 45 degrees, half the angle of a quarter turn. In the
    // quaternion {0, 0, h, h} it makes m01 = 2 * h * h = 1.
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        SMatrix actual, expected;
    };
    // The order matters: the last check of this test reads index 6, the half turn about Z, so a
    // new row belongs after that one.
    const Case cases[] = {
        {"SetIdentity", with([](SMatrix& m) { m.SetIdentity(); }),
         FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"SetAxes", with([](SMatrix& m) {
             m.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
         }),
         FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})},
        {"SetTranslation", with([](SMatrix& m) {
             // The offset lands in row 3, which is what makes a point a row vector multiplied from
             // the left.
             m.SetTranslation(S3D{1, 2, 3});
         }),
         FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"SetScaling", with([](SMatrix& m) {
             m.SetScaling(S3D{2, 3, 4});
         }),
         FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"SetRotationX(90)", with([](SMatrix& m) { m.SetRotationX(90); }),
         FromRows({1, 0, 0, 0, 0, c90, s90, 0, 0, -s90, c90, 0, 0, 0, 0, 1})},
        {"SetRotationY(90)", with([](SMatrix& m) { m.SetRotationY(90); }),
         FromRows({c90, 0, -s90, 0, 0, 1, 0, 0, s90, 0, c90, 0, 0, 0, 0, 1})},
        {"SetRotationZ180", with([](SMatrix& m) { m.SetRotationZ180(); }),
         FromRows({cPi, sPi, 0, 0, -sPi, cPi, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"MakeRotationXMatrix", math3d::MakeRotationXMatrix(0.6f, 0.8f),
         FromRows({1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1})},
        {"MakeRotationYMatrix", math3d::MakeRotationYMatrix(0.6f, 0.8f),
         FromRows({0.6f, 0, -0.8f, 0, 0, 1, 0, 0, 0.8f, 0, 0.6f, 0, 0, 0, 0, 1})},
        {"MakeRotationZMatrix", math3d::MakeRotationZMatrix(0.6f, 0.8f),
         FromRows({0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"MakeTranslationMatrix", math3d::MakeTranslationMatrix(-1, 5, 7),
         FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 5, 7, 1})},
        {"MakeScaleMatrix", math3d::MakeScaleMatrix(2, -1, 0.5f),
         FromRows({2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1})},
        {"MakeMatrixFromQuaternionAndPosition (90 degrees about Z)",
         math3d::MakeMatrixFromQuaternionAndPosition({0, 0, h, h}, {1, 2, 3}),
         FromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(c.actual, c.expected, kTol)) << c.name;
    // The float pi makes the half turn not quite exact; that is the documented form.
    EXPECT_EQ(cases[6].actual.m[0][0], -1.0f);
}

TEST(Math3DMatrix, CopyToAndAssign) {
    const SMatrix src = math3d::MakeTranslationMatrix(4, 5, 6);
    SMatrix a, b;
    // The returned reference must be the target itself, so its address is compared as well as its
    // contents.
    SMatrix& ret = src.CopyTo(a);
    EXPECT_EQ(&ret, &a);
    EXPECT_EQ(a, src);
    b.Assign(src);
    EXPECT_EQ(b, src);
}

TEST(Math3DMatrix, MultiplyAppliesTheLeftMatrixFirst) {
    SMatrix rot;
    rot.SetRotationX(30);
    // Rotating first leaves the translation row at 1, 2, 3. With the factors swapped, the offset
    // itself would be rotated by 30 degrees and the Y and Z checks would fail.
    const SMatrix moved = Mul(rot, math3d::MakeTranslationMatrix(1, 2, 3));
    EXPECT_FLOAT_EQ(moved.m[3][0], 1);
    EXPECT_FLOAT_EQ(moved.m[3][1], 2);
    EXPECT_FLOAT_EQ(moved.m[3][2], 3);
    EXPECT_FLOAT_EQ(moved.m[3][3], 1);

    SMatrix a, b;
    a.SetRotationY(40);
    b = Mul(math3d::MakeScaleMatrix(1, 2, 3), math3d::MakeTranslationMatrix(-4, 0, 1));
    const S3D p{0.5f, -2, 3};
    // Sending the point through the product must equal sending it through a and then b. The
    // unequal scale factors and the translation in b make a swapped order give a different point.
    EXPECT_TRUE(Near(p.TransformCoord(Mul(a, b)), p.TransformCoord(a).TransformCoord(b), kTol));

    // The output may be one of the inputs.
    SMatrix alias = a;
    // A product that wrote straight into the output would read already replaced elements of the
    // left factor here, and of the right factor in the second case. Tolerance 0 demands the same
    // result as with separate matrices.
    SMatrix::Multiply(alias, alias, b);
    EXPECT_TRUE(Near(alias, Mul(a, b), 0));
    alias = b;
    SMatrix::Multiply(alias, a, alias);
    EXPECT_TRUE(Near(alias, Mul(a, b), 0));
}

// The product as a plain loop: each element summed from 0 in k order, one rounding per step (the
// volatile keeps the product from being fused into the add).
SMatrix ScalarProduct(const SMatrix& a, const SMatrix& b) {
    SMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                volatile float term = a.m[i][k] * b.m[k][j];
                sum += term;
            }
            r.m[i][j] = sum;
        }
    return r;
}

// Equal bits; any NaN matches any NaN (which operand's payload survives is the compiler's choice
// even in the plain loop).
::testing::AssertionResult SameBits(const SMatrix& got, const SMatrix& want) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float g = got.m[i][j], w = want.m[i][j];
            if (std::isnan(g) && std::isnan(w)) continue;
            // Comparing bits tells +0 from -0, which an ordinary float comparison treats as equal,
            // and catches a difference in the last place.
            if (std::bit_cast<uint32_t>(g) != std::bit_cast<uint32_t>(w))
                return ::testing::AssertionFailure() << "m" << i << j << ": " << std::hexfloat << g << " vs " << w;
        }
    return ::testing::AssertionSuccess();
}

TEST(Math3DMatrix, MultiplyGivesThePlainLoopsBits) {
    // Two more entries of the table are denormal: 1e-40f, and 1.1e-38f, which lies just under the
    // smallest normal float of about 1.175e-38.
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    const float values[] = {0.0f,      -0.0f,    1.0f,        -1.0f, 0.5f,        3.3f,  -7.25e5f, 1e-40f,
                            -denormal, 1.1e-38f, big,         -big,  kInf,        -kInf, kNaN,     0.1f,
                            1e20f,     -1e-20f,  0.86602540f, -0.5f, 0.57735027f, 33.0f, -1.0e-7f, 640.0f};
    const size_t count = sizeof(values) / sizeof(values[0]);
    struct SCase {
        const char* what;
        SMatrix a, b;
    };
    // The order of the additions shows in the second case. Row 0 times column 1 is 3e20 - 3e20 +
    // 0.5 + 1 = 1.5 when summed from k = 0, but 0 when summed from k = 3, because the small terms
    // vanish next to 3e20.
    std::vector<SCase> cases = {
        // Every product -0: the sum from +0 stays +0.
        {"negative zero terms", FromRows({-0.0f, -0.0f, -0.0f, -0.0f, 1, -1, 0, -0.0f, 2, 0, 0, 0, 0, 0, 0, 1}),
         FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        // Sums that cancel, overflow to infinity, then meet the opposite infinity.
        {"cancelling and overflowing",
         FromRows({1e20f, -1e20f, 1, 1, big, big, -big, 0, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1, 2, 3, 4}),
         FromRows({1e20f, 3, 1, 1, 1e20f, 3, 1, 1, big, 0.5f, 2, -1, 1, 1, 1, kInf})},
        // Products and sums in the denormal range.
        {"denormals", FromRows({1e-20f, 1e-20f, -1e-20f, 3e-39f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}),
         FromRows({1e-20f, 2e-20f, -1e-25f, 1e-19f, 1e-20f, 5e-21f, 0, 1, 1, 1, 1, 1, 0.5f, 0.25f, 1, 1})},
        {"infinity times zero", FromRows({kInf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         FromRows({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    // Every value at every element, against matrices of mixed values, in a fixed pseudo-random order.
    uint32_t seed = 12345;
    // The seed is constant, so a failing mix comes back on each run. Unsigned overflow wraps by
    // definition, and the result is taken from the upper bits because the low bits of such a
    // generator repeat after short periods.
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // With 24 values this makes 768 cases, and n encodes the planted value. Its lowest bit picks
    // the matrix, the next four the element, and the rest the value. For n = 75 the matrix is b,
    // 37 % 16 = 5 is row 1, column 1, and 75 / 32 = 2 picks 1.0f. Planting comes after the random
    // fill, which would otherwise overwrite it.
    for (size_t n = 0; n < count * 16 * 2; ++n) {
        SMatrix a, b;
        for (auto& row : a.m)
            for (float& e : row) e = values[next() % count];
        for (auto& row : b.m)
            for (float& e : row) e = values[next() % count];
        (n % 2 ? b : a).m[(n / 2) % 16 / 4][(n / 2) % 4] = values[(n / 32) % count];
        cases.push_back({"mixed", a, b});
    }
    for (const auto& c : cases) {
        SMatrix got;
        SMatrix::Multiply(got, c.a, c.b);
        EXPECT_TRUE(SameBits(got, ScalarProduct(c.a, c.b))) << c.what;
    }
    // The sum starts from +0, so a row of -0 products is +0, not -0.
    SMatrix zeros = Mul(cases[0].a, cases[0].b);
    // This relies on the negative zero case staying first in the list. The bits are compared
    // because -0 would also equal 0 as a float.
    EXPECT_EQ(std::bit_cast<uint32_t>(zeros.m[0][0]), 0u);
}

TEST(Math3DMatrix, Transpose) {
    // All sixteen elements differ, so a single misplaced one shows.
    const SMatrix m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    SMatrix t;
    m.Transpose(t);
    EXPECT_EQ(t, FromRows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    SMatrix self = m;
    // In place, each mirrored pair has to be exchanged; copying one half over the other would lose
    // values and leave a symmetric matrix.
    self.Transpose(self);
    EXPECT_EQ(self, t);
}

TEST(Math3DMatrix, InverseUndoesTheMatrix) {
    SMatrix rx, ry;
    rx.SetRotationX(25);
    ry.SetRotationY(-70);
    // Rotation, unequal scaling and translation together rule out shortcuts such as taking the
    // transpose as the inverse, which holds for pure rotations only.
    const SMatrix affine =
        Mul(Mul(rx, ry), Mul(math3d::MakeScaleMatrix(2, 0.5f, 3), math3d::MakeTranslationMatrix(4, -5, 6)));
    struct Case {
        const char* name;
        SMatrix m;
    };
    // The permutation has 0 in all four diagonal places, so an elimination that never exchanged
    // rows would divide by zero although the matrix is invertible.
    const Case cases[] = {
        {"identity", SMatrix()},
        {"affine", affine},
        {"general (projective column)", FromRows({2, 1, 0, 0.5f, 0, 3, 1, 0, 1, 0, 4, 1, 0.5f, 2, 1, 3})},
        {"permutation", FromRows({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0})},
    };
    for (const auto& c : cases) {
        SMatrix inv;
        c.m.Inverse(inv);
        // Both orders are checked, since rounding can leave a computed inverse more accurate on
        // one side than on the other.
        EXPECT_TRUE(Near(Mul(c.m, inv), SMatrix(), 1e-5f)) << c.name;
        EXPECT_TRUE(Near(Mul(inv, c.m), SMatrix(), 1e-5f)) << c.name;
        SMatrix self = c.m;
        self.Inverse(self);
        EXPECT_TRUE(Near(self, inv, 0)) << c.name << " (in place)";
    }
    // Row 1 is twice row 0, so the determinant is 0. The inverse then holds at least one infinity
    // or NaN, and a caller that may meet such a matrix has to test the elements.
    SMatrix singular = FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}), inv;
    singular.Inverse(inv);
    EXPECT_FALSE(AllFinite(inv));
}

// ---- vectors ----

TEST(Math3DVector, TransformCoord) {
    // The scaled point (2, 4, 6) has w = 2 here and comes out as (1, 2, 3).
    SMatrix w2 = math3d::MakeScaleMatrix(2, 4, 6);
    w2.m[3][3] = 2;
    // With m33 cleared as well, the last column is all zero and w is 0 for any finite point.
    SMatrix col3Zero = math3d::MakeScaleMatrix(2, 2, 2);
    col3Zero.m[3][3] = 0;
    SMatrix w1 = math3d::MakeScaleMatrix(3, 3, 3);
    w1.m[0][3] = 1;  // w = x
    w1.m[3][3] = 0;
    // For the point (2, 4, 3) the product is (2, 4, 4) with w = 3 + 1 = 4, giving (0.5, 1, 1).
    SMatrix proj = math3d::MakeTranslationMatrix(0, 0, 1);
    proj.m[2][3] = 1;  // w = z + 1
    struct Case {
        const char* name;
        S3D p;
        SMatrix m;
        // Two expected results are kept because the two forms part ways at w = 0: the one with an
        // output writes the undivided product, the in-place one leaves the point as it was.
        S3D out, inPlace;
    };
    const Case cases[] = {
        {"translation", {1, 1, 1}, math3d::MakeTranslationMatrix(1, 2, 3), {2, 3, 4}, {2, 3, 4}},
        {"w = 2 divides", {1, 1, 1}, w2, {1, 2, 3}, {1, 2, 3}},
        {"w = 0: undivided product / unchanged", {1, 1, 1}, col3Zero, {2, 2, 2}, {1, 1, 1}},
        {"w = 1 exactly: undivided", {1, 2, 3}, w1, {3, 6, 9}, {3, 6, 9}},
        {"perspective", {2, 4, 3}, proj, {0.5f, 1, 1}, {0.5f, 1, 1}},
    };
    for (const auto& c : cases) {
        S3D out{7, 7, 7};
        c.p.TransformCoord(out, c.m);
        EXPECT_TRUE(Near(out, c.out, kTol)) << c.name;
        S3D v = c.p;
        v.TransformCoordInPlace(c.m);
        EXPECT_TRUE(Near(v, c.inPlace, kTol)) << c.name << " (in place)";
    }
}

TEST(Math3DVector, Normalize) {
    struct Case {
        S3D v, expected;
    };
    // 1e-23 squared is 1e-46, too small even for the smallest denormal of about 1.4e-45. The last
    // row therefore has to take the zero-length path; dividing by that zero would give an
    // infinity, which Near rejects.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},            // zero length: copied unchanged
        {{1e-23f, 0, 0}, {1e-23f, 0, 0}},  // the squared length underflows to 0
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(c.v.Normalize(), c.expected, kTol));
        S3D self = c.v;
        self.Normalize(self);
        EXPECT_TRUE(Near(self, c.expected, kTol));
    }
}

TEST(Math3DVector, ToPointTruncatesTowardZero) {
    struct Case {
        S2D v;
        common::CPoint p;
    };
    // Truncation drops the fraction on both sides of zero, where a floor would turn -1.9 into -2.
    // The billion is exact as a float, so it can be compared exactly.
    const Case cases[] = {
        {{1.9f, -1.9f}, {1, -1}},
        {{0.5f, -0.5f}, {0, 0}},
        {{-3.0f, 1e9f}, {-3, 1000000000}},
        {{3e9f, -3e9f}, {INT_MAX, INT_MIN}},  // saturates instead of undefined overflow
        {{kNaN, kInf}, {0, INT_MAX}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ToPoint(), c.p) << c.v.x << ", " << c.v.y;
}

TEST(Math3DVector, TriangleNormal) {
    struct Case {
        const char* name;
        S3D p0, p1, p2, expected;
    };
    // The sign follows the winding: swapping p1 and p2 flips the normal. In the YZ case the edges
    // (0, 2, 0) and (0, 0, 2) have the cross product (4, 0, 0), which is scaled to length 1.
    // Triangles without area give the zero vector, not NaN.
    const Case cases[] = {
        {"counter-clockwise in XY", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"clockwise in XY", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"scaled in YZ", {0, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 0, 0}},
        {"offset", {5, 5, 5}, {6, 5, 5}, {5, 5, 6}, {0, -1, 0}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"one point three times", {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(math3d::ComputeTriangleNormal(c.p0, c.p1, c.p2), c.expected, kTol)) << c.name;
        S3D out{9, 9, 9};
        math3d::ComputeTriangleNormal(out, c.p0, c.p1, c.p2);
        EXPECT_TRUE(Near(out, c.expected, kTol)) << c.name;
    }
}

// Both arguments are arrays of two vectors. The second vector must be copied to the output
// although its value does not change.
TEST(Math3DVector, NegateFirstVector) {
    const S3D in[2] = {{1, -2, 3}, {4, 5, -6}};
    S3D out[2];
    math3d::NegateFirstVector(out, in);
    EXPECT_EQ(out[0], (S3D{-1, 2, -3}));
    EXPECT_EQ(out[1], (S3D{4, 5, -6}));
    S3D pair[2] = {in[0], in[1]};
    math3d::NegateFirstVector(pair, pair);
    EXPECT_EQ(pair[0], out[0]);
    EXPECT_EQ(pair[1], out[1]);
}

// ---- quaternions ----

TEST(Math3DQuaternion, ToQuaternionOfSpecialMatrices) {
    SQuaternion q{9, 9, 9, 9};
    SMatrix().ToQuaternion(q);
    EXPECT_TRUE(Near(q, SQuaternion{0, 0, 0, 1}, 0));

    // Half a turn about Y: the trace is 0, so the largest-diagonal branch runs with i = 1
    // (m00 = m22 = -1, m11 = 1). Picking i = 0 or 2 would divide by zero.
    SMatrix ry;
    ry.SetRotationY(180);
    ry.ToQuaternion(q);
    EXPECT_TRUE(Near(q, SQuaternion{0, 1, 0, 0}, kTol));
    EXPECT_GT(q.y, 0);
}

TEST(Math3DQuaternion, MatrixRoundTripInEveryBranch) {
    struct Case {
        const char* name;
        SQuaternion q;
    };
    // For a unit quaternion the four diagonal elements of its matrix add up to 4 * w * w: about
    // 3.4 for the first row and 0 for the half turn about X. When w is small, the conversion has
    // to start from another component, so each one is the largest in some row.
    const Case cases[] = {
        {"trace branch", Normalised({0.1f, 0.2f, 0.3f, 0.9f})}, {"x largest", Normalised({0.9f, 0.2f, -0.3f, 0.1f})},
        {"y largest", Normalised({0.2f, -0.9f, 0.3f, 0.05f})},  {"z largest", Normalised({-0.3f, 0.2f, 0.9f, 0.2f})},
        {"w negative", Normalised({0.3f, 0.1f, 0.2f, -0.8f})},  {"half turn about X", {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SMatrix m;
        c.q.ToMatrix(m);
        EXPECT_EQ(m.m[3][3], 1.0f);
        EXPECT_EQ(m.m[0][3], 0.0f);
        EXPECT_EQ(m.m[3][0], 0.0f);
        SQuaternion back;
        m.ToQuaternion(back);
        // The matrix does not carry the sign of the quaternion, so the way back may yield -q.
        // Comparing the matrices afterwards settles that both mean one rotation.
        EXPECT_TRUE(SameRotation(back, c.q, 1e-5f)) << c.name;
        // The same rotation as a matrix
        SMatrix again;
        back.ToMatrix(again);
        EXPECT_TRUE(Near(again, m, 1e-5f)) << c.name;
    }
}

TEST(Math3DQuaternion, EulerAnglesRotateAboutXThenYThenZ) {
    // Y stays within 90 degrees and X and Z within 180. Outside that range another set of angles
    // describes the same rotation, and the way back would return that one.
    const S3D angles[] = {{0, 0, 0},    {30, 0, 0},      {0, 45, 0},    {0, 0, -60},
                          {10, 20, 30}, {-170, 80, 120}, {45, -30, 170}};
    for (const S3D& a : angles) {
        SCOPED_TRACE(::testing::Message() << a.x << ", " << a.y << ", " << a.z);
        SQuaternion q;
        q.SetEulerDegrees(a);
        SMatrix fromQ, rx, ry;
        q.ToMatrix(fromQ);
        rx.SetRotationX(a.x);
        ry.SetRotationY(a.y);
        // The X and Y setters take degrees, but the Z builder takes a ready cosine and sine, so
        // this angle is converted by hand.
        const float az = a.z * math3d::kDegToRad;
        const SMatrix expected = Mul(Mul(rx, ry), math3d::MakeRotationZMatrix(std::cos(az), std::sin(az)));
        EXPECT_TRUE(Near(fromQ, expected, 1e-5f));

        S3D back;
        q.ToEulerDegrees(back);
        // The tolerance is in degrees and wider than for the matrices, because the inverse
        // functions magnify rounding, most of all near the 80 degree pitch.
        EXPECT_TRUE(Near(back, a, 2e-3f));
    }
}

TEST(Math3DQuaternion, EulerAnglesAtAQuarterTurnOfPitch) {
    // 0.7071068^2 rounds above 0.5, so the sine of the pitch comes out just past 1.
    const SQuaternion q{0, 0.7071068f, 0, 0.7071068f};
    SMatrix m;
    q.ToMatrix(m);
    // This must hold for the test to mean anything: it proves that the input really overshoots.
    // The arcsine of a value past 1 is NaN, so the conversion has to limit the sine before using
    // it.
    ASSERT_LT(m.m[0][2], -1.0f);
    S3D e;
    q.ToEulerDegrees(e);
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    EXPECT_TRUE(Near(e, S3D{0, 90, 0}, 1e-3f));

    SQuaternion fromAngles;
    fromAngles.SetEulerDegrees({0, -90, 0});
    fromAngles.ToEulerDegrees(e);
    // asin is steep next to 1: one float step of the sine is 0.02 degrees here.
    EXPECT_NEAR(e.y, -90, 0.05f);
    // At a quarter turn of pitch, X and Z turn about the same line and their split is not unique,
    // so here they need only be finite.
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.z));
}

TEST(Math3DQuaternion, Slerp) {
    // Starting from the identity makes the dot product simply the w of the target.
    const SQuaternion id{0, 0, 0, 1};
    // The sine of 60 degrees. A target with w = 0.5 is 60 degrees away in quaternion space, so
    // both weights at the midpoint are sin 30 / sin 60 = 0.57735, giving z = 0.57735 * 0.866 = 0.5
    // and w = 0.57735 * 1.5 = 0.866.
    const float r3 = std::sqrt(0.75f);
    struct Case {
        const char* name;
        SQuaternion to;
        float t;
        SQuaternion expected;
    };
    // In the last row the negated target equals the start. The spherical weights would then divide
    // by the sine of 0, so the linear blend must take this case too.
    const Case cases[] = {
        // dot 0.96: blended linearly, not normalised (length 0.98995 at the midpoint)
        {"dot 0.96, linear", {0, 0, 0.28f, 0.96f}, 0.5f, {0, 0, 0.14f, 0.98f}},
        {"dot 0.5, spherical", {0, 0, r3, 0.5f}, 0.5f, {0, 0, 0.5f, r3}},
        {"dot 0.5 at t = 0", {0, 0, r3, 0.5f}, 0, id},
        {"dot 0.5 at t = 1", {0, 0, r3, 0.5f}, 1, {0, 0, r3, 0.5f}},
        // dot -0.5: the target is negated first, so this is the same path as above
        {"dot -0.5 takes the short way", {0, 0, -r3, -0.5f}, 0.5f, {0, 0, 0.5f, r3}},
        {"dot -0.5 at t = 1", {0, 0, -r3, -0.5f}, 1, {0, 0, r3, 0.5f}},
        {"dot -1: the same rotation", {0, 0, 0, -1}, 0.3f, id},
    };
    for (const auto& c : cases) {
        SQuaternion out{9, 9, 9, 9};
        id.Slerp(c.to, c.t, out);
        EXPECT_TRUE(Near(out, c.expected, kTol)) << c.name;
    }
    SQuaternion self = id;
    self.Slerp({0, 0, r3, 0.5f}, 0.5f, self);
    EXPECT_TRUE(Near(self, SQuaternion{0, 0, 0.5f, r3}, kTol));
}

// ---- colours and sizes ----

TEST(Math3DColor, ToARGB) {
    struct Case {
        SColorF c;
        uint32_t argb;
    };
    // The fields run red, green, blue, alpha, while alpha goes to the top byte. In the first row,
    // 0.5 * 255 = 127.5 is cut to 7F and the alpha of 2.0 is held at FF. In the truncation row,
    // 0.999 gives 254.7, so FE, and 0.004 gives 1.02, so 01.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 2.0f}, 0xFFFF7F00u},
        {{-0.1f, 0, 0, 1}, 0xFF000000u},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
        {{0.999f, 0.0039f, 0.004f, 0}, 0x00FE0001u},  // truncation, not rounding
        {{1e10f, kNaN, -kInf, kInf}, 0xFFFF0000u},    // out-of-range products saturate, NaN is 0
    };
    for (const auto& c : cases) EXPECT_EQ(c.c.ToARGB(), c.argb) << std::hex << c.argb;
}

TEST(Math3DColor, OrderingIsLexicographic) {
    struct Case {
        SColorF lo, hi;
    };
    // In the first four rows the deciding component is followed by larger ones on the lower side,
    // so an order that weighed later components first would fail.
    const Case cases[] = {
        {{0.1f, 0.9f, 0.9f, 0.9f}, {0.2f, 0, 0, 0}},
        {{0.1f, 0.1f, 0.9f, 0.9f}, {0.1f, 0.2f, 0, 0}},
        {{0.1f, 0.1f, 0.1f, 0.9f}, {0.1f, 0.1f, 0.2f, 0}},
        {{0.1f, 0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}},
        {{-1, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.lo < c.hi);
        EXPECT_FALSE(c.hi < c.lo);
        EXPECT_TRUE(c.hi > c.lo);
        EXPECT_FALSE(c.lo > c.hi);
    }
    const SColorF same{0.5f, 0.5f, 0.5f, 0.5f};
    // Equal colours must not order either way; sorted containers depend on this to recognise equal
    // keys.
    EXPECT_FALSE(same < same);
    EXPECT_FALSE(same > same);
}

TEST(RoundUpToPowerOfTwo, Table) {
    struct Case {
        int32_t n, expected;
    };
    // Zero and negative input give 0, and an exact power is kept, so 1024 stays while 1025 becomes
    // 2048. Above 2^30 the next power no longer fits a positive int32_t.
    const Case cases[] = {
        {0, 0},
        {-5, 0},
        {INT_MIN, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {1023, 1024},
        {1024, 1024},
        {1025, 2048},
        {1073741824, 1073741824},
        {1073741825, INT_MIN},
        {INT_MAX, INT_MIN},  // 2^31 read as signed
    };
    for (const auto& c : cases) EXPECT_EQ(common::RoundUpToPowerOfTwo(c.n), c.expected) << c.n;
    // This holds the function to being usable in constant expressions.
    static_assert(common::RoundUpToPowerOfTwo(600) == 1024);
}

}  // namespace
