// Gauge sprites: the cut of each direction and fraction, where the piece is drawn, what is hit,
// the record, the activity text and keys.
#include "partsengine/sprites/gauge.h"

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/activitytext.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;
using partstest::Box;

// Drives horizontal and vertical gauges through their public setters and checks the result on the
// engine sprite behind them. Each test sets a CG, a fraction, a direction and sometimes an area,
// then applies a draw state, which turns those values into a source and a screen rectangle. Other
// checks cover hit testing, reported sizes, and how the same values survive a binary record and
// activity text. The fixture supplies the pictures, which the tests load by name.
class GaugeTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // The expected boxes depend on these sizes: 50/200 of 200 pixels is 50, while a third of
        // the 10 pixel picture is 3.33 and shows the cut rounding down to 3.
        AddCG("bar", partstest::Picture(200, 20));
        AddCG("column", partstest::Picture(20, 200));
        AddCG("small", partstest::Picture(10, 4));
        StartCGManager();
    }
};

// Returns both directions through their common base, so one table can run the same calls on
// either.
common::CInterfacePtr<CGaugeSprite> MakeGauge(bool vertical) {
    if (vertical) return common::CInterfacePtr<CGaugeSprite>(new CVGaugeSprite());
    return common::CInterfacePtr<CGaugeSprite>(new CHGaugeSprite());
}

TEST_F(GaugeTest, CutsByTheFraction) {
    struct Case {
        const char* name;
        bool vertical;
        const char* cg;
        float numerator, denominator;
        bool reverse;
        common::CRect area;
        Box source, screen;  // {} when the gauge is not drawn
    };
    // An all-zero area sets no limit: the rows using it expect the cut to be taken from the whole
    // CG.
    const common::CRect whole(0, 0, 0, 0);
    // A plain horizontal gauge keeps its left end and a plain vertical one its bottom: 50/200 of
    // the column starts at y = 200 - 50 = 150. Reversing keeps the opposite end. Screen positions
    // count from the area's corner: in the last row the source x is 20 + 100 - 50 = 70 and the
    // screen x is 70 - 20 = 50.
    const Case cases[] = {
        {"left quarter", false, "bar", 50, 200, false, whole, {0, 0, 50, 20}, {0, 0, 50, 20}},
        {"right quarter", false, "bar", 50, 200, true, whole, {150, 0, 50, 20}, {150, 0, 50, 20}},
        {"bottom quarter", true, "column", 50, 200, false, whole, {0, 150, 20, 50}, {0, 150, 20, 50}},
        {"top quarter", true, "column", 50, 200, true, whole, {0, 0, 20, 50}, {0, 0, 20, 50}},
        {"over the denominator", false, "bar", 300, 200, false, whole, {0, 0, 200, 20}, {0, 0, 200, 20}},
        {"full", true, "column", 7, 7, false, whole, {0, 0, 20, 200}, {0, 0, 20, 200}},
        {"no denominator", false, "bar", 3, 0, false, whole, {0, 0, 200, 20}, {0, 0, 200, 20}},
        {"below zero", false, "bar", -5, 200, false, whole, {}, {}},
        {"zero", true, "column", 0, 200, true, whole, {}, {}},
        {"a third of ten", false, "small", 1, 3, false, whole, {0, 0, 3, 4}, {0, 0, 3, 4}},
        {"inside an area", false, "bar", 50, 100, false, {0, 0, 100, 10}, {0, 0, 50, 10}, {0, 0, 50, 10}},
        {"reversed in an area", false, "bar", 50, 100, true, {20, 0, 100, 10}, {70, 0, 50, 10}, {50, 0, 50, 10}},
    };
    for (const Case& c : cases) {
        auto gauge = MakeGauge(c.vertical);
        ASSERT_TRUE(gauge->SetCGName(c.cg)) << c.name;
        gauge->SetFraction(c.numerator, c.denominator);
        gauge->SetReverse(c.reverse);
        gauge->SetSurfaceArea(c.area.position.x, c.area.position.y, c.area.size.width, c.area.size.height);
        CDrawState state;
        gauge->ApplyDrawState(state);
        const quabbit::CSprite& s = *gauge->Bridge().EngineSprite();
        // An undrawn gauge is judged by its visibility alone, as its rectangles have no expected
        // value.
        if (c.screen == Box{}) {
            EXPECT_EQ(s.m_visible, 0) << c.name;
            continue;
        }
        EXPECT_EQ(s.m_visible, 1) << c.name;
        EXPECT_EQ(partstest::SourceRect(s), c.source) << c.name;
        EXPECT_EQ(partstest::ScreenRect(s), c.screen) << c.name;
    }
}

TEST_F(GaugeTest, OnlyTheShownPieceIsHitAndSizesIgnoreTheCut) {
    auto gauge = MakeGauge(false);
    ASSERT_TRUE(gauge->SetCGName("bar"));
    gauge->SetFraction(50, 200);
    // The shown piece spans x 0 to 49, so the two probes fall on either side of the cut.
    EXPECT_TRUE(gauge->HitTest(49, 10, CDrawState(), true));
    EXPECT_FALSE(gauge->HitTest(51, 10, CDrawState(), true));
    EXPECT_EQ(gauge->GetWidth(), 200);
    // The area runs past the right edge, so only 200 - 150 = 50 pixels count. Its height of 0 is
    // taken literally because the area as a whole is not zero.
    gauge->SetSurfaceArea(150, 0, 100, 0);
    EXPECT_EQ(gauge->GetWidth(), 50);
    EXPECT_EQ(gauge->GetHeight(), 0);

    // A CG that cannot be loaded keeps the old one.
    gauge->ClearChanged();
    // The changed flag was cleared just before, so the check below shows that a failed load does
    // not set it.
    EXPECT_FALSE(gauge->SetCGName("missing"));
    EXPECT_EQ(gauge->GetCGName(), "bar");
    EXPECT_FALSE(gauge->IsChanged());
    // An empty name is a success, unlike a missing one, and drops the engine sprite.
    ASSERT_TRUE(gauge->SetCGName(""));
    EXPECT_FALSE(gauge->HasEngineSprite());
    CDrawState state;
    gauge->ApplyDrawState(state);  // nothing to cut
    EXPECT_TRUE(state.visible);
}

TEST_F(GaugeTest, RecordTextAndKeys) {
    auto gauge = MakeGauge(true);
    ASSERT_TRUE(gauge->SetCGName("column"));
    gauge->SetFraction(12.5f, 50.0f);
    gauge->SetReverse(true);
    gauge->SetSurfaceArea(0, 10, 20, 100);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(gauge->Save(out));
    auto back = MakeGauge(true);
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->Load(kPartsDataVersion, in, true));
    // Load must consume exactly what Save wrote, or whatever follows in a larger image would be
    // read out of step.
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(back->GetNumerator(), 12.5f);
    EXPECT_EQ(back->GetDenominator(), 50.0f);
    EXPECT_TRUE(back->IsReverse());
    EXPECT_EQ(back->GetSurfaceArea(), common::CRect(0, 10, 20, 100));
    EXPECT_TRUE(back->Bridge().IsTextureSuspended());

    // A CG that cannot be loaded fails the record and keeps the values.
    fileimage::CFileImageMaker missing;
    // Written by hand in record order: the name, the two floats of the fraction, the direction
    // byte and the area.
    missing.WriteString("missing");
    missing.WriteFloat(1.0f);
    missing.WriteFloat(2.0f);
    missing.WriteByte(0);
    WriteArea(missing, common::CRect(0, 0, 0, 0));
    fileimage::CFileImageAnalyser missingIn(missing.GetData());
    EXPECT_FALSE(back->Load(kPartsDataVersion, missingIn, false));
    EXPECT_EQ(back->GetNumerator(), 12.5f);
    // One byte short, so the cut falls in the area, the last field.
    std::vector<uint8_t> cut(out.GetData().begin(), out.GetData().end() - 1);
    fileimage::CFileImageAnalyser cutIn(cut);
    EXPECT_FALSE(back->Load(kPartsDataVersion, cutIn, false));

    std::string text;
    ASSERT_TRUE(gauge->WriteText("", text));
    EXPECT_EQ(text, common::Cp932("ＣＧ名 = \"column\"\r\n分母 = 50.000000\r\n分子 = 12.500000\r\n反転 = 1\r\n"
                                  "サーフェイスエリア = [0, 10, 20, 100]\r\n"));

    const partstest::CActivityText data(
        "half\n"
        "*\tＣＧ名 = \"bar\"\n"
        "*\t分母 = 10.0\n"
        "*\t分子 = 5.0\n"
        "*\t反転 = 2\n"
        "noFraction\n"
        "*\tＣＧ名 = \"bar\"\n");
    // One gauge takes both blocks, so the second load also shows that absent items are reset: the
    // direction goes from true, read from 2, back to false.
    auto h = MakeGauge(false);
    ASSERT_TRUE(h->LoadFromEX(kPartsDataVersion, data.Tree("half"), false));
    EXPECT_EQ(h->GetNumerator(), 5.0f);
    EXPECT_TRUE(h->IsReverse());
    // Without the fraction both read 0: no denominator, the whole CG.
    ASSERT_TRUE(h->LoadFromEX(kPartsDataVersion, data.Tree("noFraction"), false));
    EXPECT_EQ(h->GetDenominator(), 0.0f);
    EXPECT_FALSE(h->IsReverse());
    CDrawState state;
    h->ApplyDrawState(state);
    EXPECT_EQ(partstest::SourceRect(*h->Bridge().EngineSprite()), (Box{0, 0, 200, 20}));
}

}  // namespace
