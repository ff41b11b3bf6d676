// The drawn default widget look: the steps each routine records (faces, bevel, arrows, check
// mark), the clamping and bevel rules at the edges, and the pixels a built face shows.
#include "partsengine/widgets/plaincg.h"

#include <gtest/gtest.h>

#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/llparts.h"
#include "tests/partsengine/constructionfixture.h"

namespace {

using namespace partsengine;
using partstest::At;
using partstest::Rgba;

// One part with its construction sprites serves a whole test. The looks only record steps there,
// so most tests read the step list and never build a picture.
class PlainCGTest : public partstest::ConstructionFixture {
protected:
    void SetUp() override {
        ConstructionFixture::SetUp();
        StartCGManager();
        // The kind must be registered before a look is recorded, because recording turns the
        // part's state sprite into a construction sprite.
        ASSERT_TRUE(RegisterConstructionSpriteKind());
        m_part.Attach(new CLLParts(1, nullptr, nullptr, nullptr, m_worker.get()));
    }
    void TearDown() override {
        // The part goes first, while the worker it was given by the base fixture still exists. The
        // kind is then unregistered so that it does not stay behind for other tests.
        m_part.Reset();
        RegisterSpriteKind(kKindConstruction, nullptr);
        ConstructionFixture::TearDown();
    }
    // The steps a look records on a fresh state sprite.
    std::vector<CConstructionProcess> Steps(EPlainLook look, int32_t w, int32_t h, int32_t base = 200,
                                            int32_t state = kStateNormal) {
        // The same value goes into red, green and blue, so the tests may check red alone.
        CGUIPlainCG plain(look, base, base, base);
        // True even for a look or size that records no steps; the tests of empty pictures rely on
        // this.
        EXPECT_TRUE(plain.AddProcesses(*m_part.Get(), w, h, state));
        auto sprite = m_part->GetStateSprite(state);
        EXPECT_EQ(sprite->GetType(), kKindConstruction);
        // This is a copy, so it outlives the clearing on the next line. Without that clearing, a
        // second call in the same test would return the earlier steps too.
        auto steps = static_cast<CConstructionSprite*>(sprite.Get())->Processes().steps;
        static_cast<CConstructionSprite*>(sprite.Get())->ClearProcesses();
        return steps;
    }
    static std::vector<int32_t> Commands(const std::vector<CConstructionProcess>& steps) {
        std::vector<int32_t> out;
        for (const auto& s : steps) out.push_back(s.command);
        return out;
    }
    static std::array<int32_t, 3> Rgb(const common::SColor& c) { return {c.r, c.g, c.b}; }
    // Line steps as (x1, y1, x2, y2).
    static std::vector<std::array<int32_t, 4>> Lines(const std::vector<CConstructionProcess>& steps, size_t from) {
        std::vector<std::array<int32_t, 4>> out;
        for (size_t i = from; i < steps.size(); ++i) out.push_back({steps[i].x, steps[i].y, steps[i].x2, steps[i].y2});
        return out;
    }

    common::CInterfacePtr<CLLParts> m_part;
};

// Short names keep the expected step lists readable.
constexpr int32_t G = kStepDrawGradient, R = kStepDrawRect, L = kStepDrawLineWithAlpha;

TEST_F(PlainCGTest, FacesRecordGradientThenBevelInTheirColours) {
    struct SCase {
        EPlainLook look;
        int32_t from, to, light, dark;
    };
    // As offsets from the base of 200, the normal face runs from +10 to -10 with a light edge of
    // +40 and a dark one of -90. The pressed and checked looks put the darker shade, -50, on the
    // top and left and +40 on the bottom and right, so they seem sunken.
    const SCase cases[] = {
        {EPlainLook::kNormal, 210, 190, 240, 110},
        {EPlainLook::kOnCursor, 240, 220, 240, 110},
        {EPlainLook::kDown, 200, 180, 150, 240},
        {EPlainLook::kCheckedOnCursor, 230, 210, 150, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.look));
        const auto steps = Steps(c.look, 200, 30);
        // These seven steps, the gradient, two bands and four lines, come before any arrow or
        // check mark, which is why the glyph tests start at index 7.
        ASSERT_EQ(Commands(steps), (std::vector<int32_t>{G, R, R, L, L, L, L}));
        EXPECT_EQ(steps[0].x, 0);
        EXPECT_EQ(steps[0].w, 200);
        EXPECT_EQ(steps[0].h, 30);
        EXPECT_EQ(Rgb(steps[0].colour1), (std::array<int32_t, 3>{c.from, c.from, c.from}));
        EXPECT_EQ(Rgb(steps[0].colour2), (std::array<int32_t, 3>{c.to, c.to, c.to}));
        // Light: top band and the two left lines; dark: bottom band and the two right lines.
        for (size_t i : {1u, 3u, 4u}) EXPECT_EQ(steps[i].colour1.r, c.light) << i;
        for (size_t i : {2u, 5u, 6u}) EXPECT_EQ(steps[i].colour1.r, c.dark) << i;
        for (const auto& s : steps) EXPECT_EQ(s.colour1.a, 255);
    }
    const auto steps = Steps(EPlainLook::kNormal, 200, 30);
    EXPECT_EQ((std::array<int32_t, 4>{steps[1].x, steps[1].y, steps[1].w, steps[1].h}),
              (std::array<int32_t, 4>{0, 0, 200, 2}));
    EXPECT_EQ((std::array<int32_t, 4>{steps[2].x, steps[2].y, steps[2].w, steps[2].h}),
              (std::array<int32_t, 4>{0, 28, 200, 2}));
    EXPECT_EQ(steps[1].lineWidth, 1);
    // The bands fill rows 0 to 1 and 28 to 29. The outermost lines each run one pixel into a band,
    // the left one down to y 28 and the right one up from y 1, which slants the two corners where
    // light meets dark.
    EXPECT_EQ(Lines(steps, 3), (std::vector<std::array<int32_t, 4>>{
                                   {0, 2, 0, 28}, {1, 2, 1, 27}, {198, 2, 198, 27}, {199, 1, 199, 27}}));
}

TEST_F(PlainCGTest, DisabledFaceLaysTheColouredPairOverTheGreyPair) {
    // The base is 100 because at 200 the coloured pair, +40 and +30, would come out as 240 and
    // 230, the same as the fixed grey pair, and the test could not tell them apart.
    const auto steps = Steps(EPlainLook::kDisabled, 40, 20, 100);
    ASSERT_EQ(Commands(steps), (std::vector<int32_t>{G, R, R, L, L, L, L, G, R, R, L, L, L, L}));
    EXPECT_EQ(steps[0].colour1.r, 240);
    EXPECT_EQ(steps[0].colour2.r, 230);
    EXPECT_EQ(steps[1].colour1.r, 230);
    EXPECT_EQ(steps[2].colour1.r, 240);
    EXPECT_EQ(steps[7].colour1.r, 140);
    EXPECT_EQ(steps[7].colour2.r, 130);
    EXPECT_EQ(steps[8].colour1.r, 130);
    EXPECT_EQ(steps[9].colour1.r, 140);
}

TEST_F(PlainCGTest, WhiteBaseClampsInTheFillsAndSmallPicturesHaveNoBevel) {
    auto steps = Steps(EPlainLook::kNormal, 20, 10, 255);
    // The recorded colours may leave 0 to 255: 255 + 10 is kept as 265, and clamping waits until
    // the step is drawn. Clamping here would change the slope of the gradient.
    EXPECT_EQ(steps[0].colour1.r, 265);
    EXPECT_EQ(steps[0].colour2.r, 245);
    EXPECT_EQ(steps[2].colour1.r, 165);

    // A side of 7 in either direction drops the bevel, and the disabled look then keeps just its
    // two gradients. At 8 x 8 the full seven steps are back.
    EXPECT_EQ(Commands(Steps(EPlainLook::kNormal, 7, 30)), (std::vector<int32_t>{G}));
    EXPECT_EQ(Commands(Steps(EPlainLook::kDisabled, 30, 7)), (std::vector<int32_t>{G, G}));
    EXPECT_EQ(Steps(EPlainLook::kNormal, 8, 8).size(), 7u);
}

// A record may give any int32 colour: the face's offsets (+10 and -10 for the gradient)
// saturate instead of overflowing.
TEST_F(PlainCGTest, ExtremeColoursSaturate) {
    // Only the offset that would pass the limit is held: INT32_MIN - 10 stays INT32_MIN, while
    // INT32_MIN + 10 is exact. INT32_MAX mirrors this below.
    const auto low = Steps(EPlainLook::kNormal, 20, 10, INT32_MIN);
    ASSERT_FALSE(low.empty());
    EXPECT_EQ(low[0].colour1.r, INT32_MIN + 10);
    EXPECT_EQ(low[0].colour2.r, INT32_MIN);
    const auto high = Steps(EPlainLook::kNormal, 20, 10, INT32_MAX);
    ASSERT_FALSE(high.empty());
    EXPECT_EQ(high[0].colour1.r, INT32_MAX);
    EXPECT_EQ(high[0].colour2.r, INT32_MAX - 10);
}

TEST_F(PlainCGTest, BuiltNormalFaceShowsClampedGradientAndBevel) {
    CGUIPlainCG plain(EPlainLook::kNormal, 255, 255, 255);
    auto sprite = m_part->EnsureSpriteKindAndGet(kKindConstruction, kStateNormal);
    auto* c = static_cast<CConstructionSprite*>(sprite.Get());
    // The look adds drawing steps but no surface, so the step that creates one has to come first
    // in the list.
    ASSERT_TRUE(c->SetCreatePixelOnlySurface(20, 10));
    ASSERT_TRUE(plain.AddProcesses(*m_part.Get(), 20, 10, kStateNormal));
    // The worker gets a copy of the list, so the sprite's own steps are not the ones handed over.
    CConstructionProcessList list = c->Processes();
    bool failed = false;
    auto surface = m_worker->Construct(list, failed);
    ASSERT_TRUE(surface.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(At(surface.Get(), 5, 0), (Rgba{255, 255, 255, 255}));  // light band (295 clamped)
    // Row 9 lies in the bottom band, 255 - 90 = 165; the right edge line at x 19 has the same
    // shade.
    EXPECT_EQ(At(surface.Get(), 5, 9), (Rgba{165, 165, 165, 255}));  // dark band
    EXPECT_EQ(At(surface.Get(), 19, 5), (Rgba{165, 165, 165, 255}));
    EXPECT_EQ(At(surface.Get(), 0, 5), (Rgba{255, 255, 255, 255}));
    const auto inside = At(surface.Get(), 10, 2);
    EXPECT_EQ(inside[0], 255);  // the first rows clamp 265 down to 255
    // The gradient falls from 265 to 245 over ten rows, so by row 7, the last above the bottom
    // band, it has dropped below 255. The exact value is left open.
    EXPECT_LT(At(surface.Get(), 10, 7)[0], 255);
}

TEST_F(PlainCGTest, PressedGlyphsSitOnePixelRightAndDown) {
    const std::pair<EPlainLook, EPlainLook> pairs[] = {
        {EPlainLook::kUpArrowNormal, EPlainLook::kUpArrowDown},
        {EPlainLook::kDownArrowNormal, EPlainLook::kDownArrowDown},
        {EPlainLook::kLeftArrowNormal, EPlainLook::kLeftArrowDown},
        {EPlainLook::kRightArrowNormal, EPlainLook::kRightArrowDown},
        {EPlainLook::kCheckMarkNormal, EPlainLook::kCheckMarkDown},
    };
    for (const auto& [normal, down] : pairs) {
        SCOPED_TRACE(static_cast<int>(normal));
        const auto a = Steps(normal, 30, 20);
        const auto b = Steps(down, 30, 20);
        ASSERT_EQ(a.size(), b.size());
        // Guards the loop below, which would pass without comparing anything if no glyph steps
        // followed the face.
        ASSERT_GT(a.size(), 7u);
        EXPECT_EQ(b[0].colour1.r, 200);  // the pressed face
        // Starts after the face, which stays where it is when pressed; both ends of each glyph
        // line move by one.
        for (size_t i = 7; i < a.size(); ++i) {
            EXPECT_EQ(b[i].x, a[i].x + 1) << i;
            EXPECT_EQ(b[i].y, a[i].y + 1) << i;
            EXPECT_EQ(b[i].x2, a[i].x2 + 1) << i;
            EXPECT_EQ(b[i].y2, a[i].y2 + 1) << i;
        }
    }
}

TEST_F(PlainCGTest, GlyphGeometry) {
    // Up arrow on 20 x 20: origin (6, 6), extent 8 x 8, half 4, slope 0.5: rows 6..13, apex on top.
    auto up = Steps(EPlainLook::kUpArrowNormal, 20, 20);
    // Seven face steps, then one line for each of the eight rows.
    ASSERT_EQ(up.size(), 7u + 8u);
    EXPECT_EQ(Lines(up, 7).front(), (std::array<int32_t, 4>{10, 6, 10, 6}));
    // The widest row is drawn from right to left and reaches 4 to either side of the centre at x
    // 10.
    EXPECT_EQ(Lines(up, 7).back(), (std::array<int32_t, 4>{14, 13, 6, 13}));
    auto down = Steps(EPlainLook::kDownArrowNormal, 20, 20);
    // The down arrow starts from its tip at the far end of the extent, 6 + 8 = 14.
    EXPECT_EQ(Lines(down, 7).front(), (std::array<int32_t, 4>{10, 14, 10, 14}));
    auto right = Steps(EPlainLook::kRightArrowDisabled, 20, 20);
    // A disabled face takes 14 steps, so the glyph starts at index 14.
    ASSERT_EQ(right.size(), 14u + 8u);
    EXPECT_EQ(Lines(right, 14).front(), (std::array<int32_t, 4>{14, 10, 14, 10}));
    EXPECT_EQ(right[14].colour1.r, 180);
    auto left = Steps(EPlainLook::kLeftArrowOnCursor, 20, 20);
    EXPECT_EQ(Lines(left, 7).back(), (std::array<int32_t, 4>{13, 14, 13, 6}));

    // Check mark on 20 x 20: origin (4, 4), extent 12: stroke 2, three short and eight long columns.
    auto check = Steps(EPlainLook::kCheckMarkNormal, 20, 20);
    // The extent of 12 gives 12 x 0.3 = 3.6, cut to 3 short columns, so the long stroke starts at
    // x 4 + 3 = 7.
    ASSERT_EQ(check.size(), 7u + 3u + 8u);
    EXPECT_EQ(Lines(check, 7)[0], (std::array<int32_t, 4>{4, 10, 4, 12}));
    EXPECT_EQ(Lines(check, 7)[3], (std::array<int32_t, 4>{7, 13, 7, 15}));
    EXPECT_EQ(check[10].colour1.r, 0);
    // The first long column again, past the 14 face steps: the disabled check mark stays black,
    // whereas the disabled arrow above is 180.
    EXPECT_EQ(Steps(EPlainLook::kCheckMarkDisabled, 20, 20)[14 + 3].colour1.r, 0);

    // Five wide: trunc(3 x 0.3) = 0 short columns; the long stroke starts at the glyph origin.
    auto narrow = Steps(EPlainLook::kCheckMarkNormal, 5, 20);
    // Below 8 wide the face is its gradient alone, so the two stroke columns follow at index 1.
    ASSERT_EQ(narrow.size(), 1u + 2u);
    EXPECT_EQ(narrow[1].x, 1);
    EXPECT_EQ(narrow[2].x, 2);
}

TEST_F(PlainCGTest, HugeOrEmptyPicturesRecordNothingAndTheFlagClears) {
    EXPECT_TRUE(Steps(EPlainLook::kCheckMarkNormal, 200, 20000).empty());
    EXPECT_TRUE(Steps(EPlainLook::kNormal, 20000, 30).empty());
    EXPECT_TRUE(Steps(EPlainLook::kNormal, 0, 30).empty());
    EXPECT_TRUE(Steps(EPlainLook::kNormal, 30, -1).empty());
    // A side of 16384 is still accepted, and a height of 8 is enough for the bevel.
    EXPECT_EQ(Steps(EPlainLook::kNormal, 16384, 8).size(), 7u);
    EXPECT_TRUE(Steps(EPlainLook::kNone, 30, 30).empty());

    CGUIPlainCG plain;
    EXPECT_FALSE(plain.IsChanged());
    plain.SetLook(EPlainLook::kOnCursor);
    EXPECT_TRUE(plain.IsChanged());
    // Recording the steps clears the changed flag that SetLook raised.
    EXPECT_TRUE(plain.AddProcesses(*m_part.Get(), 10, 10, kStateOnCursor));
    EXPECT_FALSE(plain.IsChanged());
    EXPECT_EQ(m_part->GetStateSpriteType(kStateOnCursor), kKindConstruction);
    // A state the part does not have: nothing made.
    EXPECT_FALSE(plain.AddProcesses(*m_part.Get(), 10, 10, 4));
}

}  // namespace
