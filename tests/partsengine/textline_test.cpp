// The text line sprite over the fixture's glyph pack: glyphs packed into shared pages, joined dash
// runs, line breaks, reveal timing, clipping to the window, highlight bars and ruby placement.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/formatconstants.h"
#include "partsengine/sprites/text/textlinesprite.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;

const std::string kDash = "\x81\x5C";

class TextLineTest : public partstest::TextFixture {
protected:
    // A line in the pack font at the size, its text set from cursor 0.
    std::unique_ptr<CTextLineSprite> Line(const std::string& cp932, int32_t size = 8, bool dash = true,
                                          int32_t time = 0, int32_t* cursorOut = nullptr) {
        auto line = std::make_unique<CTextLineSprite>();
        CTextDecoration d;
        d.property = partstest::PackStyle(size);
        line->SetDecoration(d);
        int32_t cursor = 0;
        line->SetText(cp932, "", dash, time, cursor);
        if (cursorOut) *cursorOut = cursor;
        return line;
    }
    static float Left(const CSpriteSurface& b) { return b.EngineSprite()->m_viewCorners[0].x; }
    static float Top(const CSpriteSurface& b) { return b.EngineSprite()->m_viewCorners[0].y; }
};

TEST_F(TextLineTest, DashRunsBecomeOneBar) {
    const std::string four = kDash + kDash + kDash + kDash;
    auto joined = Line(four);
    ASSERT_EQ(joined->Glyphs().size(), 4u);
    // Head, middle, middle, tail: each one dash wide, cut from bars of 2, 3, 3 and 2 dashes.
    const auto style = partstest::PackStyle(8);
    const struct { int32_t barWidth, first; } pieces[] = {{16, 0}, {24, 8}, {24, 8}, {16, 8}};
    for (size_t i = 0; i < 4; ++i) {
        const CSpriteSurface& b = *joined->Glyphs()[i];
        EXPECT_FALSE(b.IsAreaInUse()) << i;
        const auto s = b.GetEngineSurface();
        ASSERT_EQ(s->GetWidth(), 8);
        ASSERT_EQ(s->GetHeight(), 8);
        const auto bar = textsurface::CreateDashSurface(pieces[i].barWidth, 8, style);
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(s->GetPixelAddress(x, 4)[3], bar->GetPixelAddress(pieces[i].first + x, 4)[3]) << i << " " << x;
    }
    EXPECT_EQ(joined->GetTextWidth(), 32);
    joined->LayoutText(CDrawState(), 3, 2, 0, 0, common::CRect(), 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Left(*joined->Glyphs()[i]), 3.0f + 8.0f * i, 1e-3);

    // Off: four ordinary glyphs showing one packed picture.
    auto separate = Line(four, 8, false);
    ASSERT_EQ(separate->Glyphs().size(), 4u);
    for (const auto& b : separate->Glyphs()) {
        EXPECT_TRUE(b->IsAreaInUse());
        EXPECT_EQ(b->GetEngineSurface().Get(), separate->Glyphs()[0]->GetEngineSurface().Get());
    }

    // A single dash between other characters is an ordinary glyph.
    auto single = Line(common::Cp932("あ―い"));
    ASSERT_EQ(single->Glyphs().size(), 3u);
    for (const auto& b : single->Glyphs()) EXPECT_TRUE(b->IsAreaInUse());
}

TEST_F(TextLineTest, EqualGlyphsArePackedOnce) {
    auto line = Line("aaaa");
    ASSERT_EQ(line->Glyphs().size(), 4u);
    const auto page = line->Glyphs()[0]->GetEngineSurface();
    EXPECT_EQ(page->GetWidth(), 4 + 2);
    EXPECT_EQ(page->GetHeight(), 8 + 2);
    for (const auto& b : line->Glyphs()) {
        EXPECT_EQ(b->GetEngineSurface().Get(), page.Get());
        EXPECT_EQ(b->GetWidth(), 4);
        EXPECT_EQ(b->GetHeight(), 8);
    }
    // Two characters: two rectangles of one page.
    auto two = Line("ab");
    EXPECT_EQ(two->Glyphs()[0]->GetEngineSurface().Get(), two->Glyphs()[1]->GetEngineSurface().Get());
    EXPECT_EQ(two->GetTextWidth(), 8);

    // A glyph larger than a page: the run shows nothing.
    auto huge = Line("ab", 2100);
    EXPECT_TRUE(huge->Glyphs().empty());
}

TEST_F(TextLineTest, LineBreaksHaveNoGlyphsAndNoTime) {
    int32_t cursor = 0;
    auto brk = Line("\n", 8, true, 50, &cursor);
    EXPECT_TRUE(brk->IsLineBreak());
    EXPECT_TRUE(brk->Glyphs().empty());
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(brk->GetTextHeight(), 8);

    auto run = Line("abc", 8, true, 50, &cursor);
    EXPECT_EQ(cursor, 150);
    // Set again with the same input: nothing made again, and the cursor still moves past it.
    int32_t again = 0;
    const CSpriteSurface* first = run->Glyphs()[0].get();
    run->SetText("abc", "", true, 50, again);
    EXPECT_EQ(run->Glyphs()[0].get(), first);
    EXPECT_EQ(again, 150);
}

TEST_F(TextLineTest, CharactersFadeInAtTheirTimes) {
    auto line = std::make_unique<CTextLineSprite>();
    CTextDecoration d;
    d.property = partstest::PackStyle(8);
    line->SetDecoration(d);
    int32_t cursor = 100;
    line->SetText("ab", "", true, 50, cursor);
    EXPECT_EQ(cursor, 200);
    EXPECT_EQ(line->GetStartTime(), 100);
    const auto alpha = [&](size_t i) { return line->Glyphs()[i]->EngineSprite()->m_alpha; };
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 100);
    EXPECT_EQ(alpha(0), 0);
    EXPECT_EQ(alpha(1), 0);
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 300);
    EXPECT_EQ(alpha(0), 255);
    EXPECT_EQ(alpha(1), 191);  // 0.75
    EXPECT_EQ(line->GetTimePerCharacter(), 50);
    // The state's alpha scales the fade.
    CDrawState half;
    half.alpha = 128;
    line->LayoutText(half, 0, 0, 0, 0, common::CRect(), 300);
    EXPECT_EQ(alpha(0), 128);
    EXPECT_EQ(alpha(1), 95);
    // Once every glyph is shown the run stops animating, whatever the time.
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 400);
    EXPECT_EQ(line->GetTimePerCharacter(), 0);
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 0);
    EXPECT_EQ(alpha(1), 255);
    EXPECT_FLOAT_EQ(RevealFactor(0, 0, 0, 5, -100), 1.0f);
}

// The ruby fades in while its text does, even when its own step is below a millisecond: only
// the line's time per character shows it at once.
TEST_F(TextLineTest, RubyFadesInWithItsText) {
    auto line = std::make_unique<CTextLineSprite>();
    CTextDecoration d;
    d.property = partstest::PackStyle(8);
    line->SetDecoration(d);
    line->SetRubyDecoration(d);
    int32_t cursor = 0;
    line->SetText("ab", "abcd", true, 1, cursor);  // ruby step 0.5 ms
    const auto alpha = [](const CSpriteSurface& b) { return b.EngineSprite()->m_alpha; };
    const auto layout = [&](int32_t elapsed) {
        line->LayoutText(CDrawState(), 0, 20, 0, 0, common::CRect(), elapsed);
        line->LayoutRuby(CDrawState(), 0, 20, 0, 0, common::CRect(), elapsed);
    };
    layout(0);
    EXPECT_EQ(alpha(*line->Glyphs()[0]), 0);
    for (const auto& ruby : line->RubyGlyphs()) EXPECT_EQ(alpha(*ruby), 0);
    layout(100);
    EXPECT_EQ(alpha(*line->Glyphs()[0]), 127);
    EXPECT_EQ(alpha(*line->RubyGlyphs()[0]), 127);
    EXPECT_EQ(alpha(*line->RubyGlyphs()[3]), 125);  // 0.4925
    // Once the text is all shown, so is the ruby.
    layout(300);
    EXPECT_EQ(line->GetTimePerCharacter(), 0);
    for (const auto& ruby : line->RubyGlyphs()) EXPECT_EQ(alpha(*ruby), 255);
}

TEST(TextLineClipTest, GlyphsClipToTheWindow) {
    const struct {
        const char* name;
        int32_t w, h;
        float x, y;
        common::CRect window;
        bool visible;
        float drawX, drawY;
        common::CRect area;
    } cases[] = {
        {"no window", 20, 10, 5, 6, {0, 0, 0, 100}, true, 5, 6, {0, 0, 0, 100}},
        {"right edge", 20, 10, 5, 20, {0, 0, 10, 100}, true, 8, 24, {0, 0, 5, 30}},
        {"inside", 4, 4, 2, 2, {0, 0, 10, 10}, true, 5, 6, {0, 0, 0, 0}},
        {"left of it", 20, 10, -5, 2, {0, 0, 10, 10}, true, 3, 6, {5, 0, 10, 8}},
        {"wider than it", 30, 4, -5, 2, {0, 0, 10, 10}, true, 3, 6, {5, 0, 10, 6}},
        {"above it", 4, 10, 2, -10, {0, 0, 10, 10}, false, 0, 0, {0, 0, 0, 0}},
        {"beyond it", 4, 4, 10, 2, {0, 0, 10, 10}, false, 0, 0, {0, 0, 0, 0}},
        {"a sliver", 4, 4, 9.5f, 2, {0, 0, 10, 10}, false, 0, 0, {0, 0, 0, 0}},
        {"offset window", 8, 8, 12, 12, {10, 10, 20, 20}, true, 5, 6, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const SGlyphClip r = ClipToWindow(c.w, c.h, c.x, c.y, 3, 4, c.window);
        EXPECT_EQ(r.visible, c.visible) << c.name;
        if (!c.visible) continue;
        EXPECT_FLOAT_EQ(r.drawX, c.drawX) << c.name;
        EXPECT_FLOAT_EQ(r.drawY, c.drawY) << c.name;
        EXPECT_EQ(r.area, c.area) << c.name;
    }
}

TEST_F(TextLineTest, HighlightBarsAndRuby) {
    auto line = std::make_unique<CTextLineSprite>();
    CTextDecoration text, ruby;
    text.property = partstest::PackStyle(20);
    text.characterSpacing = 0;
    ruby.property = partstest::PackStyle(10);
    ruby.lineSpacing = 2;
    line->SetDecoration(text);
    line->SetRubyDecoration(ruby);
    int32_t cursor = 0;
    line->SetText(common::Cp932("仮名"), common::Cp932("かな"), true, 0, cursor);
    ASSERT_EQ(line->GetTextWidth(), 40);
    ASSERT_EQ(line->RubyGlyphs().size(), 2u);
    line->SetHighlights({CTextHighlightModel(1, 5, 5, 255, 0, 0)});
    line->LayoutText(CDrawState(), 3, 30, 0, 0, common::CRect(), 0);
    line->LayoutRuby(CDrawState(), 3, 30, 0, 0, common::CRect(), 0);
    // Ruby centred over the text, standing its line spacing above it.
    EXPECT_NEAR(Left(*line->RubyGlyphs()[0]), 3.0f + 10.0f, 1e-3);
    EXPECT_NEAR(Left(*line->RubyGlyphs()[1]), 3.0f + 20.0f, 1e-3);
    EXPECT_NEAR(Top(*line->RubyGlyphs()[0]), 30.0f - 2.0f - 10.0f, 1e-3);
    // One bar, behind the second character: its advance wide, the line high.
    ASSERT_EQ(line->HighlightBars().size(), 1u);
    CSpriteSurface& bar = *line->HighlightBars()[0];
    EXPECT_EQ(bar.GetWidth(), 20);
    EXPECT_EQ(bar.GetHeight(), 20);
    EXPECT_NEAR(Left(bar), 23.0f, 1e-3);
    EXPECT_EQ(bar.GetEngineSurface()->GetPixelAddress(0, 0)[0], 255);
    // Bars are queued first, then glyphs, then ruby; laid out again, only the bars wanted stay.
    quabbit::ClearFrameList();
    line->Update();
    ASSERT_EQ(Queued().size(), 5u);
    EXPECT_EQ(Queued()[0], bar.EngineSprite());
    line->SetHighlights({});
    line->LayoutText(CDrawState(), 3, 30, 0, 0, common::CRect(), 0);
    EXPECT_TRUE(line->HighlightBars().empty());
}

// Bars of one size and colour share a surface; a spacing far past any glyph makes no bar larger
// than a glyph page, so a damaged record cannot make every frame allocate gigabytes.
TEST_F(TextLineTest, HighlightBarsAreSharedAndBounded) {
    auto line = Line("abab", 20);
    line->SetHighlights({CTextHighlightModel(0, 3, 2, 0, 0, 255), CTextHighlightModel(3, 1, 3, 0, 255, 0)});
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 0);
    const auto& bars = line->HighlightBars();
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0]->GetEngineSurface().Get(), bars[1]->GetEngineSurface().Get());
    EXPECT_EQ(bars[0]->GetEngineSurface().Get(), bars[2]->GetEngineSurface().Get());
    EXPECT_NE(bars[0]->GetEngineSurface().Get(), bars[3]->GetEngineSurface().Get());  // another colour
    EXPECT_EQ(bars[3]->GetEngineSurface()->GetPixelAddress(0, 0)[1], 255);
    EXPECT_NE(bars[0]->EngineSprite(), bars[1]->EngineSprite());  // each placed on its own

    // Laid out again (every frame): the same bars show the same surfaces; a colour that changed
    // gets a surface of its own colour.
    const CSpriteSurface* first = bars[0].get();
    const common::CInterfacePtr<ISurface> blue = bars[0]->GetEngineSurface();
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 0);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].get(), first);
    EXPECT_EQ(bars[2]->GetEngineSurface().Get(), blue.Get());
    line->SetHighlights({CTextHighlightModel(0, 3, 2, 255, 0, 0), CTextHighlightModel(3, 1, 3, 0, 255, 0)});
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 0);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_NE(bars[0]->GetEngineSurface().Get(), blue.Get());
    EXPECT_EQ(bars[0]->GetEngineSurface().Get(), bars[2]->GetEngineSurface().Get());
    EXPECT_EQ(bars[1]->GetEngineSurface()->GetPixelAddress(0, 0)[0], 255);
    EXPECT_EQ(bars[1]->GetEngineSurface()->GetPixelAddress(0, 0)[2], 0);
    EXPECT_EQ(bars[3]->GetEngineSurface()->GetPixelAddress(0, 0)[1], 255);

    CTextDecoration wide;
    wide.property = partstest::PackStyle(20);
    wide.characterSpacing = 1 << 30;
    line->SetDecoration(wide);
    line->SetHighlights({CTextHighlightModel(0, 1, 0, 255, 0, 0)});
    line->LayoutText(CDrawState(), 0, 0, 0, 0, common::CRect(), 0);
    ASSERT_EQ(line->HighlightBars().size(), 1u);
    EXPECT_EQ(line->HighlightBars()[0]->GetWidth(), formatconst::kTextHighlightMaxSide);
    EXPECT_EQ(line->HighlightBars()[0]->GetHeight(), 20);
}

}  // namespace
