// The flat emitters' random-generator pool and the Bezier sampling they move particles with.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/bezier.h"
#include "partsengine/sprites/randmanager.h"

namespace {

using namespace partsengine;
using math3d::S3D;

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

}  // namespace
