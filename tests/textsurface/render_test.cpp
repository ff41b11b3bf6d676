// The character and dash renderers. Pixel-exact checks use glyph packs and the dash bar, whose
// samples are known; system-font output depends on the FreeType build, so those checks are about
// sizes, colours and relations between renderings, never about exact pixels.
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/textsurface/surface8bpp.h"
#include "cg/textsurface/textsurfacecreater.h"
#include "platform/fonts.h"
#include "tests/textsurface/reference.h"
#include "tests/textsurface/textfixture.h"

namespace {

using textsurface::CSurface8bpp;
using textsurface::CTextSurfaceCreater;
using textsurface::CTextSurfaceProperty;
using texttest::Alpha;
using texttest::Alphas;
using texttest::Pixel;
using texttest::Style;

constexpr char kA[] = "A";
constexpr char kHiraganaA[] = "\x82\xA0";  // あ
constexpr char kKanjiA[] = "\x88\x9F";     // 亜
constexpr char kFullStop[] = "\x81\x42";   // 。

// ---- Dilation --------------------------------------------------------------------------------

TEST(DilateTest, EqualsStampingADiscOnEverySetSample) {
    std::mt19937 rng(7);
    for (float r : {0.1f, 0.5f, 1.0f, 1.25f, 1.5f, 2.0f, 2.7f, 3.0f}) {
        for (int round = 0; round < 4; ++round) {
            const int32_t w = 2 + round, h = 3;
            CSurface8bpp canvas;
            ASSERT_TRUE(canvas.Prepare(w, h, 0));
            texttest::Plane plane(w * 4, h * 4);
            for (int32_t y = 0; y < plane.h; ++y)
                for (int32_t x = 0; x < plane.w; ++x)
                    if (rng() % 9 == 0) plane.At(x, y) = canvas.Row(y)[x] = static_cast<uint8_t>(1 + rng() % 255);
            const int32_t margin = static_cast<int32_t>(std::ceil(r));
            CSurface8bpp mask;
            ASSERT_TRUE(mask.Prepare(w, h, margin));
            ASSERT_TRUE(mask.Dilate(canvas, r));
            const texttest::Plane expected = texttest::Stamp(plane, r, margin);
            ASSERT_EQ(mask.GetUsedWidth(), expected.w);
            for (int32_t y = 0; y < expected.h; ++y)
                for (int32_t x = 0; x < expected.w; ++x)
                    ASSERT_EQ(mask.Row(y)[x], expected.At(x, y)) << "r " << r << " at " << x << "," << y;
        }
    }
}

TEST(DilateTest, PreparePassesNoCap) {
    CSurface8bpp s;
    EXPECT_FALSE(s.Prepare(0, 4, 0));
    EXPECT_FALSE(s.Prepare(4, -1, 0));
    EXPECT_FALSE(s.Prepare(2049, 1, 0));  // 8196 samples wide
    EXPECT_TRUE(s.Prepare(2048, 1, 0));
    EXPECT_FALSE(s.Prepare(1025, 1024, 0));  // past 2^24 samples
    EXPECT_TRUE(s.Prepare(1024, 1024, 0));
    EXPECT_FALSE(s.Prepare(INT32_MAX, 1, 0));
    EXPECT_FALSE(s.Prepare(1, 1, INT32_MAX));
}

// ---- Characters ------------------------------------------------------------------------------

class RenderTest : public texttest::TextSurfaceTest {
protected:
    void SetUp() override {
        TextSurfaceTest::SetUp();
        creater_.SetSurfaceFactory(Factory());
        creater_.SetGraph(Graph());
        creater_.SetExternalFontFile("Font.fnl");
    }

    // A pack with font 0 holding `glyph` at `key`.
    void PackOf(const fnlpack::SGlyph& glyph, int32_t key) {
        fnlpack::SFont font;
        fnlpack::SHeight h;
        h.key = key;
        h.glyphs = {glyph};
        font.heights = {h};
        WritePack("Font.fnl", {font});
    }

    static CTextSurfaceProperty Coloured(CTextSurfaceProperty p) {
        p.colour = {10, 200, 30, 255};
        p.edgeColour = {250, 5, 120, 255};
        return p;
    }

    CTextSurfaceCreater creater_;
};

struct SizeCase {
    const char* name;
    int32_t type, size;
    float weight, edge;
    const char* text;
    int32_t width, height;
};

// Surface sizes and measured widths of system-font characters.
TEST_F(RenderTest, SizesOfSystemFontCharacters) {
    const SizeCase cases[] = {
        {"half-width at 24", 0, 24, 0, 0, kA, 12, 24},
        {"double-byte at 24", 0, 24, 0, 0, kHiraganaA, 24, 24},
        {"odd size rounds the half up", 0, 25, 0, 0, kA, 13, 25},
        {"half-width, weight 1", 0, 24, 1, 0, kA, 14, 26},
        {"double-byte, edge 2", 0, 24, 0, 2, kHiraganaA, 28, 28},
        {"weight 1.5 on 20 grows by 4", 0, 20, 1.5f, 0, kHiraganaA, 24, 24},
        {"edge 2 with weight 1", 0, 20, 1, 2, kHiraganaA, 24, 24},
        {"edge 1 with weight 2", 0, 20, 2, 1, kHiraganaA, 24, 24},
        {"edge 40 on 16 is 16", 0, 16, 0, 40, kHiraganaA, 48, 48},
        {"mincho", 1, 24, 0, 0, kHiraganaA, 24, 24},
        {"vertical gothic", 2, 24, 0, 0, kHiraganaA, 24, 24},
        {"vertical mincho, half-width", 3, 24, 0, 0, kA, 12, 24},
        {"font type 4 is gothic", 4, 24, 0, 0, kA, 12, 24},
        {"NaN weight counts as 0", 0, 24, std::numeric_limits<float>::quiet_NaN(), 0, kA, 12, 24},
        {"NaN edge counts as 0", 0, 24, 0, std::numeric_limits<float>::quiet_NaN(), kA, 12, 24},
        {"infinite weight is the size", 0, 10, std::numeric_limits<float>::infinity(), 0, kA, 25, 30},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CTextSurfaceProperty p = Style(c.type, c.size, c.weight, c.edge);
        common::CInterfacePtr<ISurface> s = creater_.Create(p, c.text);
        ASSERT_TRUE(s.IsValid());
        EXPECT_EQ(s->GetWidth(), c.width);
        EXPECT_EQ(s->GetHeight(), c.height);
        int32_t measured = -1;
        EXPECT_TRUE(creater_.MeasureTextWidth(p, c.text, &measured));
        EXPECT_EQ(measured, c.width);
    }
}

// Ink where a glyph is, text colour everywhere, nothing for a space.
TEST_F(RenderTest, SystemFontDrawsTheTextColour) {
    for (int32_t type : {0, 1, 2, 3}) {
        for (const char* text : {kA, kHiraganaA}) {
            CTextSurfaceProperty p = Coloured(Style(type, 24));
            common::CInterfacePtr<ISurface> s = creater_.Create(p, text);
            ASSERT_TRUE(s.IsValid());
            EXPECT_GT(texttest::MaxAlpha(s), 128) << type << " " << text;
            for (int32_t y = 0; y < s->GetHeight(); ++y)
                for (int32_t x = 0; x < s->GetWidth(); ++x) {
                    const uint8_t* px = Pixel(s, x, y);
                    ASSERT_EQ(px[0], 10);
                    ASSERT_EQ(px[1], 200);
                    ASSERT_EQ(px[2], 30);
                }
        }
    }
    common::CInterfacePtr<ISurface> space = creater_.Create(Style(0, 24), " ");
    ASSERT_TRUE(space.IsValid());
    EXPECT_EQ(texttest::MaxAlpha(space), 0);
}

// The vertical faces lay double-byte characters on their side: a character without a vertical
// form is the upright one turned a quarter counter-clockwise; one with a vertical form (the full
// stop) is not. Half-width characters stay upright.
TEST_F(RenderTest, VerticalFacesTurnDoubleByteCharacters) {
    std::error_code ec;
    const std::string font =
        std::filesystem::canonical(platform::fonts::FindFontFile(platform::fonts::EFace::kGothic), ec).string();
    if (font.find("ipag") == std::string::npos)
        GTEST_SKIP() << "the IPA gothic font (scripts/install-deps) is not installed";
    for (int32_t upright : {0, 1}) {
        const int32_t size = 24;
        const auto plain = Alphas(creater_.Create(Style(upright, size), kKanjiA));
        const auto turned = Alphas(creater_.Create(Style(upright + 2, size), kKanjiA));
        ASSERT_EQ(plain.size(), turned.size());
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                ASSERT_EQ(turned[static_cast<size_t>(y) * size + x],
                          plain[static_cast<size_t>(x) * size + (size - 1 - y)])
                    << upright << " at " << x << "," << y;
        EXPECT_EQ(Alphas(creater_.Create(Style(upright, size), kA)),
                  Alphas(creater_.Create(Style(upright + 2, size), kA)));
    }
    const int32_t size = 24;
    const auto plain = Alphas(creater_.Create(Style(0, size), kFullStop));
    const auto turned = Alphas(creater_.Create(Style(2, size), kFullStop));
    std::vector<uint8_t> rotated(plain.size());
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            rotated[static_cast<size_t>(y) * size + x] = plain[static_cast<size_t>(x) * size + (size - 1 - y)];
    EXPECT_NE(turned, rotated);
}

// Pack glyphs give exact pixels: the 4 x 4 average of the glyph's samples, grown by the weight.
TEST_F(RenderTest, PackGlyphPixelsFollowTheSamples) {
    const fnlpack::SGlyph glyph = fnlpack::GlyphFromRows(0x41, {
                                                                   "..............",
                                                                   "..##########..",
                                                                   "..#........#..",
                                                                   "...#......#...",
                                                                   "....#....#....",
                                                                   ".....####.....",
                                                               });
    const int32_t size = 5, key = 20;
    PackOf(glyph, key);
    const texttest::Plane canvas = texttest::CanvasOf(glyph, key);
    const struct { float weight; } weights[] = {{0}, {0.5f}, {1}, {1.5f}};
    for (const auto& c : weights) {
        SCOPED_TRACE(c.weight);
        common::CInterfacePtr<ISurface> s = creater_.Create(Style(256, size, c.weight), kA);
        ASSERT_TRUE(s.IsValid());
        const int32_t m = static_cast<int32_t>(std::ceil(c.weight));
        EXPECT_EQ(s->GetWidth(), 4 + 2 * m);  // ceil(14 / 4) + 2M
        EXPECT_EQ(s->GetHeight(), size + 2 * m);
        const auto expected = texttest::Reduce(m > 0 ? texttest::Stamp(canvas, c.weight, m) : canvas);
        EXPECT_EQ(Alphas(s), expected);
    }
}

// Weight 1.5 on size 20: the surface grows by 4 and the disc reaches 6 samples.
TEST_F(RenderTest, WeightOneAndAHalfOnSizeTwenty) {
    const fnlpack::SGlyph dot = fnlpack::BoxGlyph(0x41, 80, 80, 39);  // 2 x 2 samples in the middle
    PackOf(dot, 80);
    common::CInterfacePtr<ISurface> s = creater_.Create(Style(256, 20, 1.5f), kA);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s->GetWidth(), 24);
    EXPECT_EQ(s->GetHeight(), 24);
    const texttest::Plane canvas = texttest::CanvasOf(dot, 80);
    EXPECT_EQ(Alphas(s), texttest::Reduce(texttest::Stamp(canvas, 1.5f, 2)));
}

// Edge wider than the bold weight: the edge colour where only the edge covers, the text colour
// laid over it by the glyph's coverage; the alpha is the edge's coverage.
TEST_F(RenderTest, EdgeShowsAroundTheGlyph) {
    const fnlpack::SGlyph box = fnlpack::BoxGlyph(0x41, 32, 32, 8);
    PackOf(box, 32);
    const CTextSurfaceProperty p = Coloured(Style(256, 8, 1, 2));
    common::CInterfacePtr<ISurface> s = creater_.Create(p, kA);
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth(), 12);
    const texttest::Plane canvas = texttest::CanvasOf(box, 32);
    EXPECT_EQ(Alphas(s), texttest::Reduce(texttest::Stamp(canvas, 2, 2)));
    const uint8_t* centre = Pixel(s, 5, 5);
    EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2], centre[3]}), (std::vector<int>{10, 200, 30, 255}));
    const uint8_t* rim = Pixel(s, 2, 5);  // inside the edge, outside the bold glyph
    EXPECT_EQ((std::vector<int>{rim[0], rim[1], rim[2], rim[3]}), (std::vector<int>{250, 5, 120, 255}));
    EXPECT_EQ(Alpha(s, 0, 0), 0);

    // An edge not wider than the weight is not drawn: text colour everywhere, the bold coverage.
    common::CInterfacePtr<ISurface> bold = creater_.Create(Coloured(Style(256, 8, 2, 1)), kA);
    ASSERT_TRUE(bold.IsValid());
    EXPECT_EQ(bold->GetWidth(), 12);
    EXPECT_EQ(Alphas(bold), texttest::Reduce(texttest::Stamp(canvas, 2, 2)));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(Pixel(bold, x, y)[0], 10);
}

// A pack font without the character's glyph gives a transparent cell of its advance.
TEST_F(RenderTest, MissingPackGlyphIsATransparentCell) {
    PackOf(fnlpack::BoxGlyph(0x41, 8, 32, 0), 32);
    const struct {
        const char* text;
        int32_t type;
        float weight;
        int32_t width, height;
    } cases[] = {
        {"B", 256, 0, 4, 8}, {"B", 256, 1, 6, 10},       {kHiraganaA, 256, 0, 8, 8},
        {kA, 257, 0, 4, 8},  {kA, 256 + 1000, 2, 8, 12},
    };
    for (const auto& c : cases) {
        common::CInterfacePtr<ISurface> s = creater_.Create(Style(c.type, 8, c.weight), c.text);
        ASSERT_TRUE(s.IsValid()) << c.text;
        EXPECT_EQ(s->GetWidth(), c.width);
        EXPECT_EQ(s->GetHeight(), c.height);
        EXPECT_EQ(texttest::MaxAlpha(s), 0);
    }
    // Without any pack file: the same.
    CTextSurfaceCreater other;
    other.SetSurfaceFactory(Factory());
    other.SetGraph(Graph());
    other.SetExternalFontFile("NoSuchFont.fnl");
    common::CInterfacePtr<ISurface> s = other.Create(Style(256, 8), kA);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s->GetWidth(), 4);
    EXPECT_EQ(texttest::MaxAlpha(s), 0);
}

// Measuring a pack font scales the glyph of the first height of at least 4 x size.
TEST_F(RenderTest, MeasuresPackGlyphsAtTheirHeight) {
    WritePack("Font.fnl", fnlpack::DemoFonts());
    const struct {
        int32_t type, size;
        float weight;
        const char* text;
        bool ok;
        int32_t width;
    } cases[] = {
        {256, 16, 0, kA, true, 8},            // key 64, glyph 32: 32 / 4
        {256, 20, 0, kA, true, 10},           // key 96, glyph 48 scaled by 80/96 to 40
        {256, 20, 1, kA, true, 12},           //   plus 2M
        {256, 24, 0, kHiraganaA, true, 24},   // key 96, glyph 96
        {256, 40, 0, kHiraganaA, true, 40},   // past the largest key: 128, scaled up by 160/128
        {257, 16, 0, kA, true, 10},           // font 1: glyph 40 at key 64
        {256, 16, 0, "B", true, 0},           // an empty index entry: width 0 from the index
        {256, 16, 0, "\xE0\x40", false, 16},  // past the glyph count: the advance
        {258, 16, 0, kHiraganaA, false, 16},  // no such font
    };
    for (const auto& c : cases) {
        int32_t width = -1;
        EXPECT_EQ(creater_.MeasureTextWidth(Style(c.type, c.size, c.weight), c.text, &width), c.ok) << c.size;
        EXPECT_EQ(width, c.width) << c.type << " " << c.size << " " << c.text;
    }
}

// A pack that opened with a bad index is kept as it is: fixing the file later changes nothing.
TEST_F(RenderTest, DamagedPackIsNotOpenedAgain) {
    const fnlpack::SPack good = Build(fnlpack::DemoFonts());
    WritePack("Font.fnl", fnlpack::Damage(good, fnlpack::EDamage::kHeaderNotZero));
    int32_t width = 0;
    EXPECT_FALSE(creater_.MeasureTextWidth(Style(256, 16), kA, &width));
    WritePack("Font.fnl", good.bytes);
    EXPECT_FALSE(creater_.MeasureTextWidth(Style(256, 16), kA, &width));
    EXPECT_EQ(width, 8);  // the advance
}

TEST_F(RenderTest, OutOfRangeRequestsGiveEmptySurfaces) {
    const struct {
        const char* name;
        int32_t size;
        float weight;
        const char* text;
    } cases[] = {
        {"canvas wider than the cap", 3000, 0, kA},
        {"canvas past the sample cap", 2048, 0, kHiraganaA},
        {"largest size", INT32_MAX, 0, kHiraganaA},
        {"size 0", 0, 0, kA},
        {"negative size", -5, 0, kA},
        {"empty text", 24, 0, ""},
        {"mask past the cap", 1000, 1000, kHiraganaA},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(creater_.Create(Style(0, c.size, c.weight), c.text).IsNull()) << c.name;
        EXPECT_TRUE(creater_.Create(Style(256, c.size, c.weight), c.text).IsNull()) << c.name;
        int32_t width = 0;
        creater_.MeasureTextWidth(Style(0, c.size, c.weight), c.text, &width);
    }
    int32_t width = 0;
    EXPECT_TRUE(creater_.MeasureTextWidth(Style(0, INT32_MAX, 0), kHiraganaA, &width));
    EXPECT_EQ(width, INT32_MAX);
    // Still fine afterwards.
    EXPECT_TRUE(creater_.Create(Style(0, 24), kA).IsValid());

    CTextSurfaceCreater bare;  // no factory, no surface operations
    EXPECT_TRUE(bare.Create(Style(0, 24), kA).IsNull());
}

// ---- Dashes ----------------------------------------------------------------------------------

class DashTest : public texttest::TextSurfaceTest {
protected:
    void SetUp() override {
        TextSurfaceTest::SetUp();
        dash_.SetSurfaceFactory(Factory());
        dash_.SetGraph(Graph());
    }
    textsurface::CDashTextSurfaceCreater dash_;
};

// A 32 x 32 dash: a bar of 10 sample rows (59..68) over columns 8..119 of the 128 x 128 canvas.
TEST_F(DashTest, BarOfAThirtyTwoSquareDash) {
    common::CInterfacePtr<ISurface> s = dash_.CreateDash(32, 32, Style(0, 16));
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth(), 32);
    ASSERT_EQ(s->GetHeight(), 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            int expected = 0;
            if (x >= 2 && x <= 29) expected = (y == 15 || y == 16) ? 255 : (y == 14 || y == 17) ? 63 : 0;
            ASSERT_EQ(Alpha(s, x, y), expected) << x << "," << y;
        }
}

TEST_F(DashTest, WeightAndEdgeGrowTheBarInsideTheSize) {
    texttest::Plane bar(24 * 4, 24 * 4);  // inner size 24 for a margin of 4 in 32
    const int32_t b = 96, n = 8, top = (b - n) / 2, inset = b / 16;
    for (int32_t y = top; y < top + n; ++y)
        for (int32_t x = inset; x < 96 - inset; ++x) bar.At(x, y) = 255;
    common::CInterfacePtr<ISurface> s = dash_.CreateDash(32, 32, Style(0, 16, 4));
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(Alphas(s), texttest::Reduce(texttest::Stamp(bar, 4, 4)));

    EXPECT_TRUE(dash_.CreateDash(8, 8, Style(0, 16, 4)).IsNull());        // nothing left inside
    EXPECT_TRUE(dash_.CreateDash(100000, 8, Style(0, 16)).IsNull());      // past the cap
    EXPECT_TRUE(dash_.CreateDash(64, 64, Style(0, 16, 1e30f)).IsNull());  // a weight beyond reason
    EXPECT_TRUE(dash_.CreateDash(INT32_MAX, INT32_MAX, Style(0, 16, -1e30f, -1e30f)).IsNull());
    EXPECT_TRUE(dash_.CreateDash(16, 16, Style(0, 16, std::numeric_limits<float>::quiet_NaN())).IsValid());
}

}  // namespace
