// The scroll bar: its model's arithmetic as one table for both directions, the record and
// activity lines read back, the layout of its sub-parts, the amount links and the Scroll event.
// Dragging, track clicks and the buttons are driven end to end in okbrun (widgets/scrollbar_drag).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// ---- The model's arithmetic

struct SMathCase {
    const char* name;
    int32_t total, display;
    // Applied in order: a position (when rate is unset) or a rate.
    std::vector<std::pair<int32_t, float>> steps;
    // Expected results once the steps have run. The range is total minus display, held between 0
    // and INT32_MAX, and the position lies between 0 and that range.
    int32_t range, position;
    float rate;
    int32_t bar;
};

// Marks a step as a position instead of a rate. Zero could not serve, since 0.0 is a real rate.
constexpr float kNoRate = -100.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each row starts from a fresh model, sets the amounts, applies its steps and compares four
// results. With 100 and 1 the range is 99, so a rate of 0.5 gives 49.5, cut down to 49. A position
// set afterwards replaces the rate by 49 / 99. The bar takes the display's share of the 208-pixel
// track, 208 * 50 / 100 = 104, but no less than 16 while there is something to scroll, and 0 when
// there is not.
TEST(ScrollbarModel, ArithmeticTable) {
    const SMathCase cases[] = {
        {"defaults", 100, 1, {}, 99, 0, 0.0f, 16},
        {"rate half", 100, 1, {{0, 0.5f}}, 99, 49, 0.5f, 16},
        {"position after rate", 100, 1, {{0, 0.5f}, {49, kNoRate}}, 99, 49, 49.0f / 99.0f, 16},
        {"negative position", 100, 1, {{10, kNoRate}, {-5, kNoRate}}, 99, 0, 0.0f, 16},
        {"position past range", 100, 1, {{1000, kNoRate}}, 99, 99, 1.0f, 16},
        {"rate above one", 100, 1, {{0, 7.0f}}, 99, 99, 1.0f, 16},
        {"rate not a number", 100, 1, {{0, kNaN}}, 99, 99, 1.0f, 16},
        {"total below display", 10, 20, {{5, kNoRate}}, 0, 0, 1.0f, 0},
        // The rate is kept as given even with nothing to scroll.
        {"rate with nothing to scroll", 10, 20, {{0, 0.3f}}, 0, 0, 0.3f, 0},
        {"total equal display", 20, 20, {}, 0, 0, 1.0f, 0},
        {"big share", 100, 50, {{10, kNoRate}}, 50, 10, 10.0f / 50.0f, 104},
        {"huge total, negative display", INT32_MAX, -5, {{0, 1.0f}}, INT32_MAX, INT32_MAX, 1.0f, 16},
        {"negative total, more negative display", -10, -100, {}, 90, 0, 0.0f, 16},
        {"lowest display", 100, INT32_MIN, {{0, 0.5f}}, INT32_MAX, 1073741824, 0.5f, 16},
    };
    for (bool vertical : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (vertical ? " vertical" : " horizontal"));
            CGUIScrollbarModel m;
            m.SetTotalScrollAmount(c.total);
            // Setting an amount works the rate out again from the position, even when no step
            // follows: 20 and 20 leave a range of 0, which counts as rate 1. With -10 and -100 the
            // range passes through 0 after the first call and ends at 90, and the rate goes back
            // to 0.
            m.SetDisplayAmount(c.display);
            for (const auto& [position, rate] : c.steps) {
                // Comparing floats exactly works because the marker is copied and not computed.
                // NaN is unequal to everything, so that row takes the rate branch as intended.
                if (rate == kNoRate)
                    m.SetScrollPosition(position);
                else
                    m.SetScrollRate(rate);
            }
            EXPECT_EQ(m.GetRange(), c.range);
            EXPECT_EQ(m.GetScrollPosition(), c.position);
            EXPECT_FLOAT_EQ(m.GetScrollRate(), c.rate);
            EXPECT_EQ(m.GetDefaultBarLength(), c.bar);
        }
    }
}

// A changed amount keeps the position where the new range allows it and derives the rate from it.
// Display 50 shrinks the range to 50, so 80 is cut to 50 at rate 1. Total 1050 widens the range to
// 1000, so 50 stays and the rate becomes 50 / 1000 = 0.05. Keeping the rate instead would throw
// the view to the far end.
TEST(ScrollbarModel, AmountChangesPlaceThePositionAgain) {
    CGUIScrollbarModel m;
    m.SetScrollPosition(80);
    m.SetDisplayAmount(50);
    EXPECT_EQ(m.GetScrollPosition(), 50);
    EXPECT_FLOAT_EQ(m.GetScrollRate(), 1.0f);
    m.SetLayoutNeeded(false);
    // The click step moves nothing on screen, so it must leave the layout flag down, while the new
    // total below has to raise it.
    m.SetButtonClickStep(7);
    EXPECT_FALSE(m.IsLayoutNeeded());
    m.SetTotalScrollAmount(1050);
    EXPECT_EQ(m.GetScrollPosition(), 50);
    EXPECT_FLOAT_EQ(m.GetScrollRate(), 0.05f);
    EXPECT_TRUE(m.IsLayoutNeeded());
}

// The track is the length less both buttons: 256 - 24 - 24 = 208. The bar travels over what it
// leaves free, so rate 0.5 puts a 16-pixel bar at (208 - 16) / 2 = 96. A bar longer than the track
// has no room to travel and stays at 0.
TEST(ScrollbarModel, BarOffsetAndTrack) {
    CGUIScrollbarModel m;
    EXPECT_EQ(m.GetTrack(), 208);
    m.SetScrollRate(0.5f);
    EXPECT_EQ(m.GetBarOffset(16), 96);
    EXPECT_EQ(m.GetBarOffset(300), 0);
    m.SetSize(24, INT32_MIN);
    // The lowest length less the largest button lies far below what an int32_t holds. The track
    // has to stop at INT32_MIN instead of wrapping round to a positive length.
    m.SetPrevSize(INT32_MAX);
    EXPECT_EQ(m.GetTrack(), INT32_MIN);
    EXPECT_EQ(m.GetBarOffset(16), 0);
}

// A part's name is the base name, a full-width slash and the part's own name, unless an override
// replaces the whole of it. With an empty base name the result is empty, even where an override is
// set, so an override cannot switch a part to a CG on its own.
TEST(ScrollbarModel, DerivedNamesNeedTheBaseName) {
    CGUIScrollbarModel m;
    m.SetPrevButtonName(common::Cp932("上ボタン"));
    m.SetOverrideBarCGName("mybar");
    EXPECT_EQ(m.GetBarCGName(), "");
    EXPECT_EQ(m.GetPrevCGName(), "");
    m.SetCGName("sb");
    EXPECT_EQ(m.GetBarCGName(), "mybar");
    EXPECT_EQ(m.GetPrevCGName(), common::Cp932("sb／上ボタン"));
    EXPECT_EQ(m.GetBackgroundCGName(), common::Cp932("sb／背景"));
    // The CG and flat names use the same part names but have separate bases. The next button was
    // given no name here, so its flat name ends at the slash.
    m.SetFlatName("f");
    EXPECT_EQ(m.GetNextFlatName(), common::Cp932("f／"));
    EXPECT_EQ(m.GetBarFlatName(), common::Cp932("f／バー"));
}

// Values that differ from the constructor's, so a field lost on the way through a record or text
// shows up. The amounts come before the rate, because the rate is turned into a position at once:
// 0.25 * (500 - 100) = 100. The links 7 and 8 are the numbers CNames can translate.
CGUIScrollbarModel Sample() {
    CGUIScrollbarModel m;
    m.SetSize(30, 300);
    m.SetPrevSize(20);
    m.SetNextSize(0);
    m.SetTotalScrollAmount(500);
    m.SetDisplayAmount(100);
    m.SetScrollRate(0.25f);
    m.SetButtonClickStep(5);
    m.SetCGName("sb");
    m.SetOverrideBarCGName("bar");
    m.SetFlatName("fl");
    m.SetOverrideBackgroundFlatName("bg");
    m.SetTotalAmountLink(7);
    m.SetDisplayAmountLink(8);
    return m;
}

// With overrides false the two override names must be empty; the other fields are expected
// unchanged.
void ExpectSample(const CGUIScrollbarModel& m, bool overrides) {
    EXPECT_EQ(m.GetWidth(), 30);
    EXPECT_EQ(m.GetLength(), 300);
    EXPECT_EQ(m.GetPrevSize(), 20);
    EXPECT_EQ(m.GetNextSize(), 0);
    EXPECT_EQ(m.GetTotalScrollAmount(), 500);
    EXPECT_EQ(m.GetDisplayAmount(), 100);
    EXPECT_EQ(m.GetScrollPosition(), 100);
    EXPECT_FLOAT_EQ(m.GetScrollRate(), 0.25f);
    EXPECT_EQ(m.GetButtonClickStep(), 5);
    EXPECT_EQ(m.GetCGName(), "sb");
    EXPECT_EQ(m.GetOverrideBarCGName(), overrides ? "bar" : "");
    EXPECT_EQ(m.GetFlatName(), "fl");
    EXPECT_EQ(m.GetOverrideBackgroundFlatName(), overrides ? "bg" : "");
    EXPECT_EQ(m.GetTotalAmountLink(), 7);
    EXPECT_EQ(m.GetDisplayAmountLink(), 8);
}

// A record must read back whole, and a record cut short anywhere must be refused. Since every
// shorter length fails, the reader has no optional tail at this version.
TEST(ScrollbarModel, RecordRoundTripAndCutsAtEveryByte) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    const auto& bytes = out.GetData();
    {
        fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
        CGUIScrollbarModel m;
        ASSERT_TRUE(m.LoadImage(45, in));
        ExpectSample(m, true);
        // A loaded model still asks for layout, so the first Update places the sub-parts by the
        // loaded sizes.
        EXPECT_TRUE(m.IsLayoutNeeded());
    }
    // The loop stops before the full size, which is the one length that loads. A new model for
    // each cut keeps one failed load from affecting the next.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUIScrollbarModel m;
        EXPECT_FALSE(m.LoadImage(45, in)) << cut;
    }
}

TEST(ScrollbarModel, OldRecordsHaveNoOverrideNames) {
    CGUIScrollbarModel sample = Sample();
    // Emptied first, so that each override takes up a single NUL byte and four of them can be cut
    // out as four bytes.
    sample.SetOverrideBarCGName("");
    sample.SetOverrideBackgroundFlatName("");
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(sample.SaveImage(out));
    // Without the eight empty override names (one NUL each) the record is what version 36 wrote.
    std::vector<uint8_t> old(out.GetData().begin(), out.GetData().end());
    // Nine 4-byte numbers come first, 36 bytes, then "sb" with its NUL, so the CG overrides begin
    // at byte 39.
    const size_t cg = 9 * 4 + 3;  // "sb" and its NUL
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(cg), old.begin() + static_cast<std::ptrdiff_t>(cg + 4));
    // Counted in the already shortened record: "fl" has moved up to byte 39, and its overrides
    // begin at 42. Erasing in the other order would need different offsets.
    const size_t flat = cg + 3;  // "fl" and its NUL
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(flat), old.begin() + static_cast<std::ptrdiff_t>(flat + 4));
    fileimage::CFileImageAnalyser in(old.data(), old.size());
    CGUIScrollbarModel m;
    // A value set beforehand tells a field the reader leaves alone from one it clears. The links
    // are stored after the removed bytes, so their right values show that the reader did not skip
    // ahead for the absent names.
    m.SetOverrideBarCGName("kept");
    ASSERT_TRUE(m.LoadImage(36, in));
    EXPECT_EQ(m.GetOverrideBarCGName(), "kept");
    EXPECT_EQ(m.GetTotalAmountLink(), 7);
    EXPECT_EQ(m.GetDisplayAmountLink(), 8);
}

// Part names stand for numbers in activity text.
class CNames final : public IActivityContext {
public:
    // Both directions of the lookup agree for 7 and 8. Anything else gives an empty name or number
    // 0.
    std::string GetPartsName(int32_t n) const override { return n == 7 ? "seven" : n == 8 ? "eight" : ""; }
    int32_t GetPartsNumber(const std::string& name) const override {
        return name == "seven" ? 7 : name == "eight" ? 8 : 0;
    }
};

// The links are numbers in the model and part names in the text, so writing and reading both need
// the context. The first and last lines are compared literally, which fixes the wording and order
// there; reading the text back covers the fields in between.
TEST(ScrollbarModel, ActivityLinesReadBackWithLinksByName) {
    CNames names;
    // The "s" line becomes the tree node that GetTree finds below, and the "*\t" prefix puts the
    // written lines under it.
    std::string text = "s\r\n";
    ASSERT_TRUE(Sample().WriteText("*\t", text, &names));
    const std::string head = common::Cp932(
        "s\r\n*\t長さ = 300\r\n*\t幅 = 30\r\n*\t前サイズ = 20\r\n*\t次サイズ = 0\r\n*\t全体スクロール量 = 500\r\n"
        "*\t表示量 = 100\r\n*\tスクロール位置 = 100\r\n*\tスクロールレート = 0.250000\r\n"
        "*\tボタンクリック移動量 = 5\r\n*\tＣＧ名 = \"sb\"\r\n");
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail =
        common::Cp932("*\t全体スクロール量サイズ連動 = \"seven\"\r\n*\t表示量サイズ連動 = \"eight\"\r\n");
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIScrollbarModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("s")), &names));
    ExpectSample(read, true);

    // Nothing given: zeros, not the constructor's values.
    CGUIScrollbarModel empty;
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr), &names));
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetTotalScrollAmount(), 0);
    EXPECT_EQ(empty.GetButtonClickStep(), 0);
}

// ---- The view

class ScrollbarViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterWidgetViewKinds();
    }
    // The kinds are registered outside the fixture object, so they are taken out again before the
    // base class tears down, in the reverse order of SetUp.
    void TearDown() override {
        for (int32_t kind : {kViewKindButton, kViewKindVScrollbar, kViewKindHScrollbar})
            RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // The cast relies on the kind: both scroll bar kinds are served by the same view class. Asking
    // a part for a different kind than it has replaces its view, so an earlier pointer must not be
    // used after that.
    CGUIScrollbarView* Bar(int32_t number, int32_t kind = kViewKindVScrollbar) {
        return static_cast<CGUIScrollbarView*>(Part(number)->GetWidgetView(kind));
    }
    // Setters on the model take effect on the sub-parts, and Scroll is sent, in Update. Tests
    // therefore call this between a change and a check of what is shown or sent.
    static void Frame(CGUIScrollbarView* bar) {
        CDrawState state;
        bar->Update(16, &state, 0, 0);
    }
    static CGUIButtonModel& Button(CGUIComponent* part) {
        return static_cast<CGUIButtonView*>(part->GetViewPointer())->GetModel();
    }
};

// One set of numbers serves both directions: width and height swap, and positions are read along
// the bar. The next button sits at 256 - 24 = 232, and the bar at the track's start plus its
// offset, 24 + 96.
TEST_F(ScrollbarViewTest, LayoutOfBothDirections) {
    for (int32_t kind : {kViewKindVScrollbar, kViewKindHScrollbar}) {
        SCOPED_TRACE(kind);
        auto* bar = Bar(10 + kind, kind);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetType(), kind);
        const bool v = kind == kViewKindVScrollbar;
        EXPECT_EQ(bar->GetWidth(1), v ? 24 : 256);
        EXPECT_EQ(bar->GetHeight(1), v ? 256 : 24);
        bar->GetModel().SetScrollRate(0.5f);
        Frame(bar);
        EXPECT_FALSE(bar->GetModel().IsLayoutNeeded());
        EXPECT_EQ(bar->GetBarLength(), 16);
        const auto along = [v](CGUIComponent* c) { return v ? c->GetPositionY() : c->GetPositionX(); };
        EXPECT_EQ(along(bar->GetPrevButtonPart()), 0.0f);
        EXPECT_EQ(along(bar->GetNextButtonPart()), 232.0f);
        EXPECT_EQ(along(bar->GetBackgroundPart()), 24.0f);
        EXPECT_EQ(along(bar->GetBarPart()), 24.0f + 96.0f);
        EXPECT_TRUE(Button(bar->GetPrevButtonPart()).IsEnabled());
        EXPECT_EQ(Button(bar->GetPrevButtonPart()).GetWidth(), 24);
        EXPECT_EQ(Button(bar->GetPrevButtonPart()).GetLookProvider(kLookNormal) != nullptr, true);
        EXPECT_TRUE(bar->GetBarPart()->GetModel().show);
        EXPECT_TRUE(bar->GetBackgroundPart()->GetModel().clickAllowed);
        auto* track = bar->GetBackgroundPart()->GetPartsViewIfAny();
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetConstructionSprite(1)->GetWidth(), v ? 24 : 208);
        EXPECT_EQ(track->GetConstructionSprite(1)->GetHeight(), v ? 208 : 24);

        // Nothing to scroll: no bar, both buttons disabled.
        bar->GetModel().SetTotalScrollAmount(1);
        Frame(bar);
        EXPECT_EQ(bar->GetBarLength(), 0);
        EXPECT_FALSE(bar->GetBarPart()->GetModel().show);
        EXPECT_FALSE(Button(bar->GetPrevButtonPart()).IsEnabled());
        EXPECT_FALSE(Button(bar->GetNextButtonPart()).IsEnabled());

        // A hidden previous button starts the track at the origin.
        bar->GetModel().SetPrevSize(0);
        Frame(bar);
        EXPECT_FALSE(bar->GetPrevButtonPart()->GetModel().show);
        EXPECT_EQ(along(bar->GetBackgroundPart()), 0.0f);
    }
}

// The bar's derived name stays empty here, so the view must go on drawing the part itself and not
// look for a CG. The drawn steps are still there, and the sprite has the bar's length of 16.
TEST_F(ScrollbarViewTest, OverrideNameWithoutBaseNameKeepsTheDrawnLook) {
    auto* bar = Bar(10);
    bar->GetModel().SetOverrideBarCGName("nothing");
    bar->GetModel().SetOverridePrevCGName("nothing");
    Frame(bar);
    EXPECT_EQ(Button(bar->GetPrevButtonPart()).GetCGName(), "");
    auto* view = bar->GetBarPart()->GetPartsViewIfAny();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->GetConstructionProcessCount(1), 1);
    EXPECT_EQ(view->GetConstructionSprite(3)->GetHeight(), 16);
}

// The view's getters follow a link at once, while the model keeps its own amount until Update
// copies the linked one in. Part 99 has not been made, so the display amount falls back to the
// bar's own 1.
TEST_F(ScrollbarViewTest, AmountLinksReadTheLinkedLengthFromTheNextFrame) {
    auto* linked = Bar(20);
    linked->GetModel().SetSize(24, 400);
    auto* bar = Bar(10);
    bar->GetModel().SetTotalAmountLink(20);
    bar->GetModel().SetDisplayAmountLink(99);
    EXPECT_EQ(bar->GetTotalScrollAmount(), 400);
    EXPECT_EQ(bar->GetDisplayAmount(), 1);
    EXPECT_EQ(bar->GetModel().GetTotalScrollAmount(), 100);
    Frame(bar);
    EXPECT_EQ(bar->GetModel().GetTotalScrollAmount(), 400);
    EXPECT_EQ(bar->GetModel().GetRange(), 399);
    // The copy happens after the layout step of the same Update, so the flag is still up and the
    // bar's new length appears one frame later.
    EXPECT_TRUE(bar->GetModel().IsLayoutNeeded());
    // A horizontal bar reads the width.
    auto* lying = Bar(30, kViewKindHScrollbar);
    lying->GetModel().SetTotalAmountLink(20);
    EXPECT_EQ(lying->GetTotalScrollAmount(), 24);
}

// Moves are gathered and announced in Update: 3 and then 5 within one frame make one event, and a
// frame without a move makes none.
TEST_F(ScrollbarViewTest, ScrollIsSentOncePerFrameThatMovedAndNotForARestoredPosition) {
    auto* bar = Bar(10);
    guitest::CRecorder recorder;
    bar->GetSubject().AddObserver(&recorder);
    Frame(bar);
    EXPECT_EQ(recorder.Count(kEventScroll), 0);
    bar->GetModel().SetScrollPosition(3);
    bar->GetModel().SetScrollPosition(5);
    Frame(bar);
    Frame(bar);
    EXPECT_EQ(recorder.Count(kEventScroll), 1);

    fileimage::CFileImageMaker out;
    // This bar is not updated again, so its own pending move is not sent, and the count below
    // speaks for the restored bar alone.
    bar->GetModel().SetScrollPosition(40);
    ASSERT_TRUE(bar->SaveImage(out));
    auto* restored = Bar(11);
    restored->GetSubject().AddObserver(&recorder);
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(restored->LoadImage(45, in));
    Frame(restored);
    EXPECT_EQ(recorder.Count(kEventScroll), 1);
    EXPECT_EQ(restored->GetModel().GetScrollPosition(), 40);
    // The recorder is local while the views belong to the fixture, so it has to be detached before
    // it goes out of scope.
    bar->GetSubject().RemoveObserver(&recorder);
    restored->GetSubject().RemoveObserver(&recorder);
}

TEST_F(ScrollbarViewTest, ButtonsStepAndABarFillingItsTrackIgnoresDrags) {
    auto* bar = Bar(10);
    bar->GetModel().SetButtonClickStep(5);
    Frame(bar);
    // Key 1 is the left mouse button and steps; key 2, the right one, is ignored. Two presses on
    // next and one on previous give 5 + 5 - 5 = 5.
    const SKeyPressEventArgs press(1);
    bar->NotifyEvent(bar->GetNextButtonPart(), &press);
    bar->NotifyEvent(bar->GetNextButtonPart(), &press);
    EXPECT_EQ(bar->GetModel().GetScrollPosition(), 10);
    bar->NotifyEvent(bar->GetPrevButtonPart(), &press);
    EXPECT_EQ(bar->GetModel().GetScrollPosition(), 5);
    const SKeyPressEventArgs right(2);
    bar->NotifyEvent(bar->GetPrevButtonPart(), &right);
    EXPECT_EQ(bar->GetModel().GetScrollPosition(), 5);

    // A 16-pixel track holds the 16-pixel bar exactly: a drag there would divide by 0.
    bar->GetModel().SetSize(24, 64);
    // A range of 1 keeps the bar shown. Its share of the track is 16 * 99 / 100, below the
    // minimum, so it becomes 16 and leaves no free travel.
    bar->GetModel().SetDisplayAmount(99);
    bar->GetModel().SetScrollPosition(0);
    Frame(bar);
    ASSERT_EQ(bar->GetBarLength(), 16);
    // The press is played through from the bar and from the track. The trigger freezes the bar's
    // state and the release has to undo it, even though nothing moved. The rate is compared
    // exactly, so a NaN would fail as well.
    for (CGUIComponent* from : {bar->GetBarPart(), bar->GetBackgroundPart()}) {
        const SKeyTriggerEventArgs trigger(1);
        const SKeyDownEventArgs down(1);
        const SKeyUpEventArgs up(1);
        bar->NotifyEvent(from, &trigger);
        EXPECT_TRUE(bar->GetBarPart()->GetModel().stateFreeze);
        bar->NotifyEvent(from, &down);
        bar->NotifyEvent(from, &up);
        EXPECT_FALSE(bar->GetBarPart()->GetModel().stateFreeze);
        EXPECT_EQ(bar->GetModel().GetScrollPosition(), 0);
        EXPECT_EQ(bar->GetModel().GetScrollRate(), 0.0f);
    }
}

// The same part number asked for as the other kind gets a new view with position 0; the 30 is not
// carried over. The part's getters answer for the direction its view has, and give 0 for the
// other.
TEST_F(ScrollbarViewTest, AFunctionOfTheOtherDirectionMakesAFreshBar) {
    auto* bar = Bar(10);
    bar->GetModel().SetScrollPosition(30);
    auto* lying = Bar(10, kViewKindHScrollbar);
    EXPECT_FALSE(lying->IsVertical());
    EXPECT_EQ(lying->GetModel().GetScrollPosition(), 0);
    EXPECT_EQ(Part(10)->GetHorizontalScrollPosition(), 0);
    lying->GetModel().SetScrollPosition(12);
    EXPECT_EQ(Part(10)->GetHorizontalScrollPosition(), 12);
    EXPECT_EQ(Part(10)->GetVerticalScrollPosition(), 0);
}

}  // namespace
