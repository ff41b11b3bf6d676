// The form: its size rules, folding, the client area and scroll bars its content asks for, the
// close sequence, its edges, and its record and activity lines.
#include "partsengine/widgets/form.h"

#include <climits>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/panel.h"
#include "partsengine/widgets/scrollbarview.h"
#include "tests/partsengine/containerfixture.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;

// Tallies events by type. A notification without args carries no type, so it is skipped rather
// than counted.
class CEventCounter final : public IEventObserver {
public:
    void Notify(IEventSender*, const IEventArgs* args) override {
        // The event type is the index itself, so each type sent must be below kEventTypeCount or
        // the write leaves the array.
        if (args) ++counts[static_cast<size_t>(args->GetType())];
    }
    int32_t counts[kEventTypeCount] = {};
};

class FormTest : public guitest::WidgetFixture {
protected:
    CGUIFormView* Form(int32_t number) {
        // The cast is unchecked; it holds because the view is asked for by the form kind.
        return static_cast<CGUIFormView*>(Part(number)->GetWidgetView(kViewKindForm));
    }
    // Runs one update of the form. Sub part visibility, client size and the close sequence are
    // settled here, so a test changes state first, calls this, then checks.
    void Frame(int32_t number) {
        CDrawState state;
        Form(number)->Update(16, &state, 0, 0);
    }
    bool Shown(int32_t number, CGUIFormView::ESubPart index) {
        return Form(number)->GetSubPart(index)->GetModel().show;
    }
    // A layout box child of the form that measures (w, h): its one child is a sized view.
    void Content(int32_t form, int32_t w, int32_t h) {
        // The children are built on the first call only. Later calls for the same form find them
        // and just resize the sized view, which lets a table of cases reuse one form.
        if (Part(form)->GetModel().children.empty()) {
            ASSERT_TRUE(Part(form)->GetRelation().AddChild(50));
            // Not only a check: no other line here gives part 50 its layout box view.
            ASSERT_NE(Part(50)->GetWidgetView(kViewKindLayoutBox), nullptr);
            ASSERT_TRUE(Part(50)->GetRelation().AddChild(51));
            // Kind 15 must be registered before part 51 is asked for a view of that kind below.
            RegisterViewKind(15, containertest::MakeSized);
        }
        auto* sized = static_cast<containertest::CSizedView*>(Part(51)->GetWidgetView(15));
        ASSERT_NE(sized, nullptr);
        sized->width = w;
        sized->height = h;
        // The box measures again after the frame's sprites.
        DeferredPartsList parts;
        // Done here so the box already has the new content size when the caller runs the form's
        // update.
        Part(50)->GetViewPointer()->UpdateSprites(parts, true);
    }
};

TEST(FormModelTest, SizeRules) {
    struct SCase {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*act)(CGUIFormModel&);
        int32_t min[2], max[2], size[2];
    };
    // A new model is 200x200 with limits 50x24 and 2000x2000, as the untouched values show. Limits
    // are themselves clamped, and the size then follows them: a maximum of 5000x10 becomes
    // 2000x24, so the height drops from 200 to 24 while the width stays 200.
    const SCase cases[] = {
        {"minimum 10x10", [](CGUIFormModel& m) { m.SetMinSize(10, 10); }, {50, 24}, {2000, 2000}, {200, 200}},
        {"maximum 5000x5000", [](CGUIFormModel& m) { m.SetMaxSize(5000, 5000); }, {50, 24}, {2000, 2000}, {200, 200}},
        {"maximum 5000x10", [](CGUIFormModel& m) { m.SetMaxSize(5000, 10); }, {50, 24}, {2000, 24}, {200, 24}},
        {"size 10x3000", [](CGUIFormModel& m) { m.SetSize(10, 3000); }, {50, 24}, {2000, 2000}, {50, 2000}},
        {"minimum past the size grows it",
         [](CGUIFormModel& m) { m.SetMinSize(300, 250); },
         {300, 250},
         {2000, 2000},
         {300, 250}},
        {"minimum capped by the maximum",
         [](CGUIFormModel& m) {
             // The order matters. The maximum of 100 first pulls the size down from 200, and the
             // later minimum of 500 is then cut to 100 instead of pushing the maximum up.
             m.SetMaxSize(100, 100);
             m.SetMinSize(500, 500);
         },
         {100, 100},
         {100, 100},
         {100, 100}},
    };
    for (const SCase& c : cases) {
        CGUIFormModel m;
        c.act(m);
        EXPECT_EQ(m.GetMinWidth(), c.min[0]) << c.name;
        EXPECT_EQ(m.GetMinHeight(), c.min[1]) << c.name;
        EXPECT_EQ(m.GetMaxWidth(), c.max[0]) << c.name;
        EXPECT_EQ(m.GetMaxHeight(), c.max[1]) << c.name;
        EXPECT_EQ(m.GetWidth(), c.size[0]) << c.name;
        EXPECT_EQ(m.GetHeight(), c.size[1]) << c.name;
    }
}

TEST(FormModelTest, FoldingKeepsTheHeightToComeBackTo) {
    CGUIFormModel m;
    m.SetSize(200, 300);
    // Cleared so that the next check can only pass if folding itself asks for a new layout.
    m.SetLayoutNeeded(false);
    m.SetFolded(true);
    EXPECT_TRUE(m.IsLayoutNeeded());
    // Folded, the form shows only 24 pixels of height, and the 300 it had is kept in the folded
    // height.
    EXPECT_EQ(m.GetShownHeight(), 24);
    EXPECT_EQ(m.GetFoldedHeight(), 300);
    // Folding a form that is already folded must do nothing. Were the height stored again here,
    // the 400 just set would replace the remembered 300, and the layout flag would be raised
    // again.
    m.SetSize(200, 400);
    m.SetLayoutNeeded(false);
    m.SetFolded(true);
    EXPECT_FALSE(m.IsLayoutNeeded());
    m.SetFolded(false);
    // Unfolding returns to the height stored by the first fold, 300, not to the 400 set while
    // folded.
    EXPECT_EQ(m.GetHeight(), 300);
    EXPECT_EQ(m.GetShownHeight(), 300);
}

TEST_F(FormTest, ClientAreaAndScrollBarsFollowTheContent) {
    struct SCase {
        int32_t w, h, cw, ch;
        bool vbar, hbar;
        int32_t clientW, clientH;
    };
    // Without bars the client area is the size less 8 across and 24 down: 200x200 gives 192x176. A
    // vertical bar takes 16 more from the width, a horizontal one 16 from the height. Content of
    // exactly 192x176 still fits and asks for no bar. In the last two cases the 16 pixels are
    // deducted although no bar shows: 59 - 8 - 16 = 35 and 59 - 24 - 16 = 19.
    const SCase cases[] = {
        // The horizontal bar takes 16 pixels and the content still fits upright.
        {200, 200, 300, 100, false, true, 192, 160},
        {200, 200, 100, 300, true, false, 176, 176},
        {200, 200, 300, 300, true, true, 176, 160},
        {200, 200, 192, 176, false, false, 192, 176},
        // Below 60 pixels no bar shows, even though the content does not fit.
        {59, 200, 300, 300, false, false, 35, 160},
        {200, 59, 300, 300, false, false, 176, 19},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " content " << c.cw << "x" << c.ch);
        // Content and size are both set before the update, since that one update has to work out
        // bars and client area from the two together. The same form runs through the cases, so
        // bars shown by one case must also go away again in the next.
        Content(1, c.cw, c.ch);
        Form(1)->SetSize(c.w, c.h);
        Frame(1);
        EXPECT_EQ(Shown(1, CGUIFormView::kVScroll), c.vbar);
        EXPECT_EQ(Shown(1, CGUIFormView::kHScroll), c.hbar);
        EXPECT_EQ(Form(1)->GetClientWidth(), c.clientW);
        EXPECT_EQ(Form(1)->GetClientHeight(), c.clientH);
        // The content is scrolled inside the client area.
        EXPECT_FLOAT_EQ(Part(50)->GetPositionX(), 0.0f);
    }
    // Checked after the loop, so it concerns the last case: the scroll amount is the full content
    // height of 300, even though the bar is hidden there.
    EXPECT_EQ(Form(1)->GetVerticalBar()->GetTotalScrollAmount(), 300);
}

TEST_F(FormTest, ClosingComesOncePerClickAndTheFormHidesOnTheNextUpdate) {
    CEventCounter counter;
    Form(1)->GetSubject().AddObserver(&counter);
    const SMouseClickEventArgs click(5, 5, 1);
    // The form receives the click with the close button as sender, which is how it tells this
    // click from one on another sub part.
    Form(1)->NotifyEvent(Form(1)->GetSubPart(CGUIFormView::kCloseButton), &click);
    // The first update after the click only announces the closing. The form stays shown until the
    // next one, which gives observers a chance to cancel.
    Frame(1);
    EXPECT_EQ(counter.counts[kEventClosing], 1);
    EXPECT_TRUE(Part(1)->GetModel().show);
    Frame(1);
    EXPECT_EQ(counter.counts[kEventClosing], 1);
    EXPECT_FALSE(Part(1)->GetModel().show);
    // A further update on the hidden form must not announce again, so the count stays at 1.
    Frame(1);
    EXPECT_EQ(counter.counts[kEventClosing], 1);
    // A close cancelled between the two updates keeps the form shown.
    Part(1)->GetModel().show = true;
    // Step 1 starts the sequence without a click. The update announces the closing a second time,
    // and setting the step back to 0 before the next update stops the hiding.
    Form(1)->GetModel().SetCloseStep(1);
    Frame(1);
    Form(1)->GetModel().SetCloseStep(0);
    Frame(1);
    EXPECT_EQ(counter.counts[kEventClosing], 2);
    EXPECT_TRUE(Part(1)->GetModel().show);
    // The counter lives on this test's stack while the form belongs to the fixture, so it has to
    // be detached before it is destroyed.
    Form(1)->GetSubject().RemoveObserver(&counter);
}

TEST_F(FormTest, DoubleClickOnTheTitleBarFoldsAndAFoldedFormShowsNoTopOrBottomEdge) {
    CGUIFormView* form = Form(1);
    // Edges show only on a resizable form, as the end of this test checks, so this has to be set
    // before they can be expected.
    form->GetModel().SetResizable(true);
    form->SetSize(200, 300);
    Frame(1);
    for (auto edge :
         {CGUIFormView::kLeftEdge, CGUIFormView::kRightEdge, CGUIFormView::kTopEdge, CGUIFormView::kBottomEdge})
        EXPECT_TRUE(Shown(1, edge)) << edge;
    const SMouseDoubleClickEventArgs twice(5, 5);
    form->NotifyEvent(form->GetSubPart(CGUIFormView::kTitleBar), &twice);
    Frame(1);
    EXPECT_EQ(form->GetHeight(1), 24);
    EXPECT_TRUE(Shown(1, CGUIFormView::kLeftEdge));
    EXPECT_FALSE(Shown(1, CGUIFormView::kTopEdge));
    EXPECT_FALSE(Shown(1, CGUIFormView::kBottomEdge));
    // A double click elsewhere does not fold.
    form->NotifyEvent(form->GetSubPart(CGUIFormView::kClient), &twice);
    // Still folded after the double click on the client area. Had that one toggled too, the form
    // would be unfolded by now.
    EXPECT_TRUE(form->GetModel().IsFolded());
    // The same event on the title bar toggles back, and the height returns from 24 to 300.
    form->NotifyEvent(form->GetSubPart(CGUIFormView::kTitleBar), &twice);
    Frame(1);
    EXPECT_EQ(form->GetHeight(1), 300);
    // Not resizable: no edge.
    form->GetModel().SetResizable(false);
    Frame(1);
    EXPECT_FALSE(Shown(1, CGUIFormView::kLeftEdge));
}

TEST_F(FormTest, SubPartsMoveWithTheOriginOffset) {
    CGUIFormView* form = Form(1);
    form->SetSize(200, 100);
    Part(1)->GetModel().originMode = 5;
    Frame(1);
    const auto at = [&](CGUIFormView::ESubPart index) {
        CGUIComponent* part = form->GetSubPart(index);
        return std::pair{part->GetPositionX(), part->GetPositionY()};
    };
    // Origin mode 5 puts the origin at the centre, so a 200x100 form starts at (-100, -50). The
    // client lies 4 right and 20 down from there and is 76 high, so it ends at -30 + 76 = 46,
    // where the bottom edge begins.
    EXPECT_EQ(at(CGUIFormView::kBackground), std::pair(-100.0f, -50.0f));
    EXPECT_EQ(at(CGUIFormView::kTitleBar), std::pair(-100.0f, -50.0f));
    EXPECT_EQ(at(CGUIFormView::kCloseButton), std::pair(100.0f, -50.0f));
    EXPECT_EQ(at(CGUIFormView::kClient), std::pair(-96.0f, -30.0f));
    EXPECT_EQ(at(CGUIFormView::kBottomEdge), std::pair(-104.0f, 46.0f));
    // The title's text area does not depend on the origin mode.
    EXPECT_EQ(form->GetSubPart(CGUIFormView::kTitleText)->GetPartsViewIfAny()->GetTextSurfaceArea(1).size.width, 156);
}

// Gives the values ExpectSame compares. The sizes lie inside the limits, so no setter alters them,
// and the limits are set before the size. Folding comes after the size so that 300 is the height
// remembered. The quotes and backslashes in icon and title test escaping in the text form.
CGUIFormModel Full() {
    CGUIFormModel m;
    m.SetCloseStep(2);
    m.SetMaxSize(1500, 1200);
    m.SetMinSize(60, 40);
    m.SetSize(320, 300);
    m.SetResizable(true);
    m.SetTitleBarIncrease(6);
    m.SetIcon("ic\"on\\");
    m.SetTitle(Cp932("題名 \"x\" \\ y"));
    m.SetCaptionColour(1, 2, 3);
    m.SetClientColour(4, 5, 6);
    m.SetFolded(true);
    m.SetCloseButtonEnabled(false);
    return m;
}

void ExpectSame(const CGUIFormModel& a, const CGUIFormModel& b) {
    // Grouped in arrays so that one failure prints the whole set of numbers for both models.
    EXPECT_EQ((std::array{a.GetCloseStep(), a.GetWidth(), a.GetHeight(), a.GetMinWidth(), a.GetMinHeight(),
                          a.GetMaxWidth(), a.GetMaxHeight(), a.GetTitleBarIncrease(), a.GetFoldedHeight()}),
              (std::array{b.GetCloseStep(), b.GetWidth(), b.GetHeight(), b.GetMinWidth(), b.GetMinHeight(),
                          b.GetMaxWidth(), b.GetMaxHeight(), b.GetTitleBarIncrease(), b.GetFoldedHeight()}));
    EXPECT_EQ(a.GetIcon(), b.GetIcon());
    EXPECT_EQ(a.GetTitle(), b.GetTitle());
    EXPECT_EQ(a.GetCaptionColour(), b.GetCaptionColour());
    EXPECT_EQ(a.GetClientColour(), b.GetClientColour());
    EXPECT_EQ((std::array{a.IsResizable(), a.IsFolded(), a.IsCloseButtonEnabled()}),
              (std::array{b.IsResizable(), b.IsFolded(), b.IsCloseButtonEnabled()}));
}

TEST(FormModelTest, RecordRoundTripsAndCutRecordsFailKeepingWhatWasRead) {
    const CGUIFormModel full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    CGUIFormModel loaded;
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(in));
    ExpectSame(loaded, full);
    // Tries each proper prefix of the record, from no bytes up to one short of the end; none may
    // load.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUIFormModel part;
        fileimage::CFileImageAnalyser cutIn(cut);
        EXPECT_FALSE(part.LoadImage(cutIn)) << n;
        // The width is complete after 8 bytes and the resizable flag after 29. A new model is 200
        // wide, so 320 can only have come from the cut record.
        if (n >= 8) {
            EXPECT_EQ(part.GetWidth(), 320) << n;
        }
        if (n >= 29) {
            EXPECT_TRUE(part.IsResizable()) << n;
        }
    }
}

TEST(FormModelTest, ActivityLinesReadBackWithQuotesInIconAndTitle) {
    const CGUIFormModel full = Full();
    // The text starts with a node named c, which the model's lines hang under; the reader below is
    // given that same node.
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    EXPECT_NE(text.find(Cp932("*\t最小サイズ = [60, 40]\r\n")), std::string::npos);
    EXPECT_NE(text.find(Cp932("*\t閉じるボタン有効 = 0\r\n")), std::string::npos);
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIFormModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("c"))));
    ExpectSame(read, full);
    // Missing keys: the reader's defaults; colours keep what they had.
    CGUIFormModel empty;
    empty.SetCaptionColour(9, 9, 9);
    // A reader over no tree finds no key, and reading still succeeds.
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr)));
    // A missing size reads as 0 and is not raised to the minimum of 50, so reading does not apply
    // the rules that SetSize does.
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetMinWidth(), 50);
    EXPECT_EQ(empty.GetMaxHeight(), 2000);
    EXPECT_EQ(empty.GetFoldedHeight(), 0);
    EXPECT_TRUE(empty.IsCloseButtonEnabled());
    EXPECT_EQ(empty.GetCaptionColour(), (std::array<int32_t, 3>{9, 9, 9}));
}

}  // namespace
