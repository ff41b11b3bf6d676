// The panel: when its picture is drawn again, the fade bands it records (clamped to the panel),
// where the body sits, and its record and activity lines.
#include "partsengine/widgets/panel.h"

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/widgets/containerkinds.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/usercomponent.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

// Drives a panel through the GUI fixture: a test changes the panel's model, runs Frame to update
// it, then reads back the layout count, the body's position or the construction steps recorded in
// the body. Changes to the model show in the body only after a Frame.
class PanelTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterContainerViewKinds();
    }
    // Undoes SetUp in reverse: the two container kinds are set back to null while the base fixture
    // is still up.
    void TearDown() override {
        for (int32_t kind : {kViewKindLayoutBox, kViewKindPanel}) RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // The cast is unchecked; it relies on the view having been asked for by the panel kind.
    CGUIPanelView* Panel(int32_t number) {
        return static_cast<CGUIPanelView*>(Part(number)->GetWidgetView(kViewKindPanel));
    }
    // Null while the body has no parts view, which Steps reports as no steps.
    CGUIPartsView* Body(int32_t number) { return Panel(number)->GetBody()->GetPartsViewIfAny(); }
    // The body's recorded steps as "command x y w h a1 a2".
    std::vector<std::string> Steps(int32_t number) {
        std::vector<std::string> steps;
        CGUIPartsView* body = Body(number);
        if (!body) return steps;
        for (int32_t i = 0; i < body->GetConstructionProcessCount(1); ++i) {
            CConstructionProcess p;
            body->GetConstructionProcess(i, p, 1);
            steps.push_back(std::to_string(p.command) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                            std::to_string(p.w) + " " + std::to_string(p.h) + " " + std::to_string(p.colour1.a) + " " +
                            std::to_string(p.colour2.a));
        }
        return steps;
    }
    // One update of the panel; dw and dh are the size change handed to it, and with both zero only
    // the model's own changes can cause a new layout.
    void Frame(int32_t number, int32_t dw = 0, int32_t dh = 0) {
        CDrawState state;
        Panel(number)->Update(16, &state, dw, dh);
    }
};

TEST_F(PanelTest, NoAreaDrawsNothingUntilASizeChangeGrowsIt) {
    Panel(1)->GetModel().SetSize(0, 0);
    Frame(1);
    EXPECT_EQ(Panel(1)->GetLayoutCount(), 0);
    EXPECT_TRUE(Steps(1).empty());
    // The change is added to the model's own size: 0 x 0 grows by 30 x 20, so the panel now has an
    // area and is laid out for the first time.
    Frame(1, 30, 20);
    EXPECT_EQ(Panel(1)->GetModel().GetWidth(), 30);
    EXPECT_EQ(Panel(1)->GetLayoutCount(), 1);
    // Without fade bands a drawn panel records two steps; each band that is not zero adds one
    // after them.
    EXPECT_EQ(Steps(1).size(), 2u);
    int32_t w = 0, h = 0;
    Panel(1)->GetSize(&w, &h, 3);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
}

TEST_F(PanelTest, BandsAreClampedToThePanelAndTheSameColourDoesNotRedraw) {
    CGUIPanelModel& m = Panel(1)->GetModel();
    m.SetSize(100, 40);
    m.SetColor(10, 20, 30, 200);
    m.SetGradationTop(50);
    m.SetGradationBottom(5);
    m.SetGradationLeft(0);
    m.SetGradationRight(300);
    Frame(1);
    const std::vector<std::string> steps = Steps(1);
    // Two base steps plus the top, bottom and right bands; the left band is 0 and records nothing.
    ASSERT_EQ(steps.size(), 5u);
    // Top 50 is cut to the height of 40 and fades from alpha 0 to 200; bottom 5 starts at y = 40 -
    // 5 = 35 and fades the other way; right 300 is cut to the width of 100, so it starts at x = 0.
    EXPECT_EQ(steps[2], "25 0 0 100 40 0 200");
    EXPECT_EQ(steps[3], "25 0 35 100 5 200 0");
    EXPECT_EQ(steps[4], "26 0 0 100 40 200 0");
    EXPECT_EQ(Panel(1)->GetLayoutCount(), 1);
    // Setting equal values must not mark the model as changed, while one step of alpha, 200 to
    // 199, is enough for a second layout.
    m.SetColor(10, 20, 30, 200);
    m.SetSize(100, 40);
    Frame(1);
    EXPECT_EQ(Panel(1)->GetLayoutCount(), 1);
    m.SetColor(10, 20, 30, 199);
    Frame(1);
    EXPECT_EQ(Panel(1)->GetLayoutCount(), 2);
}

TEST_F(PanelTest, BodySitsAtTheOriginOffsetAndTakesTheClickSettings) {
    CGUIPanelModel& m = Panel(1)->GetModel();
    m.SetSize(100, 40);
    CGUIModel& own = Part(1)->GetModel();
    own.originMode = 9;
    own.soundNames[3] = "click";
    own.clickAllowed = true;
    Frame(1);
    CGUIComponent* body = Panel(1)->GetBody();
    // Origin mode 9 moves the body back by the whole 100 x 40, mode 5 by half of it.
    EXPECT_EQ(body->GetPositionX(), -100.0f);
    EXPECT_EQ(body->GetPositionY(), -40.0f);
    EXPECT_EQ(body->GetModel().soundNames[3], "click");
    EXPECT_TRUE(body->GetModel().clickAllowed);
    // The body takes over the click sound and permission but does not report clicks itself.
    EXPECT_FALSE(Body(1)->IsClickReported());
    own.originMode = 5;
    Frame(1);
    EXPECT_EQ(body->GetPositionX(), -50.0f);
    EXPECT_EQ(body->GetPositionY(), -20.0f);
}

// Ten distinct values, so two swapped fields would show, with a negative height, a red-to-alpha
// set reaching 300 and -5, to prove that nothing is clamped on the way.
CGUIPanelModel Full() {
    CGUIPanelModel m;
    m.SetSize(30, -4);
    m.SetColor(1, 2, 300, -5);
    m.SetGradationTop(6);
    m.SetGradationBottom(7);
    m.SetGradationLeft(8);
    m.SetGradationRight(9);
    return m;
}

void ExpectSame(const CGUIPanelModel& a, const CGUIPanelModel& b) {
    EXPECT_EQ((std::array{a.GetWidth(), a.GetHeight(), a.GetRed(), a.GetGreen(), a.GetBlue(), a.GetAlpha()}),
              (std::array{b.GetWidth(), b.GetHeight(), b.GetRed(), b.GetGreen(), b.GetBlue(), b.GetAlpha()}));
    EXPECT_EQ((std::array{a.GetGradationTop(), a.GetGradationBottom(), a.GetGradationLeft(), a.GetGradationRight()}),
              (std::array{b.GetGradationTop(), b.GetGradationBottom(), b.GetGradationLeft(), b.GetGradationRight()}));
}

TEST(PanelModelTest, RecordRoundTripsAndCutRecordsFailKeepingWhatWasRead) {
    const CGUIPanelModel full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    // Ten values of four bytes each.
    ASSERT_EQ(bytes.size(), 40u);
    CGUIPanelModel loaded;
    // Cleared first, so the flag checked below can only come from LoadImage.
    loaded.SetChanged(false);
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(in));
    EXPECT_TRUE(loaded.IsChanged());
    ExpectSame(loaded, full);
    // Each length from 0 to 39 must fail, yet keep the values read before the cut: width is
    // complete from 4 bytes on, and alpha, the sixth value, from 6 * 4 = 24.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUIPanelModel part;
        fileimage::CFileImageAnalyser cutIn(cut);
        EXPECT_FALSE(part.LoadImage(cutIn)) << n;
        if (n >= 4) {
            EXPECT_EQ(part.GetWidth(), 30) << n;
        }
        if (n >= 24) {
            EXPECT_EQ(part.GetAlpha(), -5) << n;
        }
    }
}

TEST(PanelModelTest, ActivityLinesReadBackAndMissingArraysReadAsZero) {
    const CGUIPanelModel full = Full();
    // The line "c" names the tree; the prefix given to WriteText puts the panel's lines one level
    // below it, where GetTree finds them.
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    EXPECT_EQ(text, Cp932("c\r\n*\tサイズ = [30, -4]\r\n*\t色 = [1, 2, 300, -5]\r\n"
                          "*\tアルファグラデーション = [6, 7, 8, 9]\r\n"));
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIPanelModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("c"))));
    ExpectSame(read, full);
    CGUIPanelModel empty;
    // A null tree is not a failure: ReadEX succeeds and the values come out as zero.
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr)));
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetAlpha(), 0);
    EXPECT_EQ(empty.GetRed(), 0);
}

}  // namespace
