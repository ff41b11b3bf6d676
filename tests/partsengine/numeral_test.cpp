// Numeral sprites: the glyph row (sign, commas, padding and hidden zeros), the three glyph
// sources, the layout cut to the surface area, the record at both data versions, the activity
// text and keys, and damaged records.
#include "partsengine/sprites/numeral.h"

#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/activitytext.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;
using partstest::Box;

class NumeralTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // Glyph g of "num%d" is 10 + g wide, so its width tells which CG it is.
        for (int32_t g = 0; g < 12; ++g) AddCG("num" + std::to_string(g), partstest::Picture(10 + g, 12));
        AddCG("digit", partstest::Picture(10, 12));
        AddCG("strip", partstest::Picture(100, 16));
        StartCGManager();
        m_numeral.Attach(new CNumeralSprite());
    }

    std::vector<int32_t> Indices() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_numeral->GetGlyphCount(); ++i) out.push_back(m_numeral->GlyphIndex(i));
        return out;
    }
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (int32_t i = 0; i < m_numeral->GetGlyphCount(); ++i) out.push_back(m_numeral->Glyph(i)->IsShown());
        return out;
    }

    common::CInterfacePtr<CNumeralSprite> m_numeral;
};

TEST_F(NumeralTest, GlyphRows) {
    struct Case {
        int32_t value, digits;
        bool commas, padding;
        std::vector<int32_t> indices;
        std::vector<bool> shown;
    };
    const bool T = true, F = false;
    const Case cases[] = {
        {0, 0, F, T, {0}, {T}},
        {-1234, 0, T, T, {10, 1, 11, 2, 3, 4}, {T, T, T, T, T, T}},
        {42, 5, F, F, {0, 0, 0, 4, 2}, {F, F, F, T, T}},
        {42, 5, T, F, {0, 0, 11, 0, 4, 2}, {F, F, F, F, T, T}},
        {0, 3, F, F, {0, 0, 0}, {F, F, T}},
        {-7, 3, F, F, {10, 0, 0, 7}, {T, T, T, T}},  // the sign stops the hiding at once
        {1000000, 0, T, T, {1, 11, 0, 0, 0, 11, 0, 0, 0}, {T, T, T, T, T, T, T, T, T}},
        {INT_MIN, 0, F, T, {10, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}, std::vector<bool>(11, T)},
    };
    m_numeral->SetCG("digit");
    for (const Case& c : cases) {
        m_numeral->SetCommaDisplay(c.commas);
        m_numeral->SetDigitCount(c.digits);
        m_numeral->SetZeroPadding(c.padding);
        m_numeral->SetValue(c.value);
        EXPECT_EQ(Indices(), c.indices) << c.value;
        EXPECT_EQ(Shown(), c.shown) << c.value;
        // Hidden zeros keep their room.
        EXPECT_EQ(m_numeral->GetNaturalWidth(), 10 * static_cast<int32_t>(c.indices.size())) << c.value;
    }
    m_numeral->SetDigitCount(-3);
    EXPECT_EQ(m_numeral->GetDigitCount(), 0);
}

TEST_F(NumeralTest, GlyphSources) {
    // Type 0: every glyph index through the pattern, the minus as num10 and the comma as num11.
    m_numeral->SetCommaDisplay(true);
    m_numeral->SetSpacing(2);
    m_numeral->SetCG("num%d");
    m_numeral->SetValue(-1234567890);
    ASSERT_EQ(Indices(), (std::vector<int32_t>{10, 1, 11, 2, 3, 4, 11, 5, 6, 7, 11, 8, 9, 0}));
    int32_t expectedWidth = 2 * 13;
    for (int32_t i = 0; i < m_numeral->GetGlyphCount(); ++i) {
        EXPECT_EQ(m_numeral->Glyph(i)->GetWidth(), 10 + m_numeral->GlyphIndex(i)) << i;
        expectedWidth += 10 + m_numeral->GlyphIndex(i);
    }
    EXPECT_EQ(m_numeral->GetNaturalWidth(), expectedWidth);
    EXPECT_EQ(m_numeral->GetNaturalHeight(), 12);

    // Type 1: glyph 2 is cut from x = 10 + 12 of the strip, 8 wide, full height.
    m_numeral->SetCommaDisplay(false);
    m_numeral->SetSpacing(0);
    m_numeral->SetCGWithWidths("strip", {10, 12, 8, 9, 9});
    EXPECT_EQ(m_numeral->GetWidths(), (std::vector<int32_t>{10, 12, 8, 9, 9, 0, 0, 0, 0, 0, 0, 0}));
    m_numeral->SetValue(2);
    ASSERT_EQ(m_numeral->GetGlyphCount(), 1);
    const auto surface = m_numeral->Glyph(0)->GetEngineSurface();
    ASSERT_TRUE(surface.IsValid());
    EXPECT_EQ(surface->GetWidth(), 8);
    EXPECT_EQ(surface->GetHeight(), 16);
    EXPECT_EQ(surface->GetPixelAddress(0, 0)[0], 22);  // the strip's pixels tell their x
    EXPECT_EQ(m_numeral->GetDisplayType(), CNumeralSprite::kDisplayStrip);

    // Unchanged settings do not rebuild; a name the CG manager lacks leaves empty glyphs.
    CSpriteSurface* before = m_numeral->Glyph(0);
    m_numeral->ClearChanged();
    m_numeral->SetCGWithWidths("strip", m_numeral->GetWidths());
    EXPECT_EQ(m_numeral->Glyph(0), before);
    EXPECT_FALSE(m_numeral->IsChanged());
    m_numeral->SetCG("none%d");
    EXPECT_EQ(m_numeral->GetGlyphCount(), 1);
    EXPECT_EQ(m_numeral->Glyph(0)->GetWidth(), 0);
    EXPECT_TRUE(m_numeral->HasEngineSprite());  // a glyph, even an empty one
}

TEST_F(NumeralTest, LayoutCutsTheRowToTheArea) {
    m_numeral->SetCG("digit");
    m_numeral->SetValue(1234);  // four glyphs of 10 x 12: the row is 40 x 12
    const auto place = [&](const common::CRect& area, int32_t originMode) {
        m_numeral->SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
        CDrawState state;
        state.originMode = originMode;
        m_numeral->ApplyDrawState(state);
        std::vector<Box> out;  // screen rectangles of the glyphs drawn, {} for hidden ones
        for (int32_t i = 0; i < m_numeral->GetGlyphCount(); ++i) {
            const quabbit::CSprite& s = *m_numeral->Glyph(i)->EngineSprite();
            out.push_back(s.m_visible ? partstest::ScreenRect(s) : Box{});
        }
        return out;
    };
    EXPECT_EQ(place({0, 0, 0, 0}, 1),
              (std::vector<Box>{{0, 0, 10, 12}, {10, 0, 10, 12}, {20, 0, 10, 12}, {30, 0, 10, 12}}));
    EXPECT_EQ(m_numeral->GetWidth(), 40);
    // Cut at 25 wide and 8 high: the third glyph shows half, the fourth none.
    EXPECT_EQ(place({0, 0, 25, 8}, 1), (std::vector<Box>{{0, 0, 10, 8}, {10, 0, 10, 8}, {20, 0, 5, 8}, {}}));
    EXPECT_EQ(m_numeral->GetWidth(), 25);
    EXPECT_EQ(m_numeral->GetHeight(), 8);
    // Centred on the part's position.
    EXPECT_EQ(place({0, 0, 0, 0}, 5),
              (std::vector<Box>{{-20, -6, 10, 12}, {-10, -6, 10, 12}, {0, -6, 10, 12}, {10, -6, 10, 12}}));
    // A window from column 15: the row's columns 15..34 drawn from the part's position on, with
    // no gap between the glyphs.
    EXPECT_EQ(place({15, 2, 20, 20}, 1), (std::vector<Box>{{}, {0, 0, 5, 10}, {5, 0, 10, 10}, {15, 0, 5, 10}}));
    EXPECT_EQ(partstest::SourceRect(*m_numeral->Glyph(1)->EngineSprite()), (Box{5, 2, 5, 10}));
    EXPECT_EQ(m_numeral->GetWidth(), 20);
    EXPECT_EQ(m_numeral->GetHeight(), 10);
    // A window below the row shows nothing.
    EXPECT_EQ(place({0, 12, 40, 5}, 1), (std::vector<Box>{{}, {}, {}, {}}));

    // Hit where a glyph is drawn, not in the cut part.
    m_numeral->SetSurfaceArea(0, 0, 25, 12);
    EXPECT_TRUE(m_numeral->HitTest(22, 5, CDrawState(), false));
    EXPECT_FALSE(m_numeral->HitTest(27, 5, CDrawState(), false));
    EXPECT_FALSE(m_numeral->HitTest(35, 5, CDrawState(), false));  // the fourth glyph is cut away
    m_numeral->Update();
    EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(NumeralTest, RecordRoundTripsAndOldVersionsReadAnIntType) {
    m_numeral->SetCGWithWidths("strip", {10, 12, 8});
    m_numeral->SetCommaDisplay(true);
    m_numeral->SetSpacing(3);
    m_numeral->SetDigitCount(6);
    m_numeral->SetZeroPadding(false);
    m_numeral->SetSurfaceArea(1, 2, 30, 40);
    m_numeral->SetValue(-512);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(m_numeral->Save(out));

    common::CInterfacePtr<CNumeralSprite> back(new CNumeralSprite());
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->Load(kPartsDataVersion, in, false));
    EXPECT_TRUE(in.IsEnd());
    fileimage::CFileImageMaker again;
    back->Save(again);
    EXPECT_EQ(again.GetData(), out.GetData());
    EXPECT_EQ(back->MakeGlyphIndices(), (std::vector<int32_t>{10, 0, 0, 0, 11, 5, 1, 2}));
    EXPECT_EQ(back->GetWidths().size(), 12u);

    // Before version 39 the display type is an int32: the same record with three more bytes.
    std::vector<uint8_t> old = out.GetData();
    const size_t typeAt = std::string("strip").size() + 1;
    old.insert(old.begin() + static_cast<std::ptrdiff_t>(typeAt) + 1, 3, 0);
    common::CInterfacePtr<CNumeralSprite> older(new CNumeralSprite());
    fileimage::CFileImageAnalyser oldIn(old);
    ASSERT_TRUE(older->Load(38, oldIn, true));
    EXPECT_TRUE(oldIn.IsEnd());
    EXPECT_EQ(older->GetDisplayType(), CNumeralSprite::kDisplayStrip);
    EXPECT_EQ(older->GetValue(), -512);
    EXPECT_TRUE(older->Glyph(0)->IsTextureSuspended());
}

// The record holds the CG name, the widths, the font and the full-width flag whatever the display
// type: each comes back from it, so that the loaded numeral saves the same bytes and a later change
// of display type draws what the saved one would.
TEST_F(NumeralTest, RecordKeepsEveryGlyphSource) {
    const std::vector<int32_t> widths = {10, 12, 8, 9, 11, 7, 10, 10, 9, 12, 6, 4};
    textsurface::CTextSurfaceProperty font;
    font.ConstructFromValues(1, 40, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60);
    // Each display type set last, after the other sources were given.
    const std::function<void(CNumeralSprite&)> lasts[] = {
        [](CNumeralSprite& n) { n.SetCG("num%d"); },
        [&](CNumeralSprite& n) { n.SetCGWithWidths("strip", widths); },
        [&](CNumeralSprite& n) {
            n.SetFont(font);
            n.SetFullWidth(true);
        },
    };
    for (int32_t type = 0; type < 3; ++type) {
        SCOPED_TRACE(testing::Message() << "display type " << type);
        common::CInterfacePtr<CNumeralSprite> saved(new CNumeralSprite());
        saved->SetCGWithWidths("strip", widths);
        saved->SetFont(font);
        saved->SetFullWidth(true);
        saved->SetCG("num%d");
        lasts[type](*saved.Get());
        saved->SetValue(2);
        ASSERT_EQ(saved->GetDisplayType(), type);
        fileimage::CFileImageMaker out;
        ASSERT_TRUE(saved->Save(out));

        common::CInterfacePtr<CNumeralSprite> back(new CNumeralSprite());
        fileimage::CFileImageAnalyser in(out.GetData());
        ASSERT_TRUE(back->Load(kPartsDataVersion, in, false));
        EXPECT_EQ(back->GetCGName(), saved->GetCGName());
        EXPECT_EQ(back->GetWidths(), widths);
        EXPECT_EQ(back->GetFont().size, 40);
        EXPECT_TRUE(back->GetFont() == saved->GetFont());
        EXPECT_TRUE(back->IsFullWidth());
        fileimage::CFileImageMaker again;
        back->Save(again);
        EXPECT_EQ(again.GetData(), out.GetData());
        // Switched to another display type, both draw the same row.
        for (int32_t other = 0; other < 3; ++other) {
            saved->SetDisplayType(other);
            back->SetDisplayType(other);
            EXPECT_EQ(back->GetNaturalWidth(), saved->GetNaturalWidth()) << "switched to " << other;
            EXPECT_EQ(back->GetNaturalHeight(), saved->GetNaturalHeight()) << "switched to " << other;
        }
    }
}

TEST_F(NumeralTest, DamagedRecordsAreRefused) {
    fileimage::CFileImageMaker good;
    m_numeral->Save(good);
    const std::vector<uint8_t> bytes = good.GetData();
    // name "" (1 byte), type (1), width count (4) at offset 2.
    const auto withCount = [&](int32_t count) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
        return b;
    };
    std::vector<uint8_t> badType = bytes;
    badType[1] = 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"display type 3", badType},
        {"width count beyond the data", withCount(0x7FFFFFFF)},
        {"negative width count", withCount(-1)},
    };
    for (const Case& c : cases) {
        common::CInterfacePtr<CNumeralSprite> s(new CNumeralSprite());
        fileimage::CFileImageAnalyser in(c.data);
        EXPECT_FALSE(s->Load(kPartsDataVersion, in, false)) << c.name;
    }
    // A huge digit count pads only as far as a numeral may.
    m_numeral->SetCG("digit");
    m_numeral->SetDigitCount(INT_MAX);
    EXPECT_EQ(m_numeral->GetDigitCount(), INT_MAX);
    EXPECT_EQ(m_numeral->GetGlyphCount(), 256);
}

TEST_F(NumeralTest, ActivityTextAndKeys) {
    m_numeral->SetCGWithWidths("strip", {10, 12});
    m_numeral->SetValue(7);
    std::string text;
    ASSERT_TRUE(m_numeral->WriteText("*\t", text));
    EXPECT_EQ(text, common::Cp932("*\tＣＧ名 = \"strip\"\r\n"
                                  "*\t表示タイプ = 1\r\n"
                                  "*\t幅リスト = [10, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ]\r\n"
                                  "*\t数値 = 7\r\n"
                                  "*\tコンマ表示 = 0\r\n"
                                  "*\t字間隔 = 0\r\n"
                                  "*\tフォントタイプ = 0\r\n"
                                  "*\tフォントサイズ = 16\r\n"
                                  "*\tフォント色 = [255, 255, 255]\r\n"
                                  "*\tフォント太さ = 0.000000\r\n"
                                  "*\tフォント縁取り = 0.000000\r\n"
                                  "*\tフォント縁取り色 = [0, 0, 0]\r\n"
                                  "*\t全角 = 0\r\n"
                                  "*\t桁数 = 0\r\n"
                                  "*\tゼロパディング = 1\r\n"
                                  "*\tサーフェイスエリア = [0, 0, 0, 0]\r\n"));

    const partstest::CActivityText data(
        "strip\n"
        "*\tＣＧ名 = \"strip\"\n"
        "*\t表示タイプ = 1\n"
        "*\t幅リスト = [10, 12, 8]\n"
        "*\t数値 = 1234\n"
        "*\tコンマ表示 = 1\n"
        "*\t桁数 = -2\n"
        "*\tサーフェイスエリア = [0, 0, 20, 16]\n"
        "font\n"
        "*\t表示タイプ = 2\n"
        "*\tフォントタイプ = 1\n"
        "*\tフォントサイズ = 24\n"
        "*\tフォント色 = [300, 128, -4]\n"
        "*\tフォント太さ = 1.5\n"
        "*\t全角 = 1\n"
        "*\t数値 = 5\n"
        "*\tゼロパディング = 1\n");
    ASSERT_TRUE(m_numeral->LoadFromEX(kPartsDataVersion, data.Tree("strip"), false));
    EXPECT_EQ(m_numeral->GetWidths(), (std::vector<int32_t>{10, 12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_numeral->MakeGlyphIndices(), (std::vector<int32_t>{1, 11, 2, 3, 4}));
    EXPECT_EQ(m_numeral->GetDigitCount(), 0);
    EXPECT_FALSE(m_numeral->IsZeroPadding());  // a missing key is off
    EXPECT_EQ(m_numeral->GetSurfaceArea(), common::CRect(0, 0, 20, 16));

    ASSERT_TRUE(m_numeral->LoadFromEX(kPartsDataVersion, data.Tree("font"), false));
    EXPECT_EQ(m_numeral->GetDisplayType(), CNumeralSprite::kDisplayFont);
    const textsurface::CTextSurfaceProperty& font = m_numeral->GetFont();
    EXPECT_EQ(font.fontType, 1);
    EXPECT_EQ(font.size, 24);
    EXPECT_EQ(font.colour, (common::SColor{255, 128, 0, 255}));
    EXPECT_EQ(font.weight, 1.5f);
    EXPECT_TRUE(m_numeral->IsFullWidth());
    EXPECT_EQ(m_numeral->GetValue(), 5);
    EXPECT_EQ(m_numeral->GetSurfaceArea(), common::CRect(0, 0, 0, 0));  // no area: reset
}

}  // namespace
