// The layout box: where each pass puts the children (one table of hand-derived cases), the size
// it reports, the alignment in force, and its record and activity lines.
#include "partsengine/widgets/layoutbox.h"

#include <limits>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/widgets/containerkinds.h"
#include "tests/partsengine/containerfixture.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

using containertest::CSizedView;
using containertest::MakeSized;

// A child takes room only when it is shown and, if it is linked to the message window, while that
// window is shown too.
struct SChildSpec {
    int32_t w, h;
    bool shown = true;
    bool messageWindowLinked = false;
    int32_t margins[4] = {0, 0, 0, 0};  // top, bottom, left, right
};

struct SPoint {
    float x, y;
};

// One case is a box, its children and the result. Expected positions are those of each child's
// origin point, not of its top left corner, and origin is the mode the pass gives the children: a
// centred column has x 50 and origin 2.
struct SLayoutCase {
    const char* name;
    uint8_t type;
    uint8_t alignment;
    bool wrap;
    float wrapSize;
    int32_t padding[4];  // top, bottom, left, right
    std::vector<SChildSpec> children;
    bool messageWindowShown;
    std::vector<SPoint> expected;
    int32_t width, height;
    uint8_t origin;
};

std::vector<SLayoutCase> LayoutCases() {
    // The heights add up to 90. With a wrap size of 60, 40 + 20 just fits and the 30 starts a new
    // column at x 7 + 100 = 107. The top padding of 5 does not count against the wrap size; the
    // box ends up 5 + 60 = 65 high.
    const std::vector<SChildSpec> column = {{100, 40}, {50, 20}, {80, 30}};
    // The column with width and height exchanged, so the horizontal cases mirror the vertical
    // ones. Wrapping at 60 puts the third child at y 5 + 100 = 105.
    const std::vector<SChildSpec> row = {{40, 100}, {20, 50}, {30, 80}};
    // Used for stacking upwards from the bottom right corner: the total height is 60, so the first
    // child's origin is at y 60 and the second's at 60 - 40 = 20.
    const std::vector<SChildSpec> two = {{100, 40}, {50, 20}};
    // Wrapped at 60, the shown children just fit: 40 + 20. The hidden one is still given a place,
    // the (0, 40) that the next child also gets.
    const std::vector<SChildSpec> hidden = {{100, 40}, {50, 30, false}, {80, 20}};
    // The same sizes, but the middle child follows the message window. Shown, it makes 40 + 30 =
    // 70, too much for 60, so it opens a second column, and the 20 follows below it at y 30.
    const std::vector<SChildSpec> linked = {{100, 40}, {50, 30, true, true}, {80, 20}};
    // The first child sits at (4, 2), inside its margins. The next one starts at 2 + 40 + 3 = 45,
    // and the box is 4 + 100 + 5 = 109 wide.
    const std::vector<SChildSpec> margins = {{100, 40, true, false, {2, 3, 4, 5}}, {50, 20}};
    const std::vector<SChildSpec> none = {{10, 10, false}, {20, 20, false}};
    // clang-format off
    return {
        {"vertical", 1, 1, false, 200, {5, 0, 7, 0}, column, true, {{7, 5}, {7, 45}, {7, 65}}, 107, 95, 1},
        {"vertical_wrap", 1, 1, true, 60, {5, 0, 7, 0}, column, true, {{7, 5}, {7, 45}, {107, 5}}, 187, 65, 1},
        {"centre_lays_out_as_1", 1, 5, false, 200, {5, 0, 7, 0}, column, true, {{7, 5}, {7, 45}, {7, 65}}, 107, 95, 1},
        {"top_centre", 1, 2, false, 200, {}, column, true, {{50, 0}, {50, 40}, {50, 60}}, 100, 90, 2},
        {"top_centre_wrap_left", 1, 2, true, 60, {}, column, true, {{0, 0}, {0, 40}, {100, 0}}, 180, 60, 1},
        {"bottom_right_stacks_up", 1, 9, false, 200, {}, two, true, {{100, 60}, {100, 20}}, 100, 60, 9},
        {"hidden_takes_no_room", 1, 1, true, 60, {}, hidden, true, {{0, 0}, {0, 40}, {0, 40}}, 100, 60, 1},
        {"message_window_hidden", 1, 1, true, 60, {}, linked, false, {{0, 0}, {0, 40}, {0, 40}}, 100, 60, 1},
        {"message_window_shown", 1, 1, true, 60, {}, linked, true, {{0, 0}, {100, 0}, {100, 30}}, 180, 50, 1},
        {"margins", 1, 1, false, 200, {}, margins, true, {{4, 2}, {0, 45}}, 109, 65, 1},
        {"horizontal", 2, 1, false, 200, {5, 0, 7, 0}, row, true, {{7, 5}, {47, 5}, {67, 5}}, 97, 105, 1},
        {"horizontal_wrap", 2, 1, true, 60, {5, 0, 7, 0}, row, true, {{7, 5}, {47, 5}, {7, 105}}, 67, 185, 1},
        {"horizontal_left_centre", 2, 4, false, 200, {}, row, true, {{0, 50}, {40, 50}, {60, 50}}, 90, 100, 4},
        {"horizontal_left_centre_wrap", 2, 4, true, 60, {}, row, true, {{0, 0}, {40, 0}, {0, 100}}, 60, 180, 1},
        {"free_all_hidden", 0, 1, false, 200, {}, none, true, {}, 0, 0, 1},
    };
    // clang-format on
}

// TEST_P cases and plain TEST_F tests share this fixture. The plain ones have no parameter and
// must not call GetParam.
class LayoutBoxTest : public guitest::GUIFixture, public ::testing::WithParamInterface<SLayoutCase> {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterContainerViewKinds();
        // Children use kind 15, a view with settable width and height, so a case decides exactly
        // what the layout measures.
        RegisterViewKind(15, MakeSized);
    }
    void TearDown() override {
        RegisterViewKind(kViewKindLayoutBox, nullptr);
        GUIFixture::TearDown();
    }
    CGUILayoutBoxView* Box(int32_t number) {
        // The cast is unchecked and relies on the container view kinds registered in SetUp.
        return static_cast<CGUILayoutBoxView*>(Part(number)->GetWidgetView(kViewKindLayoutBox));
    }
    void AddChild(int32_t parent, int32_t number, const SChildSpec& spec) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Part(parent)->GetRelation().AddChild(number));
        auto* view = static_cast<CSizedView*>(Part(number)->GetWidgetView(15));
        view->width = spec.w, view->height = spec.h;
        CGUIModel& m = Part(number)->GetModel();
        m.show = spec.shown;
        m.messageWindowShowLink = spec.messageWindowLinked;
        m.marginTop = spec.margins[0], m.marginBottom = spec.margins[1];
        m.marginLeft = spec.margins[2], m.marginRight = spec.margins[3];
    }
};

TEST_P(LayoutBoxTest, PlacesChildrenAndMeasures) {
    const SLayoutCase& c = GetParam();
    CGUILayoutBoxView* box = Box(1);
    CGUILayoutBoxModel& m = box->GetModel();
    m.SetLayoutType(c.type);
    m.SetAlignment(c.alignment);
    m.SetWrap(c.wrap, c.wrapSize);
    m.SetPadding(c.padding[0], c.padding[1], c.padding[2], c.padding[3]);
    // Child i of a case is part 10 + i, and the checks below find it again by the same rule.
    for (size_t i = 0; i < c.children.size(); ++i) AddChild(1, static_cast<int32_t>(10 + i), c.children[i]);
    Part(1)->GetDrawState().messageWindowLink = c.messageWindowShown;
    CDrawState state;
    // The link flag is set both in the part's own draw state and in the state handed to Update, so
    // the two agree during the pass.
    state.messageWindowLink = c.messageWindowShown;
    // The last two arguments are the change of the box's size. Zero leaves the wrap size of the
    // case as it was set.
    box->Update(16, &state, 0, 0);
    // The loop runs over the expected places, not over the children: the case with all children
    // hidden lists none and is checked by its size alone.
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const auto child = Part(static_cast<int32_t>(10 + i));
        EXPECT_EQ(child->GetPositionX(), c.expected[i].x) << i;
        EXPECT_EQ(child->GetPositionY(), c.expected[i].y) << i;
        EXPECT_EQ(child->GetModel().originMode, c.origin) << i;
    }
    // Starting at -1 makes a GetSize that writes nothing fail, even where 0 is expected.
    int32_t w = -1, h = -1;
    box->GetSize(&w, &h, 1);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(box->GetWidth(3), c.width);
}

// The case names become test names, so they must be unique and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutBoxTest, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A box of no children measures 0 x 0; one laid out inside another counts with its content size.
TEST_F(LayoutBoxTest, NestedBoxCountsWithItsContentSize) {
    Box(1);
    EXPECT_TRUE(Part(1)->GetRelation().AddChild(2));
    CGUILayoutBoxView* inner = Box(2);
    int32_t w = -1, h = -1;
    inner->GetSize(&w, &h, 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // The inner box stacks 10 + 15 high and is 40 wide. Part 3 therefore starts at y 25, and the
    // outer box measures 40 x (25 + 5). The test itself updates only the outer box.
    AddChild(2, 20, {30, 10});
    AddChild(2, 21, {40, 15});
    AddChild(1, 3, {5, 5});
    CDrawState state;
    Box(1)->Update(16, &state, 0, 0);
    EXPECT_EQ(Part(3)->GetPositionY(), 25.0f);
    Box(1)->GetSize(&w, &h, 1);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

// The children of a free layout keep their own places; the box measures to their far corner.
TEST_F(LayoutBoxTest, FreeLayoutMeasuresToTheFarCorner) {
    Box(1)->GetModel().SetLayoutType(kLayoutFree);
    AddChild(1, 10, {20, 20});
    AddChild(1, 11, {10, 10});
    Part(10)->SetPosition(10, 10);
    Part(11)->SetPosition(60, 30);
    Part(11)->GetModel().originMode = 5;  // centre: its far corner is at (65, 35)
    CDrawState state;
    Box(1)->Update(16, &state, 0, 0);
    EXPECT_EQ(Part(10)->GetPositionX(), 10.0f);
    // The free layout leaves the origin mode alone, whereas the stacking layouts give the children
    // the alignment in force.
    EXPECT_EQ(Part(11)->GetModel().originMode, 5);
    int32_t w = -1, h = -1;
    Box(1)->GetSize(&w, &h, 1);
    EXPECT_EQ(w, 65);
    EXPECT_EQ(h, 35);
    EXPECT_TRUE(Box(1)->IsFreeLayout());
}

// The wrap size grows with the box's size change along the stacking direction, a rate against the
// view extent of that direction.
TEST_F(LayoutBoxTest, SizeChangeGrowsTheWrapSize) {
    CGUILayoutBoxModel& m = Box(1)->GetModel();
    m.SetWrap(true, 100.0f);
    CDrawState state;
    // The box stacks vertically here, so a change of 30 in width has no effect, and 20 in height
    // turns 100 into 120.
    Box(1)->Update(16, &state, 30, 0);
    EXPECT_EQ(m.GetWrapSize(), 100.0f);
    Box(1)->Update(16, &state, 0, 20);
    EXPECT_EQ(m.GetWrapSize(), 120.0f);
    EXPECT_FALSE(m.IsChanged());
    m.SetLayoutType(kLayoutHorizontal);
    m.SetWrapSizeIsRate(true);
    m.SetWrap(true, 0.5f);
    const SDisplayInfo info = GetDisplayInfo();
    // The view width is a divisor below.
    ASSERT_GT(info.viewWidth, 0);
    // As a rate, the wrap size is a share of the view width, and the product is cut to a whole
    // number.
    EXPECT_EQ(Box(1)->GetWrapLimit(), static_cast<int32_t>(0.5f * static_cast<float>(info.viewWidth)));
    // A quarter of the view width adds about 0.25 to the rate. The expected value repeats the
    // integer division, so a width not divisible by 4 works too.
    Box(1)->Update(16, &state, info.viewWidth / 4, 0);
    EXPECT_FLOAT_EQ(m.GetWrapSize(),
                    0.5f + static_cast<float>(info.viewWidth / 4) / static_cast<float>(info.viewWidth));
}

// A record's wrap size may be anything a float holds: the limit saturates, and not a number
// gives 0.
TEST_F(LayoutBoxTest, WrapLimitsSaturate) {
    CGUILayoutBoxModel& m = Box(1)->GetModel();
    const float inf = std::numeric_limits<float>::infinity();
    // Converting a float outside the int32 range, or not a number, is undefined in C++, so the
    // limit has to be clamped before the cast. In range it is cut towards zero: -7.9 gives -7.
    const struct {
        float size;
        int32_t limit;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                 {inf, INT32_MAX},
                 {-inf, INT32_MIN},
                 {1e20f, INT32_MAX},
                 {-7.9f, -7}};
    for (const auto& c : cases) {
        m.SetWrap(true, c.size);
        EXPECT_EQ(Box(1)->GetWrapLimit(), c.limit) << c.size;
        CDrawState state;
        // A layout pass has to get through with each of these limits as well.
        Box(1)->Update(16, &state, 0, 0);
    }
}

TEST(LayoutBoxModelTest, AlignmentInForce) {
    // A vertical stack keeps 8 and a horizontal one keeps 4, but only without wrapping. With
    // wrapping these fall back to 1, while 9 holds in both directions. The free type 0 keeps
    // whatever was set, wrapped or not.
    struct {
        uint8_t type, alignment;
        bool wrap;
        int32_t expected;
    } cases[] = {
        {1, 5, false, 1}, {1, 4, false, 1}, {1, 8, false, 8}, {1, 8, true, 1},  {1, 2, true, 1},
        {1, 9, true, 9},  {2, 4, false, 4}, {2, 4, true, 1},  {2, 2, false, 1}, {2, 5, false, 1},
        {2, 9, true, 9},  {0, 5, true, 5},  {0, 2, false, 2},
    };
    for (const auto& c : cases) {
        CGUILayoutBoxModel m;
        m.SetLayoutType(c.type);
        m.SetAlignment(c.alignment);
        m.SetWrap(c.wrap, 200.0f);
        EXPECT_EQ(m.GetEffectiveAlignment(), c.expected) << int{c.type} << " " << int{c.alignment} << " " << c.wrap;
        // The fallback is worked out on reading; the stored alignment stays as set.
        EXPECT_EQ(m.GetAlignment(), c.alignment);
    }
}

// 0.25 is exact both as a float and in six decimals, so the round trips can compare with plain
// equality. The -2 shows that the sign of a padding survives.
CGUILayoutBoxModel Full() {
    CGUILayoutBoxModel m;
    m.SetLayoutType(2);
    m.SetWrap(true, 0.25f);
    m.SetWrapSizeIsRate(true);
    m.SetAlignment(9);
    m.SetPadding(1, -2, 3, 4);
    return m;
}

void ExpectSame(const CGUILayoutBoxModel& a, const CGUILayoutBoxModel& b) {
    EXPECT_EQ(a.GetLayoutType(), b.GetLayoutType());
    EXPECT_EQ(a.IsWrapAllowed(), b.IsWrapAllowed());
    EXPECT_EQ(a.GetWrapSize(), b.GetWrapSize());
    EXPECT_EQ(a.IsWrapSizeRate(), b.IsWrapSizeRate());
    EXPECT_EQ(a.GetAlignment(), b.GetAlignment());
    // The paddings are compared as one array, so a failure prints all four and a swapped pair is
    // easy to see.
    EXPECT_EQ((std::array{a.GetPaddingTop(), a.GetPaddingBottom(), a.GetPaddingLeft(), a.GetPaddingRight()}),
              (std::array{b.GetPaddingTop(), b.GetPaddingBottom(), b.GetPaddingLeft(), b.GetPaddingRight()}));
}

TEST(LayoutBoxModelTest, RecordRoundTripsOldLayoutAndCutRecords) {
    const CGUILayoutBoxModel full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    // Type, wrap flag, wrap size, rate flag and alignment, then four int32 paddings: 24 bytes.
    EXPECT_EQ(bytes.size(), 1u + 1 + 4 + 1 + 1 + 16);
    CGUILayoutBoxModel loaded;
    // The flag is cleared first, so finding it set after the load shows that the load set it.
    loaded.SetChanged(false);
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(45, in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_TRUE(loaded.IsChanged());
    ExpectSame(loaded, full);
    // Cut at any length from 0 to 23, the record is refused, but fields read before the cut stay
    // in the model: the type after 1 byte, the wrap size after 1 + 1 + 4 = 6. A failed load can
    // therefore leave a half-filled model.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUILayoutBoxModel part;
        fileimage::CFileImageAnalyser cutIn(cut);
        EXPECT_FALSE(part.LoadImage(45, cutIn)) << n;
        if (n >= 1) {
            EXPECT_EQ(part.GetLayoutType(), 2) << n;
        }
        if (n >= 6) {
            EXPECT_EQ(part.GetWrapSize(), 0.25f) << n;
        }
    }

    // Before version 39 the type and the alignment are int32 (low byte kept); a flag byte other
    // than 1 is false.
    fileimage::CFileImageMaker old;
    // Only the low bytes count: 0x102 gives type 2 and 0x309 gives alignment 9, the same as in the
    // full model.
    old.WriteInt32(0x102);
    old.WriteByte(1);
    old.WriteFloat(0.25f);
    old.WriteByte(1);
    old.WriteInt32(0x309);
    for (int32_t v : {1, -2, 3, 4}) old.WriteInt32(v);
    CGUILayoutBoxModel legacy;
    fileimage::CFileImageAnalyser oldIn(old.GetData());
    // 38 is the last version with the wide fields. Reading them as bytes would leave bytes over.
    ASSERT_TRUE(legacy.LoadImage(38, oldIn));
    EXPECT_EQ(oldIn.GetRemaining(), 0u);
    ExpectSame(legacy, full);
}

TEST(LayoutBoxModelTest, ActivityLinesReadBackAndTheRateNeedsVersion5) {
    const CGUILayoutBoxModel full = Full();
    // The line c names the tree that is looked up below, and the prefix puts the written lines
    // under it. WriteText appends and keeps what the string already holds.
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    EXPECT_EQ(text, Cp932("c\r\n*\tレイアウトタイプ = 2\r\n*\t折り返し許可 = 1\r\n*\t折り返しサイズ = 0.250000\r\n"
                          "*\t折り返しサイズをレートとして認識する = 1\r\n*\t配置 = 9\r\n"
                          "*\tパディング = [1, -2, 3, 4]\r\n"));
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUILayoutBoxModel read;
    ASSERT_TRUE(read.ReadEX(5, common::CEXTreeReader(root->GetTree("c"))));
    ExpectSame(read, full);
    CGUILayoutBoxModel older;
    // The text does contain the rate line, but version 4 does not read it and the flag stays
    // false.
    ASSERT_TRUE(older.ReadEX(4, common::CEXTreeReader(root->GetTree("c"))));
    EXPECT_FALSE(older.IsWrapSizeRate());

    // The reader's defaults are not a new box's.
    CGUILayoutBoxModel empty;
    ASSERT_TRUE(empty.ReadEX(5, common::CEXTreeReader(nullptr)));
    EXPECT_EQ(empty.GetLayoutType(), 0);
    EXPECT_EQ(empty.GetWrapSize(), 0.0f);
    EXPECT_EQ(empty.GetAlignment(), 0);
}

}  // namespace
