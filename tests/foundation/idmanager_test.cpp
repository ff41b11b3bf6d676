/*
 * Checks how CIDManager hands out, reserves and frees the numbers of a range, and how its lists
 * pass through a file image. RunOps plays each scenario row on a fresh manager, and the used list
 * is then compared in order. Save writes into a CFileImageMaker, and Load reads such bytes through
 * a CFileImageAnalyser; Image builds them by hand, so that disordered and truncated data can be
 * fed in too.
 */
#include "foundation/common/idmanager.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"

namespace {

using common::CIDManager;

// One step of a scenario: 'A' allocates and expects `value`, 'R' reserves `value`,
// 'F' frees `value`.
struct Op {
    char kind;
    int32_t value;
};

struct Scenario {
    const char* name;
    int32_t first, count;
    std::vector<Op> ops;
    std::vector<int32_t> usedAfter;
};

// A wrong id is reported with its zero-based step and the run goes on, so later steps then work on
// a state the row did not plan for; read the first failure first.
void RunOps(CIDManager& m, const std::vector<Op>& ops) {
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case 'A': EXPECT_EQ(m.Allocate(), op.value) << "step " << i; break;
        case 'R': m.Reserve(op.value); break;
        case 'F': m.Free(op.value); break;
        }
    }
}

TEST(IDManager, Scenarios) {
    const Scenario cases[] = {
        {"fresh (0,3) hands out 0,1,2 then -1", 0, 3, {{'A', 0}, {'A', 1}, {'A', 2}, {'A', -1}}, {0, 1, 2}},
        {"reserve 1 first", 0, 3, {{'R', 1}, {'A', 0}, {'A', 2}, {'A', -1}}, {0, 1, 2}},
        {"gap found before the end", 0, 3, {{'A', 0}, {'A', 1}, {'A', 2}, {'F', 1}, {'A', 1}, {'A', -1}}, {0, 1, 2}},
        {"reserve below first or twice changes nothing", 10, 5, {{'R', 9}, {'R', 12}, {'R', 12}, {'R', INT_MIN}}, {12}},
        {"free of an unused id or below first changes nothing",
         10,
         5,
         {{'A', 10}, {'F', 11}, {'F', 3}, {'A', 11}},
         {10, 11}},
        {"smallest free id after several frees",
         1,
         10,
         {{'A', 1}, {'A', 2}, {'A', 3}, {'A', 4}, {'F', 4}, {'F', 2}, {'A', 2}, {'A', 4}, {'A', 5}},
         {1, 2, 3, 4, 5}},
        // Ids at or above end are recorded like script-chosen numbers; they never take the
        // place of an id of the range, and the range still fills up exactly.
        {"ids beyond end are kept apart",
         0,
         3,
         {{'R', 7}, {'R', 3}, {'A', 0}, {'A', 1}, {'A', 2}, {'A', -1}, {'F', 7}},
         {0, 1, 2, 3}},
        {"empty range", 5, 0, {{'A', -1}}, {}},
        {"negative count", 5, -3, {{'A', -1}}, {}},
        // The top of the int32 range: nothing past INT_MAX is ever handed out.
        {"range ending at INT_MAX",
         INT_MAX - 1,
         2,
         {{'A', INT_MAX - 1}, {'A', INT_MAX}, {'A', -1}},
         {INT_MAX - 1, INT_MAX}},
        {"count reaching past INT_MAX",
         INT_MAX - 1,
         10,
         {{'A', INT_MAX - 1}, {'A', INT_MAX}, {'A', -1}},
         {INT_MAX - 1, INT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIDManager m(c.first, c.count);
        RunOps(m, c.ops);
        EXPECT_EQ(m.GetUsed(), c.usedAfter);
    }
}

// The end is first + count, one past the last id. For 2 + 2147483646 the sum is 2^31, which wraps
// to INT_MIN, yet Allocate still has to hand out the first id, so a plain "id < end" test would
// not do.
TEST(IDManager, RangesOfTheSystemComputeTheirEnd) {
    struct Case {
        int32_t first, count, end;
    };
    const Case cases[] = {
        {0, 999999, 999999},
        {1000010000, 1000000, 1001010000},
        {1, 999999998, 999999999},
        {2, 2147483646, INT_MIN},  // wraps around
    };
    for (const auto& c : cases) {
        CIDManager m(c.first, c.count);
        EXPECT_EQ(m.GetEnd(), c.end) << c.first;
        EXPECT_EQ(m.Allocate(), c.first);
    }
}

// The wrapped range accepts no Reserve and no Free, while Allocate goes on counting: a
// handle once handed out is never handed out again, even after it was freed.
TEST(IDManager, WrappedRangeNeverReusesAnId) {
    CIDManager m(2, 2147483646);
    EXPECT_EQ(m.Allocate(), 2);
    EXPECT_EQ(m.Allocate(), 3);
    m.Free(2);
    m.Free(3);
    // Both frees were ignored, so 2 and 3 still count as used and the next id is 4.
    EXPECT_EQ(m.Allocate(), 4);
    m.Reserve(5);
    EXPECT_FALSE(m.IsUsed(5));
    // The ignored Reserve leaves 5 open, so Allocate gives it out next; had it been recorded, this
    // would be 6.
    EXPECT_EQ(m.Allocate(), 5);
    EXPECT_EQ(m.GetUsed(), (std::vector<int32_t>{2, 3, 4, 5}));
}

TEST(IDManager, ManyIdsStayInOrder) {
    CIDManager m(100, 1000);
    for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(m.Allocate(), 100 + i);
    EXPECT_EQ(m.Allocate(), -1);
    // Frees 334 ids from the top down: 1099, 1096 and so on to 100. Allocate must give them back
    // from the smallest up, whatever the order of the frees.
    for (int32_t id = 1099; id >= 100; id -= 3) m.Free(id);
    std::vector<int32_t> again;
    // -1 can end the loop because it lies outside this range and so is no valid id here.
    for (int32_t id; (id = m.Allocate()) != -1;) again.push_back(id);
    std::vector<int32_t> expected;
    for (int32_t id = 1099; id >= 100; id -= 3) expected.insert(expected.begin(), id);
    EXPECT_EQ(again, expected);
}

// ---- save and load ----

std::vector<uint8_t> Image(const std::vector<int32_t>& values) {
    fileimage::CFileImageMaker maker;
    for (int32_t v : values) maker.WriteInt32(v);
    return maker.TakeData();
}

// The image is a count, that many ids, then a second count for the extra list: {3, 0, 50, 150, 0}
// is three ids and no extras. 150 lies past the end of 100 and is saved all the same, while the
// freed 7 is gone.
TEST(IDManager, SaveWritesSortedUsedIdsAndAnEmptyExtraList) {
    CIDManager m(0, 100);
    m.Reserve(50);
    m.Reserve(7);
    m.Allocate();  // 0
    m.Reserve(150);
    m.Free(7);
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(m.Save(maker));
    EXPECT_EQ(maker.GetData(), Image({3, 0, 50, 150, 0}));
}

TEST(IDManager, SaveLoadRoundTrip) {
    CIDManager a(1, 999999998);
    for (int i = 0; i < 5; ++i) a.Allocate();
    a.Free(3);
    a.Reserve(777);
    fileimage::CFileImageMaker maker;
    a.Save(maker);

    CIDManager b(1, 999999998);
    fileimage::CFileImageAnalyser reader(maker.GetData());
    ASSERT_TRUE(b.Load(40, reader));
    // Load must stop exactly behind its own data, or whatever is stored next would be read from
    // the wrong place.
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(b.GetUsed(), a.GetUsed());
    // The used ids are 1, 2, 4, 5 and 777, so the gap at 3 is filled first and then 6 follows.
    EXPECT_EQ(b.Allocate(), 3);
    EXPECT_EQ(b.Allocate(), 6);
}

struct LoadCase {
    const char* name;
    int32_t version;
    std::vector<int32_t> image;
    bool ok;
    std::vector<int32_t> used, extra;
    size_t bytesRead;
};

// A failed load does not bring the old lists back: from version 40 on they are replaced, and what
// was read before the data ran out is kept. {3, 8, 6} promises three ids but holds two, so Load
// fails after 12 bytes with used {6, 8}. In the disordered row the 0 is dropped because it lies
// below first, and the doubles of 9 and 4 are merged.
TEST(IDManager, Load) {
    // Every manager starts with used {1, 2} and extra {} before the load.
    const LoadCase cases[] = {
        {"version 39 reads nothing and keeps the lists", 39, {1, 9}, true, {1, 2}, {}, 0},
        {"version 40 with two empty lists empties them", 40, {0, 0}, true, {}, {}, 8},
        {"negative counts read nothing", 40, {-4, -1}, true, {}, {}, 8},
        {"extra entries are read back", 40, {1, 5, 2, 8, 9}, true, {5}, {8, 9}, 20},
        // Stored ids out of order, twice, or below first are put right before use.
        {"unsorted and duplicated ids are ordered", 40, {5, 9, 4, 9, 0, 4, 0}, true, {4, 9}, {}, 28},
        {"truncated count", 40, {}, false, {}, {}, 0},
        {"truncated ids keep what was read", 40, {3, 8, 6}, false, {6, 8}, {}, 12},
        {"truncated extra count", 40, {1, 4}, false, {4}, {}, 8},
        {"truncated extra list", 40, {0, 2, 5}, false, {}, {5}, 12},
        {"huge count on short data", 40, {INT_MAX, 1}, false, {1}, {}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIDManager m(1, 100);
        m.Allocate();
        m.Allocate();
        const std::vector<uint8_t> bytes = Image(c.image);
        fileimage::CFileImageAnalyser reader(bytes);
        EXPECT_EQ(m.Load(c.version, reader), c.ok);
        EXPECT_EQ(m.GetUsed(), c.used);
        EXPECT_EQ(m.GetExtra(), c.extra);
        EXPECT_EQ(reader.GetPosition(), c.bytesRead);
    }
}

// Six ids are stored, and 1, 2 and 3 remain once the double 3 and the two values below first are
// gone. A leftover second entry or a wrong order could make Free miss its id or Allocate give out
// a used one.
TEST(IDManager, AllocateAndFreeWorkAfterLoadingADisorderedList) {
    CIDManager m(1, 10);
    const std::vector<uint8_t> bytes = Image({6, 3, 1, 3, 2, -5, 0, 0});
    fileimage::CFileImageAnalyser reader(bytes);
    ASSERT_TRUE(m.Load(40, reader));
    m.Free(2);
    EXPECT_FALSE(m.IsUsed(2));
    EXPECT_EQ(m.Allocate(), 2);
    EXPECT_EQ(m.Allocate(), 4);
    EXPECT_EQ(m.GetUsed(), (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
