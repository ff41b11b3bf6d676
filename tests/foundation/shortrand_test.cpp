#include "foundation/math/shortrand.h"

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The C standard's example sequence (the values every textbook lists for seed 1), so a change of
// constant or output bits shows at once.
TEST(ShortRand, KnownValuesOfTheStartSeedAndOfAnotherSeed) {
    math::SeedShortRand(math::kShortRandStartSeed);
    for (int32_t v : {16838, 5758, 10113, 17515, 31051, 5627}) EXPECT_EQ(v, math::ShortRand());
    math::SeedShortRand(12345);
    for (int32_t v : {21468, 9988, 22117, 3498}) EXPECT_EQ(v, math::ShortRand());
}

TEST(ShortRand, StaysInRangeAndReachesBothEnds) {
    math::SeedShortRand(7);
    int32_t lo = 1 << 30, hi = -1;
    for (int i = 0; i < 400000; ++i) {
        const int32_t v = math::ShortRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, math::kShortRandMax);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(0, lo);
    EXPECT_EQ(math::kShortRandMax, hi);
}

// Callers on several threads never get one step twice: every state of the sequence is handed out
// once, so the multiset of values equals that of one thread drawing them all.
TEST(ShortRand, ConcurrentCallersShareOneSequenceWithoutLosingSteps) {
    constexpr int kThreads = 4, kEach = 20000;
    math::SeedShortRand(99);
    std::multiset<int32_t> expected;
    for (int i = 0; i < kThreads * kEach; ++i) expected.insert(math::ShortRand());
    math::SeedShortRand(99);
    std::vector<std::vector<int32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kEach; ++i) got[t].push_back(math::ShortRand());
        });
    for (auto& th : threads) th.join();
    std::multiset<int32_t> all;
    for (const auto& g : got) all.insert(g.begin(), g.end());
    EXPECT_EQ(expected, all);
}

}  // namespace
