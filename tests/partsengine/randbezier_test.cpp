// The flat emitters' random-generator pool and the Bezier sampling they move particles with.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/bezier.h"
#include "partsengine/sprites/randmanager.h"

namespace {

using namespace partsengine;
using math3d::S3D;

// The point at a / 1024 of the length the plain way: whole samples, the segments summed, then
// walked again from the start.
S3D WalkedPoint(const S3D& p0, const S3D& p1, const S3D& p2, int32_t a) {
    if (a > kBezierLengthSteps) return {};
    const std::vector<S3D> p = SampleQuadraticBezier(p0, p1, p2, kBezierLengthSteps);
    const auto segment = [&](size_t k) {
        const float dx = p[k].x - p[k - 1].x, dy = p[k].y - p[k - 1].y;
        return std::sqrt(dx * dx + dy * dy);
    };
    float length = 0.0f;
    for (size_t k = 1; k < p.size(); ++k) length += segment(k);
    const float step = length * (1.0f / static_cast<float>(kBezierLengthSteps));
    const float target = static_cast<float>(a) * step;
    float s = 0.0f;
    for (size_t k = 1; k < p.size(); ++k) {
        s += segment(k);
        if (s == target) return p[k];
        if (s > target) {
            if (k == p.size() - 1 || p[k - 1] == S3D{}) return p[k];
            const float back = (s - target) / step;
            return {p[k].x + (p[k - 1].x - p[k].x) * back, p[k].y + (p[k - 1].y - p[k].y) * back,
                    p[k].z + (p[k - 1].z - p[k].z) * back};
        }
    }
    return {};
}

// Bit for bit, any NaN matching any NaN.
bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<uint32_t> Draw(CRandManager& pool, int32_t seed, int n = 600) {
    pool.Select(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(pool.Current()->Next());  // past one refresh of 521 words
    return out;
}

TEST(RandManagerTest, ASeedRepeatsItsDraws) {
    CRandManager pool;
    EXPECT_EQ(pool.Current(), nullptr);
    const std::vector<uint32_t> first = Draw(pool, 7);
    const std::vector<uint32_t> other = Draw(pool, 8);
    EXPECT_NE(first, other);
    EXPECT_EQ(Draw(pool, 7), first);
    EXPECT_EQ(pool.GetCount(), 2);
    math::CMSequenceRand fresh;
    fresh.Seed(7);
    EXPECT_EQ(fresh.Next(), first[0]);
}

TEST(RandManagerTest, TheOldestMadeIsDroppedFirst) {
    CRandManager pool;
    std::vector<uint32_t> firstOfSeed1;
    for (int32_t seed = 1; seed <= 10; ++seed) {
        const auto d = Draw(pool, seed, 3);
        if (seed == 1) firstOfSeed1 = d;
    }
    Draw(pool, 1, 3);  // used again: not protected
    Draw(pool, 11, 3);
    EXPECT_EQ(pool.GetCount(), 10);
    EXPECT_FALSE(pool.Holds(1));
    EXPECT_TRUE(pool.Holds(2));
    EXPECT_TRUE(pool.Holds(11));
    EXPECT_EQ(Draw(pool, 1, 3), firstOfSeed1);  // seeded again, same draws
    EXPECT_FALSE(pool.Holds(2));

    // A smaller capacity drops as many as it takes at the next new seed; 0 never drops.
    pool.SetCapacity(3);
    Draw(pool, 50, 1);
    EXPECT_EQ(pool.GetCount(), 3);
    EXPECT_TRUE(pool.Holds(50));
    EXPECT_TRUE(pool.Holds(1));
    pool.SetCapacity(0);
    for (int32_t seed = 100; seed < 130; ++seed) Draw(pool, seed, 1);
    EXPECT_EQ(pool.GetCount(), 33);
}

TEST(BezierTest, SamplesStopShortOfTheEnd) {
    const auto p = SampleQuadraticBezier({0, 0, 0}, {2, 4, 0}, {4, 0, 8}, 4);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (S3D{0, 0, 0}));
    EXPECT_EQ(p[2], (S3D{2, 2, 2}));  // t = 0.5
    EXPECT_EQ(p[3], (S3D{3, 1.5f, 4.5f}));
    EXPECT_TRUE(SampleQuadraticBezier({}, {}, {}, 0).empty());
}

TEST(BezierTest, PointsAlongTheLength) {
    const S3D p0{10, 20, 0}, p1{522, 20, 5}, p2{1034, 20, 10};  // a line in x, one pixel per sample
    const auto samples = SampleQuadraticBezier(p0, p1, p2, 1024);
    EXPECT_EQ(PointAtBezierLength(p0, p1, p2, 1024), samples[1023]);
    EXPECT_EQ(PointAtBezierLength(p0, p1, p2, 1025), (S3D{0, 0, 0}));
    // a = 0: one step back from sample 1 toward p0, which the first segment's length almost is.
    const S3D start = PointAtBezierLength(p0, p1, p2, 0);
    EXPECT_NEAR(start.x, 10.0f, 0.01f);
    EXPECT_EQ(start.y, 20.0f);
    const S3D half = PointAtBezierLength(p0, p1, p2, 512);
    EXPECT_NEAR(half.x, 10.0f + 1023.0f / 2.0f, 0.01f);
    EXPECT_NEAR(half.z, 5.0f, 0.01f);

    // With p0 at the origin, a = 0 gives sample 1.
    const S3D o{0, 0, 0}, q1{50, 50, 0}, q2{100, 0, 0};
    EXPECT_EQ(PointAtBezierLength(o, q1, q2, 0), SampleQuadraticBezier(o, q1, q2, 1024)[1]);

    // Along z only the length is 0: every position is sample 1.
    const S3D z0{3, 4, 0}, z1{3, 4, 50}, z2{3, 4, 100};
    const S3D second = SampleQuadraticBezier(z0, z1, z2, 1024)[1];
    for (int32_t a : {0, 1, 512, 1024}) EXPECT_EQ(PointAtBezierLength(z0, z1, z2, a), second) << a;

    // The flat animation's name is the same function.
    EXPECT_EQ(&QuadraticBezierPointAtLength, &PointAtBezierLength);
}

// Emitters place particles with this every frame; its result must not move by a bit however the
// length is summed, nor for curves whose length overflows, vanishes or is not a number.
TEST(BezierTest, PointsMatchAPlainWalkBitForBit) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        S3D p0, p1, p2;
    };
    std::vector<SCase> cases = {
        {{0, 0, 0}, {512, 0, 0}, {1024, 0, 0}},  // unit segments: the sums meet targets exactly
        {{10, 20, 0}, {522, 20, 5}, {1034, 20, 10}},
        {{0, 0, 0}, {50, 50, 0}, {100, 0, 0}},
        {{3, 4, 0}, {3, 4, 50}, {3, 4, 100}},                    // along z: length 0
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}},                       // a point
        {{-3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 2e38f, 0}},     // the length overflows
        {{1e-42f, 0, 0}, {0, 3e-43f, 0}, {-2e-42f, 1e-42f, 0}},  // lengths below the normal range
        {{kNaN, 0, 0}, {1, 2, 3}, {4, 5, 6}},
        {{1, 2, 3}, {4, 5, kNaN}, {7, 8, 9}},  // NaN in z only: the length is still a number
        {{1, 2, 3}, {4, kInf, 6}, {7, 8, 9}},
        {{0, 0, 1}, {0, 0, 2}, {-kInf, 0, 0}},
    };
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    for (int i = 0; i < 40; ++i) {
        const S3D p0{coord(rng), coord(rng), coord(rng)}, p1{coord(rng), coord(rng), coord(rng)};
        const S3D p2{coord(rng), coord(rng), coord(rng)};
        cases.push_back({p0, p1, i % 10 == 0 ? p0 : p2});  // some turn back onto their start
    }
    std::uniform_int_distribution<int32_t> position(0, kBezierLengthSteps);
    for (size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        for (int32_t a : {-7, 0, 1, 2, 511, 512, 1022, 1023, 1024, position(rng), position(rng), position(rng)}) {
            const S3D got = PointAtBezierLength(c.p0, c.p1, c.p2, a);
            const S3D want = WalkedPoint(c.p0, c.p1, c.p2, a);
            EXPECT_TRUE(SameFloat(got.x, want.x) && SameFloat(got.y, want.y) && SameFloat(got.z, want.z))
                << "case " << i << ", a = " << a << ": (" << got.x << ", " << got.y << ", " << got.z << ") against ("
                << want.x << ", " << want.y << ", " << want.z << ")";
        }
    }
}

}  // namespace
