#include "foundation/math/msequencerand.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> Take(math::CMSequenceRand& r, size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& x : v) x = r.Next();
    return v;
}

TEST(MSequenceRand, UnseededGivesZero) {
    math::CMSequenceRand r;
    for (int i = 0; i < 600; ++i) ASSERT_EQ(r.Next(), 0u);
}

// The output must follow x[n] = x[n-32] ^ x[n-521] across refresh boundaries: a wrong refresh
// order, a missed refresh or an off-by-one read index all break it.
TEST(MSequenceRand, OutputFollowsTheShiftRegisterRecurrence) {
    math::CMSequenceRand r;
    r.Seed(12345);
    const auto y = Take(r, 521 * 5 + 77);
    for (size_t k = 521; k < y.size(); ++k) ASSERT_EQ(y[k], y[k - 32] ^ y[k - 521]) << "at " << k;
    // A seeded generator is not stuck at a constant.
    EXPECT_NE(y[0], y[1]);
    EXPECT_EQ(r.GetRefreshCount(), 5);
}

// Values worked out by hand from the seeding rule (an independent script, not this code): the
// generator's words are stored in archive names, so any drift would orphan existing files.
TEST(MSequenceRand, KnownWordsOfSeed12345) {
    math::CMSequenceRand r;
    r.Seed(12345);
    const auto y = Take(r, 1042);
    EXPECT_EQ(y[0], 0x31216073u);
    EXPECT_EQ(y[1], 0xDA0432D7u);
    EXPECT_EQ(y[2], 0xA4C4FEF3u);
    EXPECT_EQ(y[521], 0x898244BCu);
    EXPECT_EQ(y[1041], 0x4EDCC7B6u);
}

TEST(MSequenceRand, SameSeedSameSequenceAndRewindStartsOver) {
    math::CMSequenceRand a, b;
    a.Seed(12345);
    b.Seed(12345);
    const auto first = Take(a, 3000);
    EXPECT_EQ(first, Take(b, 3000));
    a.Rewind();
    EXPECT_EQ(a.GetRefreshCount(), 0);
    EXPECT_EQ(first, Take(a, 3000)) << "rewind undoes every refresh";
    a.Seed(12345);
    EXPECT_EQ(first, Take(a, 3000));

    math::CMSequenceRand c;
    c.Seed(12346);
    EXPECT_NE(first, Take(c, 3000));
}

TEST(MSequenceRand, FloatsStayInTheClosedUnitRange) {
    math::CMSequenceRand r;
    r.Seed(7);
    for (int i = 0; i < 5000; ++i) {
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

}  // namespace
