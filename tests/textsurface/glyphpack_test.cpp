// The glyph pack reader over packs written by fnlpack: the character-to-glyph mapping, height
// lookups, glyph bitmaps, and every way a damaged pack is refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/textsurface/externalfont.h"
#include "tests/textsurface/textfixture.h"
#include "tools/fnlpack/fnlpack.h"

namespace {

using fnlpack::EDamage;
using textsurface::CExternalFontPack;

TEST(GlyphIndexTest, MapsCharacterCodes) {
    const struct {
        int32_t code, index;
    } cases[] = {
        {0x41, 33},
        {0xB1, 111},
        {0x8140, 158},
        {0x8240, 346},
        {0xE040, 5986},
        {0x20, 0},
        {0x7E, 94},
        {0xA1, 95},
        {0xDF, 157},
        {0x817E, 158 + 62},
        {0x8180, 158 + 63},
        {0x81FC, 158 + 187},
        {0x9F40, 158 + 188 * 30},
        {0xEFFC, 158 + 188 * 46 + 187},
        // No glyph: a control byte, DEL, a bare lead byte, trail 0x7F, leads outside the ranges.
        {0x1F, -1},
        {0x7F, -1},
        {0x80, -1},
        {0xA0, -1},
        {0xE0, -1},
        {0x817F, -1},
        {0x813F, -1},
        {0x81FD, -1},
        {0xA040, -1},
        {0xF040, -1},
        {0x4141, -1},
        {-1, -1},
        {0x10000, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(textsurface::GlyphIndex(c.code), c.index) << std::hex << c.code;
}

TEST(GlyphIndexTest, CodesOfTexts) {
    EXPECT_EQ(textsurface::CharacterCode("A"), 0x41);
    EXPECT_EQ(textsurface::CharacterCode("\x82\xA0"), 0x82A0);
    EXPECT_EQ(textsurface::CharacterCode(""), -1);
    EXPECT_EQ(textsurface::CharacterCode("ABC"), -1);
}

class GlyphPackTest : public texttest::TextSurfaceTest {
protected:
    // Font 0: heights 64, 96, 128 with "A"; font 1: no heights.
    std::vector<fnlpack::SFont> Fonts() {
        std::vector<fnlpack::SFont> fonts(2);
        for (int32_t key : {64, 96, 128}) {
            fnlpack::SHeight h;
            h.key = key;
            h.glyphs = {fnlpack::BoxGlyph(0x41, key / 2, key, 2), fnlpack::BoxGlyph(0x889F, key, key, 1)};
            fonts[0].heights.push_back(h);
        }
        return fonts;
    }
};

TEST_F(GlyphPackTest, FindsTheFirstHeightAtLeastTheWantedOne) {
    WritePack("Font.fnl", Fonts());
    CExternalFontPack pack;
    ASSERT_TRUE(pack.Open("Font.fnl"));
    EXPECT_EQ(pack.GetFontCount(), 2);
    const struct {
        int32_t font, wanted, key;
    } cases[] = {{0, 80, 96},  {0, 200, 128}, {0, 10, 64}, {0, 96, 96},
                 {0, 97, 128}, {1, 64, 0},    {2, 64, 0},  {-1, 64, 0}};
    for (const auto& c : cases) EXPECT_EQ(pack.FindHeightAtLeast(c.font, c.wanted), c.key) << c.font << " " << c.wanted;
}

TEST_F(GlyphPackTest, GlyphBitmapsReadBackBottomRowFirst) {
    // Two rows of a 10-pixel glyph in a height of 4: rows are 4 bytes, stored bottom first.
    fnlpack::SFont font;
    fnlpack::SHeight h;
    h.key = 4;
    h.glyphs = {fnlpack::GlyphFromRows(0x41, {"#........#", ".########."})};
    font.heights.push_back(h);
    WritePack("Font.fnl", {font});
    CExternalFontPack pack;
    ASSERT_TRUE(pack.Open("Font.fnl"));
    int32_t width = 0;
    std::vector<uint8_t> bits;
    ASSERT_TRUE(pack.GetGlyph(0, 4, 0x41, &width, &bits));
    EXPECT_EQ(width, 10);
    const std::vector<uint8_t> expected = {
        0,    0,    0, 0,  // bottom row (blank: the glyph had two rows of four)
        0,    0,    0, 0,  //
        0x7F, 0x80, 0, 0,  // ".########."
        0x80, 0x40, 0, 0,  // "#........#" (top row, stored last)
    };
    EXPECT_EQ(bits, expected);
    EXPECT_TRUE(pack.GetGlyphWidth(0, 4, 0x41, &width));
    // Wrong key, code without a glyph entry, font out of range.
    EXPECT_FALSE(pack.GetGlyph(0, 8, 0x41, &width, &bits));
    EXPECT_FALSE(pack.GetGlyph(0, 4, 0x42, &width, &bits));
    EXPECT_FALSE(pack.GetGlyph(1, 4, 0x41, &width, &bits));
}

TEST_F(GlyphPackTest, IndexAtOrPastTheGlyphCountHasNoGlyph) {
    fnlpack::SFont font;
    fnlpack::SHeight h;
    h.key = 8;
    h.glyphCount = 100;
    h.glyphs = {fnlpack::BoxGlyph(0x41, 8, 8, 0)};
    font.heights.push_back(h);
    WritePack("Font.fnl", {font});
    CExternalFontPack pack;
    ASSERT_TRUE(pack.Open("Font.fnl"));
    int32_t width = 0;
    EXPECT_TRUE(pack.GetGlyphWidth(0, 8, 0x41, &width));
    EXPECT_FALSE(pack.GetGlyphWidth(0, 8, 0x8140, &width));  // index 158
}

TEST_F(GlyphPackTest, MissingFileIsNotOpen) {
    CExternalFontPack pack;
    EXPECT_FALSE(pack.Open("Font.fnl"));
    EXPECT_FALSE(pack.IsOpen());
}

// A bad header or index leaves the pack open with no fonts.
TEST_F(GlyphPackTest, DamagedHeaderOrIndexOpensWithNoFonts) {
    const fnlpack::SPack good = Build(Fonts());
    for (EDamage d : {EDamage::kMagic, EDamage::kHeaderNotZero, EDamage::kIndexTooShort, EDamage::kIndexPastEnd,
                      EDamage::kFontCountHighBit, EDamage::kHeightCountHighBit, EDamage::kNegativeGlyphCount,
                      EDamage::kTruncatedIndex}) {
        SCOPED_TRACE(fnlpack::DamageName(d));
        const std::vector<uint8_t> bytes = fnlpack::Damage(good, d);
        ASSERT_FALSE(bytes.empty());
        WritePack("Font.fnl", bytes);
        CExternalFontPack pack;
        EXPECT_FALSE(pack.Open("Font.fnl"));
        EXPECT_TRUE(pack.IsOpen());
        EXPECT_EQ(pack.GetFontCount(), 0);
        int32_t width = 0;
        EXPECT_EQ(pack.FindHeightAtLeast(0, 64), 0);
        EXPECT_FALSE(pack.GetGlyphWidth(0, 64, 0x41, &width));
    }
    // A file shorter than the header.
    WritePack("Font.fnl", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 15));
    CExternalFontPack pack;
    EXPECT_FALSE(pack.Open("Font.fnl"));
    EXPECT_TRUE(pack.IsOpen());
}

// Every font and height costs far more in memory than its four bytes of index: a pack of more
// than 256 fonts, or a font of more than 1024 heights, opens with no fonts.
TEST_F(GlyphPackTest, CountsPastTheirBoundsOpenWithNoFonts) {
    struct SCase {
        uint32_t fonts;
        uint32_t heights;
        bool opens;
    } cases[] = {{256, 0, true}, {257, 0, false}, {1, 1024, true}, {1, 1025, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fonts) + " fonts of " + std::to_string(c.heights) + " heights");
        std::vector<uint8_t> index;
        auto put = [&index](uint32_t v) {
            for (int k = 0; k < 4; ++k) index.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        put(c.fonts);
        for (uint32_t f = 0; f < c.fonts; ++f) {
            put(c.heights);
            for (uint32_t h = 0; h < c.heights; ++h) {
                put(h + 1);  // key
                put(0);
                put(0);  // no glyphs
            }
        }
        std::vector<uint8_t> bytes = {'F', 'N', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(index.size() >> (8 * k)));
        bytes.insert(bytes.end(), index.begin(), index.end());
        WritePack("Font.fnl", bytes);
        CExternalFontPack pack;
        EXPECT_EQ(pack.Open("Font.fnl"), c.opens);
        EXPECT_EQ(pack.GetFontCount(), c.opens ? static_cast<int32_t>(c.fonts) : 0);
    }
}

// Damaged glyph data makes that glyph missing; the index and every other glyph stay usable.
TEST_F(GlyphPackTest, DamagedGlyphDataIsMissing) {
    const fnlpack::SPack good = Build(Fonts());
    for (EDamage d : {EDamage::kGlyphPastEnd, EDamage::kGlyphOffsetPastEnd, EDamage::kGlyphNotZlib,
                      EDamage::kGlyphShort, EDamage::kGlyphBeyondRatio}) {
        SCOPED_TRACE(fnlpack::DamageName(d));
        const std::vector<uint8_t> bytes = fnlpack::Damage(good, d);
        ASSERT_FALSE(bytes.empty());
        WritePack("Font.fnl", bytes);
        CExternalFontPack pack;
        ASSERT_TRUE(pack.Open("Font.fnl"));
        // The damaged glyph: the first one, except for the ratio, which takes the first whose bitmap
        // passes 1032 bytes (0x889F at key 96: 12 x 96).
        const fnlpack::SGlyphPlace& hit = d == EDamage::kGlyphBeyondRatio ? good.glyphs[3] : good.glyphs.front();
        ASSERT_EQ(hit.key, d == EDamage::kGlyphBeyondRatio ? 96 : 64);
        const int32_t code = hit.index == 33 ? 0x41 : 0x889F;
        int32_t width = 0;
        std::vector<uint8_t> bits;
        EXPECT_TRUE(pack.GetGlyphWidth(0, hit.key, code, &width));
        EXPECT_FALSE(pack.GetGlyph(0, hit.key, code, &width, &bits));
        EXPECT_TRUE(pack.GetGlyph(0, 128, 0x41, &width, &bits));
        EXPECT_EQ(width, 64);
    }
}

TEST_F(GlyphPackTest, BuilderRefusesWhatTheFormatCannotHold) {
    fnlpack::SPack pack;
    std::string error;
    fnlpack::SFont font;
    fnlpack::SHeight h;
    h.key = 4;
    h.glyphs = {fnlpack::BoxGlyph(0x7F, 2, 2, 0)};
    font.heights = {h};
    EXPECT_FALSE(fnlpack::BuildPack({font}, pack, &error));
    font.heights[0].glyphs = {fnlpack::BoxGlyph(0x41, 2, 5, 0)};  // taller than its key
    EXPECT_FALSE(fnlpack::BuildPack({font}, pack, &error));
    font.heights[0].glyphs = {fnlpack::BoxGlyph(0x41, 2, 2, 0), fnlpack::BoxGlyph(0x41, 3, 2, 0)};
    EXPECT_FALSE(fnlpack::BuildPack({font}, pack, &error));
}

}  // namespace
