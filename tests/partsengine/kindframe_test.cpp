// Golden headless frames of the numeral, gauge and loop CG sprites: each drawn through its bridges,
// the sprite engine and the software device, checked by a few pixels and by the frame's hash.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/numeral.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;
using Rgb = std::array<int, 3>;

// Each pixel is written with alpha 255, so a sample from a drawn frame can be compared directly
// with the colour passed in.
cgpack::Image Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    cgpack::Image image(w, h, true, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return image;
}

// A glyph's colour: digits in steps of 20 of red, the sign blue, the comma green.
Rgb GlyphColour(int32_t g) {
    // Digit g becomes red 40 + 20 * g, so 0 gives 40 and 9 gives 220. Starting at 40 keeps the
    // digit 0 apart from the black background.
    if (g == CNumeralSprite::kMinusGlyph) return {0, 0, 255};
    if (g == CNumeralSprite::kCommaGlyph) return {0, 255, 0};
    return {40 + 20 * g, 0, 0};
}

class KindFrameTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // Twelve glyph images, n0 to n11: the ten digits, then the sign and the comma. The widths
        // set here, 5 or 2 for the comma, fix the pixel columns the numeral checks use.
        for (int32_t g = 0; g < 12; ++g) {
            const Rgb c = GlyphColour(g);
            AddCG("n" + std::to_string(g),
                  Solid(g == CNumeralSprite::kCommaGlyph ? 2 : 5, 8, static_cast<uint8_t>(c[0]),
                        static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])));
        }
        // At 40 pixels wide a quarter of the bar is exactly 10 columns, so no gauge edge in the
        // test falls between two pixels.
        cgpack::Image bar(40, 6, true, true);  // red left half, yellow right half
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                uint8_t* p = bar.Pixel(x, y);
                p[0] = 255, p[1] = x < 20 ? 0 : 255, p[2] = 0, p[3] = 255;
            }
        AddCG("bar", bar);
        AddCG("f0", Solid(16, 16, 255, 0, 0));
        AddCG("f1", Solid(16, 16, 0, 255, 0));
        AddCG("f2", Solid(16, 16, 0, 0, 255));
        StartCGManager();
    }

    // The part at (x, y): its state applied, queued, and the frame drawn.
    std::vector<uint8_t> Frame(CSprite& sprite, float x, float y) {
        // Starting from an empty list keeps the sprite of an earlier call out of this frame.
        // Without it the black checks and the hashes would depend on what was drawn before.
        quabbit::ClearFrameList();
        CDrawState state;
        state.ApplyComponentProperties(x, y, 1.0f, SPartsDrawProperties());
        sprite.ApplyDrawState(state);
        sprite.Update();
        // EXPECT is used because ASSERT cannot return from a function with a result. A failed
        // update is reported and the frame is still drawn.
        EXPECT_TRUE(quabbit::UpdateFrame());
        return DrawFrame();
    }
    Rgb At(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = Pixel(frame, x, y);
        return {p[0], p[1], p[2]};
    }
};

std::string Hex(uint64_t v) {
    // Sixteen hex digits and the terminating zero. Zero padding keeps short values the same length
    // as the entries of the golden table.
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

TEST_F(KindFrameTest, NumeralGaugeAndLoopCG) {
    const Rgb black = {0, 0, 0};
    std::vector<std::pair<std::string, uint64_t>> hashes;
    // The order of these calls matters: names and hashes are compared with the golden table entry
    // by entry at the end.
    const auto record = [&](const char* name, const std::vector<uint8_t>& frame) {
        hashes.emplace_back(name, graphtest::Fnv1a(frame));
    };

    // -1,234 at (4, 4), glyphs one pixel apart: 5 + 1 per digit and the sign, 2 + 1 for the comma.
    common::CInterfacePtr<CNumeralSprite> numeral(new CNumeralSprite());
    numeral->SetCG("n%d");
    numeral->SetCommaDisplay(true);
    numeral->SetSpacing(1);
    numeral->SetValue(-1234);
    auto frame = Frame(*numeral.Get(), 4, 4);
    // The columns run: sign 4-8, digit 1 10-14, comma 16-17, digit 2 19-23, digit 3 25-29, digit 4
    // 31-35. Each gap is one column, and row 11 is the last of the 8 rows from 4.
    EXPECT_EQ(At(frame, 4, 4), GlyphColour(10));
    EXPECT_EQ(At(frame, 9, 4), black);  // spacing
    EXPECT_EQ(At(frame, 10, 11), GlyphColour(1));
    EXPECT_EQ(At(frame, 16, 4), GlyphColour(11));
    EXPECT_EQ(At(frame, 19, 4), GlyphColour(2));
    EXPECT_EQ(At(frame, 35, 4), GlyphColour(4));
    EXPECT_EQ(At(frame, 37, 4), black);
    record("numeral", frame);

    // 0042 in six digits without padding: the four leading zeros keep their room, unseen.
    numeral->SetCommaDisplay(false);
    // The same sprite is used again, so the images and the spacing of 1 still hold from above.
    numeral->SetDigitCount(6);
    numeral->SetZeroPadding(false);
    numeral->SetValue(42);
    frame = Frame(*numeral.Get(), 4, 4);
    EXPECT_EQ(At(frame, 4, 4), black);
    // A slot is 5 + 1 = 6 wide, so the fifth slot starts at 28 and the sixth at 34.
    EXPECT_EQ(At(frame, 4 + 4 * 6, 4), GlyphColour(4));
    EXPECT_EQ(At(frame, 4 + 5 * 6, 4), GlyphColour(2));
    record("numeral without padding", frame);

    // The bar at a quarter, half reversed and three quarters, at (10, 20).
    common::CInterfacePtr<CHGaugeSprite> gauge(new CHGaugeSprite());
    ASSERT_TRUE(gauge->SetCGName("bar"));
    // The drawn columns are inclusive. A quarter of 40 is 10 columns, 10 to 19. The reversed half
    // keeps the right end, 30 to 49, and three quarters end at 39.
    const struct {
        const char* name;
        float numerator;
        bool reverse;
        int32_t firstDrawn, lastDrawn;
    } fractions[] = {
        {"gauge at a quarter", 1, false, 10, 19},
        {"gauge at a half, reversed", 2, true, 30, 49},
        {"gauge at three quarters", 3, false, 10, 39},
    };
    for (const auto& f : fractions) {
        gauge->SetFraction(f.numerator, 4);
        // Set for each case because the gauge is shared: the reversed case would otherwise carry
        // over into the next one.
        gauge->SetReverse(f.reverse);
        frame = Frame(*gauge.Get(), 10, 20);
        // The bar is 6 high from y 20, so row 22 is inside, 25 is its last row and 26 the first
        // below it.
        EXPECT_NE(At(frame, f.firstDrawn, 22), black) << f.name;
        EXPECT_EQ(At(frame, f.firstDrawn - 1, 22), black) << f.name;
        EXPECT_NE(At(frame, f.lastDrawn, 25), black) << f.name;
        EXPECT_EQ(At(frame, f.lastDrawn + 1, 25), black) << f.name;
        EXPECT_EQ(At(frame, f.firstDrawn, 26), black) << f.name;
        record(f.name, frame);
    }
    // The frame is still that of the last table entry, three quarters. Column 39 shows image
    // column 29, in the yellow half.
    EXPECT_EQ(At(frame, 10, 22), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(frame, 39, 22), (Rgb{255, 255, 0}));

    // The loop at 0, 250 and 310 ms of 100 ms frames: f0, f2, f0.
    common::CInterfacePtr<CLoopCGSprite> loop(new CLoopCGSprite());
    ASSERT_TRUE(loop->SetLoopCG("f%d", 0, 3, 100));
    // The advances are steps, not totals, and the names leave out the first 16. Counted or not,
    // the time falls in f2 at 250 or 266, and past one round of 300, back in f0, at 310 or 326.
    const struct {
        const char* name;
        int32_t advance;
        Rgb colour;
    } times[] = {
        {"loop at 0 ms", 16, {255, 0, 0}},
        {"loop at 250 ms", 250, {0, 0, 255}},
        {"loop at 310 ms", 60, {255, 0, 0}},
    };
    for (const auto& t : times) {
        loop->AdvanceTime(t.advance);
        frame = Frame(*loop.Get(), 40, 30);
        // A 16 x 16 image at (40, 30) covers columns 40 to 55 and rows 30 to 45, so 39 and 56 are
        // just outside.
        EXPECT_EQ(At(frame, 40, 30), t.colour) << t.name;
        EXPECT_EQ(At(frame, 55, 45), t.colour) << t.name;
        EXPECT_EQ(At(frame, 39, 30), black) << t.name;
        EXPECT_EQ(At(frame, 56, 45), black) << t.name;
        record(t.name, frame);
    }

    // Both times that show f0 have the same hash, because the whole frame is the same. A change to
    // the images, positions or drawing that alters pixels needs new values here.
    const std::pair<const char*, uint64_t> golden[] = {
        {"numeral", 0x83fcc9b201f3f013ull},
        {"numeral without padding", 0xb9c4ed3506304783ull},
        {"gauge at a quarter", 0x7a5486a245de15cbull},
        {"gauge at a half, reversed", 0xc128dc2a2b5f7943ull},
        {"gauge at three quarters", 0xe1ae5d005a9784f3ull},
        {"loop at 0 ms", 0xeff94817026eb583ull},
        {"loop at 250 ms", 0xd1848980c7025d83ull},
        {"loop at 310 ms", 0xeff94817026eb583ull},
    };
    // The sizes must match before the loop, which indexes both lists with one counter.
    ASSERT_EQ(hashes.size(), std::size(golden));
    for (size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(hashes[i].first, golden[i].first);
        EXPECT_EQ(Hex(hashes[i].second), Hex(golden[i].second)) << hashes[i].first;
    }
}

}  // namespace
