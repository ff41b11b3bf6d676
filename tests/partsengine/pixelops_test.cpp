// The bridge's pixel operations on a 100 x 100 sprite: fills with clipping and clamping, alpha
// scaling, grey, colour filters, blurs, copies and blends from other surfaces (the source moving
// with a clipped destination), dash pieces, and the CG cache left alone.
#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cg/textsurface/textsurfacemanager.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;
using Rgba = std::array<int, 4>;

// Most tests draw on a fresh one-colour bridge and compare its pixels with values worked out by
// hand or by a small model in the test, so rounding and clipping are pinned exactly.
class PixelOpsTest : public partstest::TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        AddCG("plain", partstest::Picture(40, 30));
        StartCGManager();
    }

    // The bytes widen to int so they compare directly with expected values written as ints.
    // Nothing is checked here: the bridge must already hold an engine surface and the point must
    // lie on it.
    static Rgba At(CSpriteSurface& bridge, int32_t x, int32_t y) {
        const uint8_t* p = bridge.GetEngineSurface()->GetPixelAddress(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // A w x h bridge of one colour.
    static std::unique_ptr<CSpriteSurface> Plain(int32_t w, int32_t h, const Rgba& c) {
        auto bridge = std::make_unique<CSpriteSurface>();
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(bridge->CreateSurface(w, h, c[0], c[1], c[2], c[3]));
        return bridge;
    }
    // A w x h surface whose red is 20 x column and green 20 x row, alpha 255.
    static common::CInterfacePtr<ISurface> Ramp(int32_t w, int32_t h) {
        // Each pixel tells which column and row it came from, so a copy taken from the wrong place
        // shows. A byte holds 20 x column only up to column 12 (240); the 10 x 10 ramp used below
        // ends at 180.
        common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(w, h, true, true));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = s->GetPixelAddress(x, y);
                p[0] = static_cast<uint8_t>(20 * x);
                p[1] = static_cast<uint8_t>(20 * y);
                p[2] = 7;
                p[3] = 255;
            }
        return s;
    }
};

TEST_F(PixelOpsTest, FillsClipAndClamp) {
    const Rgba base = {10, 20, 30, 200};
    // The expected values by hand: a width of -20 from x 50 covers columns 30 to 49; 300 keeps its
    // low byte, 300 - 256 = 44; -147 wraps to 256 - 147 = 109. The blended fill gives red 128 + 4
    // = 132, green 9 and blue 14, each division truncated, and leaves the alpha at 200.
    const struct {
        const char* name;
        std::function<bool(CSpriteSurface&)> op;
        bool result;
        // A refused operation gives an empty rect, so no pixel counts as inside and the whole
        // sprite must still equal the base.
        common::CRect rect;  // the pixels that change
        Rgba inside;
    } cases[] = {
        {"above-left corner clipped",
         [](CSpriteSurface& b) { return b.FillRect(-10, -10, 20, 20, 1, 2, 3); },
         true,
         {0, 0, 10, 10},
         {1, 2, 3, 200}},
        {"negative width",
         [](CSpriteSurface& b) { return b.FillRect(50, 50, -20, 10, 1, 2, 3); },
         true,
         {30, 50, 20, 10},
         {1, 2, 3, 200}},
        {"colour clamped",
         [](CSpriteSurface& b) { return b.FillRect(0, 0, 10, 10, 300, -5, 128); },
         true,
         {0, 0, 10, 10},
         {255, 0, 128, 200}},
        {"wholly outside", [](CSpriteSurface& b) { return b.FillRect(100, 0, 10, 10, 1, 2, 3); }, false, {}, {}},
        {"width 0", [](CSpriteSurface& b) { return b.FillRect(0, 0, 0, 10, 1, 2, 3); }, false, {}, {}},
        // The alpha's low 8 bits, where the other fills clamp.
        {"alpha only, 300",
         [](CSpriteSurface& b) { return b.FillRectAlphaOnly(90, 90, 20, 20, 300); },
         true,
         {90, 90, 10, 10},
         {10, 20, 30, 44}},
        {"alpha only, -147",
         [](CSpriteSurface& b) { return b.FillRectAlphaOnly(90, 90, 20, 20, -147); },
         true,
         {90, 90, 10, 10},
         {10, 20, 30, 109}},
        {"all four",
         [](CSpriteSurface& b) { return b.FillRectAlpha(0, 95, 100, 10, 1, 2, 3, -4); },
         true,
         {0, 95, 100, 5},
         {1, 2, 3, 0}},
        {"blended fill",
         [](CSpriteSurface& b) { return b.BlendFillRect(5, 5, 5, 5, 255, 0, 0, 128); },
         true,
         {5, 5, 5, 5},
         {128 + 127 * 10 / 255, 127 * 20 / 255, 127 * 30 / 255, 200}},
        {"grey",
         [](CSpriteSurface& b) { return b.ApplyGrayscale(0, 0, 1, 1); },
         true,
         {0, 0, 1, 1},
         {18, 18, 18, 200}},  // (20 * 601 + 10 * 306 + 30 * 117) >> 10
    };
    for (const auto& c : cases) {
        // A new sprite for each case, so that no fill is judged on pixels an earlier one left.
        auto bridge = Plain(100, 100, base);
        EXPECT_EQ(c.op(*bridge), c.result) << c.name;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                // Half-open on both axes. All 10,000 pixels are compared, so a write outside the
                // rect fails as surely as a missing one inside.
                const bool in = x >= c.rect.position.x && x < c.rect.position.x + c.rect.size.width &&
                                y >= c.rect.position.y && y < c.rect.position.y + c.rect.size.height;
                ASSERT_EQ(At(*bridge, x, y), in ? c.inside : base) << c.name << " at " << x << "," << y;
            }
    }
    CSpriteSurface empty;  // no engine sprite
    EXPECT_FALSE(empty.FillRect(0, 0, 10, 10, 1, 2, 3));
    EXPECT_FALSE(empty.MultiplyAlpha(0, 0, 10, 10, 3));
}

TEST_F(PixelOpsTest, MultiplyAlphaUsesTheLowByte) {
    // The factor is taken modulo 256, so 256 acts as 0 and -1 as 255. The product is divided by
    // 255, not shifted by 8: 255 x 128 / 255 stays 128 where a shift would give 127. 200 x 128 /
    // 255 = 100.4 truncates to 100.
    const struct {
        int32_t factor, alpha, expected;
    } cases[] = {{255, 200, 200}, {0, 200, 0}, {128, 255, 128}, {128, 200, 100}, {256, 200, 0}, {-1, 77, 77}};
    for (const auto& c : cases) {
        auto bridge = Plain(100, 100, {1, 2, 3, c.alpha});
        // The rectangle overhangs the sprite on all four sides, so clipping must leave exactly the
        // whole picture; the two opposite corners are looked at below.
        ASSERT_TRUE(bridge->MultiplyAlpha(-5, -5, 200, 200, c.factor));
        EXPECT_EQ(At(*bridge, 99, 99), (Rgba{1, 2, 3, c.expected})) << c.factor;
        EXPECT_EQ(At(*bridge, 0, 0)[3], c.expected) << c.factor;
    }
}

TEST_F(PixelOpsTest, GreyAndColourFilters) {
    // Red's weight is 306 of 1024: 255 x 306 >> 10 = 76. The alpha of 9 must come through each
    // filter unchanged.
    auto red = Plain(100, 100, {255, 0, 0, 9});
    ASSERT_TRUE(red->ApplyGrayscale(0, 0, 100, 100));
    EXPECT_EQ(At(*red, 50, 50), (Rgba{76, 76, 76, 9}));

    auto added = Plain(100, 100, {200, 50, 0, 9});
    // Sums stop at 255: 200 + 100 gives 255, while 50 + 100 gives 150. The pixel at x 9 lies just
    // left of the rectangle and keeps its colour.
    ASSERT_TRUE(added->ApplyAddFilter(10, 10, 20, 20, 100, 100, 100));
    EXPECT_EQ(At(*added, 10, 10), (Rgba{255, 150, 100, 9}));
    EXPECT_EQ(At(*added, 9, 10), (Rgba{200, 50, 0, 9}));

    auto multiplied = Plain(100, 100, {200, 200, 200, 9});
    // These factors clamp, unlike those of MultiplyAlpha: 300 becomes 255 and leaves 200 as it is,
    // and -1 becomes 0. Taken by their low byte they would give 34 and 200 instead. The first
    // channel is 200 x 128 / 255 = 100.
    ASSERT_TRUE(multiplied->ApplyMultiplyFilter(0, 0, 100, 100, 128, 300, -1));
    EXPECT_EQ(At(*multiplied, 99, 0), (Rgba{100, 200, 0, 9}));
}

TEST_F(PixelOpsTest, BlursReadTheUnblurredPicture) {
    // With a last argument of 1 each pixel becomes the mean of itself and its two neighbours: (0 +
    // 0 + 240) / 3 = 80, then (0 + 240 + 240) / 3 = 160. Blurring in place would read the new 80
    // as a neighbour and give 186 at index 4. The last pixel stays 240, so what lies past the edge
    // is not counted as black.
    const int row[8] = {0, 0, 0, 0, 240, 240, 240, 240};
    const int blurred[8] = {0, 0, 0, 80, 160, 240, 240, 240};
    // One pixel thick, so each blur has neighbours along its own axis alone. The step goes into
    // red in one strip and green in the other, and the alpha of 33 must survive.
    auto wide = Plain(8, 1, {0, 0, 0, 33});
    auto tall = Plain(1, 8, {0, 0, 0, 33});
    for (int32_t i = 0; i < 8; ++i) {
        wide->GetEngineSurface()->GetPixelAddress(i, 0)[0] = static_cast<uint8_t>(row[i]);
        tall->GetEngineSurface()->GetPixelAddress(0, i)[1] = static_cast<uint8_t>(row[i]);
    }
    ASSERT_TRUE(wide->BlurHorizontal(0, 0, 8, 1, 1));
    ASSERT_TRUE(tall->BlurVertical(0, 0, 1, 8, 1));
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(At(*wide, i, 0), (Rgba{blurred[i], 0, 0, 33})) << i;
        EXPECT_EQ(At(*tall, 0, i), (Rgba{0, blurred[i], 0, 33})) << i;
    }
}

// Where clipping moves the destination, the source moves with it: a picture placed partly off
// the sprite shows the part that lies on it, not its left columns (docs/formats.md).
TEST_F(PixelOpsTest, CopiesAndBlendsMoveTheSourceWithTheClippedDestination) {
    const auto source = Ramp(10, 10);
    // The numbers describe the placement before clipping, with a negative width already turned
    // round: x 2 with width -6 becomes dx -4 and w 6, so sprite columns 0 and 1 show source
    // columns 4 and 5. The flags say which channels the operation writes and whether it mixes them
    // with what was there.
    const struct {
        const char* name;
        std::function<bool(CSpriteSurface&)> op;
        int32_t dx, dy, sx, sy, w, h;
        bool colour, alpha, blend;
    } cases[] = {
        {"copy", [&](CSpriteSurface& b) { return b.CopyFrom(-5, 0, source, 10, 10); }, -5, 0, 0, 0, 10, 10, true, true,
         false},
        {"copy colour", [&](CSpriteSurface& b) { return b.CopyColourFrom(2, -3, source, 10, 10); }, 2, -3, 0, 0, 10, 10,
         true, false, false},
        {"alpha paint", [&](CSpriteSurface& b) { return b.AlphaPaintFrom(-4, -4, source, 10, 10); }, -4, -4, 0, 0, 10,
         10, false, true, false},
        {"negative width", [&](CSpriteSurface& b) { return b.CopyFrom(2, 0, source, -6, 10); }, -4, 0, 0, 0, 6, 10,
         true, true, false},
        {"blend", [&](CSpriteSurface& b) { return b.BlendFrom(-3, -2, source, 1, 1, 8, 8); }, -3, -2, 1, 1, 8, 8, true,
         false, true},
        {"alpha blend", [&](CSpriteSurface& b) { return b.AlphaBlendFrom(15, 15, source, 2, 2, 8, 8); }, 15, 15, 2, 2,
         8, 8, true, true, true},
    };
    const Rgba base = {100, 100, 100, 50};
    for (const auto& c : cases) {
        auto bridge = Plain(20, 20, base);
        ASSERT_TRUE(c.op(*bridge)) << c.name;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                // The offset counts from the unclipped corner, which is what makes the source
                // move: with dx -5, sprite column 0 has u 5 and expects red 100, not 0.
                const int32_t u = x - c.dx, v = y - c.dy;
                Rgba want = base;
                if (u >= 0 && u < c.w && v >= 0 && v < c.h) {
                    const uint8_t* s = source->GetPixelAddress(c.sx + u, c.sy + v);
                    // Blending shifts by 8 rather than dividing by 255, so an opaque source may
                    // fall one short: from 100 towards 180 it adds 80 x 255 >> 8 = 79 and gives
                    // 179. Going down, the shift rounds towards the source: towards 60 it gives
                    // exactly 60.
                    for (int i = 0; i < 3 && c.colour; ++i)
                        want[i] = c.blend ? base[i] + (((s[i] - base[i]) * s[3]) >> 8) : s[i];
                    // The alpha blend keeps the larger alpha, here 255 over 50; the plain blend
                    // leaves the sprite's 50 alone.
                    if (c.alpha) want[3] = c.blend ? std::max(base[3], int{s[3]}) : s[3];
                }
                ASSERT_EQ(At(*bridge, x, y), want) << c.name << " at " << x << "," << y;
            }
    }
    auto bridge = Plain(20, 20, base);
    // An empty source pointer is refused, and so is a destination that starts at x 20 on a sprite
    // 20 wide, where clipping leaves nothing.
    EXPECT_FALSE(bridge->CopyFrom(0, 0, common::CInterfacePtr<ISurface>(), 5, 5));
    EXPECT_FALSE(bridge->BlendFrom(20, 0, source, 0, 0, 5, 5));
}

TEST_F(PixelOpsTest, DrawingNeverChangesTheCachedCG) {
    CSpriteSurface bridge;
    ASSERT_TRUE(bridge.LoadCG("plain", true));
    const auto cached = cgmanager::LoadCG("plain");
    // Right after loading, the bridge shares the cache's own surface. Without this the checks
    // below would prove nothing, since a bridge with its own copy could not touch the cache.
    ASSERT_EQ(bridge.GetEngineSurface().Get(), cached.Get());
    ASSERT_TRUE(bridge.FillRect(0, 0, 40, 30, 1, 2, 3));
    ASSERT_TRUE(bridge.MultiplyAlpha(0, 0, 40, 30, 0));
    // The first draw has moved the bridge to a surface of its own; both operations show there, and
    // the cached pixel read below is still the loaded one.
    EXPECT_NE(bridge.GetEngineSurface().Get(), cached.Get());
    EXPECT_EQ(At(bridge, 5, 6), (Rgba{1, 2, 3, 0}));
    const uint8_t* p = cached->GetPixelAddress(5, 6);
    EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), (Rgba{5, 6, 7, 255}));
}

TEST_F(PixelOpsTest, DashPiecesAreCutFromLongerBars) {
    const auto style = partstest::PackStyle(8, 200, 100, 50);
    const struct {
        const char* name;
        bool (CSpriteSurface::*make)(int32_t, int32_t);
        // Which columns of which bar a 10 wide piece must equal: the head is columns 0 to 9 of a
        // bar of 20, the middle columns 10 to 19 of a bar of 30, and the tail columns 10 to 19 of
        // a bar of 20.
        int32_t barWidth, firstColumn;
    } cases[] = {
        {"head", &CSpriteSurface::CreateDashSurfaceHead, 20, 0},
        {"middle", &CSpriteSurface::CreateDashSurfaceMiddle, 30, 10},
        {"tail", &CSpriteSurface::CreateDashSurfaceTail, 20, 10},
    };
    for (const auto& c : cases) {
        CSpriteSurface bridge;
        // The style must be set before the piece is made, as it is drawn with it; the reference
        // bar below uses the same one.
        bridge.TextProperty() = style;
        ASSERT_TRUE((bridge.*c.make)(10, 20)) << c.name;
        const auto piece = bridge.GetEngineSurface();
        ASSERT_EQ(piece->GetWidth(), 10);
        ASSERT_EQ(piece->GetHeight(), 20);
        const auto bar = textsurface::CreateDashSurface(c.barWidth, 20, style);
        ASSERT_TRUE(bar.IsValid());
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const uint8_t* a = piece->GetPixelAddress(x, y);
                const uint8_t* b = bar->GetPixelAddress(c.firstColumn + x, y);
                ASSERT_EQ((Rgba{a[0], a[1], a[2], a[3]}), (Rgba{b[0], b[1], b[2], b[3]})) << c.name << x << "," << y;
            }
        // Only the ends of the run are inset.
        EXPECT_EQ(piece->GetPixelAddress(0, 10)[3] == 0, c.firstColumn == 0) << c.name;
        // True for the tail alone, where 10 + 10 reaches the bar's width of 20. The head and the
        // middle must be solid at their last column so that the next piece joins without a gap.
        EXPECT_EQ(piece->GetPixelAddress(9, 10)[3] == 0, c.firstColumn + 10 == c.barWidth) << c.name;
    }
    CSpriteSurface bridge;
    // A width or height of 0 makes no surface and returns false.
    EXPECT_FALSE(bridge.CreateDashSurfaceMiddle(0, 20));
    EXPECT_FALSE(bridge.CreateDashSurface(10, 0));
    ASSERT_TRUE(bridge.CreateDashSurface(12, 8));
    EXPECT_EQ(bridge.GetWidth(), 12);
}

}  // namespace
