// The button view: the pictures it builds for a fresh button (drawn look, centred caption), the
// pressed caption's shift, a disabled button's pictures and clicks, the size it reports for CG and
// flat names, the text origin's nine positions, and a size past the texture limit.
#include "partsengine/widgets/buttonview.h"

#include <string>

#include <gtest/gtest.h>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "platform/console.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// The archive holds a picture for the "look" set's at-rest state and for no other state of it. One
// button can therefore show both kinds of look, the CG one at state 1 and the drawn one at states
// 2 and 3.
class ButtonViewTest : public guitest::GUIFixture {
protected:
    // The CGs are added before the CG manager starts, and the view kinds are registered before a
    // test asks a part for a button view.
    void SetUp() override {
        GUIFixture::SetUp();
        AddCG("face", partstest::Picture(60, 20));
        AddCG(common::Cp932("look／通常"), partstest::Picture(50, 24));
        StartCGManager();
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        // The registration goes through a free function and is not held by the fixture, so it is
        // withdrawn by hand before the base class takes its own things down.
        RegisterViewKind(kViewKindButton, nullptr);
        GUIFixture::TearDown();
    }
    // The cast is unchecked and relies on what is registered for the button kind. Repeated calls
    // with one number must give the same view: one test sets a name through Button(12) and draws
    // through a second call.
    CGUIButtonView* Button(int32_t number) {
        return static_cast<CGUIButtonView*>(Part(number)->GetWidgetView(kViewKindButton));
    }
    // Returns a copy of the steps recorded for one state, or an empty list when the picture part
    // has no view yet. An empty result thus means that nothing was drawn, whichever of the two is
    // the cause.
    static std::vector<CConstructionProcess> Steps(CGUIButtonView* button, int32_t state) {
        auto* view = button->GetPicturePart()->GetPartsViewIfAny();
        if (!view) return {};
        return view->GetConstructionSprite(state)->Processes().steps;
    }
    // The pointer goes into the caller's vector and is valid only as long as that vector; null
    // means that no caption step was recorded.
    static const CConstructionProcess* Text(const std::vector<CConstructionProcess>& steps) {
        for (const auto& s : steps)
            if (s.command == kStepDrawText) return &s;
        return nullptr;
    }
    // No text manager here: captions measure 0 wide and their lines 20 high.
    static textsurface::CTextSurfaceProperty Style20() {
        textsurface::CTextSurfaceProperty p;
        p.size = 20;
        return p;
    }
    // Setters only change the model; the pictures are built in Update. A test must call this after
    // its changes and before it looks at Steps.
    static void Frame(CGUIButtonView* button) {
        CDrawState state;
        button->Update(16, &state, 0, 0);
    }
};

TEST_F(ButtonViewTest, FreshButtonDrawsTheDefaultLookWithACentredCaption) {
    auto* button = Button(10);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetType(), 0);
    EXPECT_EQ(button->GetWidth(1), 200);
    EXPECT_EQ(button->GetHeight(1), 30);
    button->GetModel().SetText("ab");
    button->GetModel().SetTextProperty(Style20());
    Frame(button);
    // Update takes the change up and clears the flag, so an unchanged button has nothing to
    // rebuild in the next frame.
    EXPECT_FALSE(button->GetModel().IsChanged());

    const auto normal = Steps(button, 1);
    // One step creates the surface, seven draw the default look and one draws the caption.
    ASSERT_EQ(normal.size(), 1u + 7u + 1u);
    EXPECT_EQ(normal[0].command, kStepCreatePixelOnlySurface);
    EXPECT_EQ(normal[1].command, kStepDrawGradient);
    // The red of the first gradient tells the looks apart: 210 for state 1, 240 for state 2 and
    // 200 for state 3.
    EXPECT_EQ(normal[1].colour1.r, 210);
    // "ab" measures 0 x 20: ((200 - 0 - 6) / 2 + 3, (30 - 20 - 6) / 2 + 3).
    ASSERT_NE(Text(normal), nullptr);
    EXPECT_EQ(Text(normal)->x, 100);
    EXPECT_EQ(Text(normal)->y, 5);
    EXPECT_EQ(Steps(button, 2)[1].colour1.r, 240);
    const auto pressed = Steps(button, 3);
    EXPECT_EQ(pressed[1].colour1.r, 200);
    // The pressed caption moves one pixel right and down from the at-rest one: 100 + 1 and 5 + 1.
    EXPECT_EQ(Text(pressed)->x, 101);
    EXPECT_EQ(Text(pressed)->y, 6);
    EXPECT_EQ(button->GetPicturePart()->GetPartsViewIfAny()->GetConstructionSprite(1)->GetWidth(), 200);
}

// A picture set whose at-rest picture the archive lacks (a misspelt name) draws the default look,
// which looks deliberate: the trace names the picture, once however often the looks are built.
TEST_F(ButtonViewTest, AMisspeltPictureSetIsNamedOnce) {
    std::string trace;
    platform::SetDebuggerCapture(&trace);
    // Two buttons with the same wrong name, each drawn twice, build the looks four times; one
    // trace line has to come of it.
    for (const int32_t number : {10, 11}) {
        auto* button = Button(number);
        button->GetModel().SetCGName("lok");
        Frame(button);
        // Changing the text marks the model changed, so the next frame builds the looks again
        // under the same wrong name.
        button->GetModel().SetText("again");
        Frame(button);
        EXPECT_EQ(Steps(button, 1)[0].command, kStepCreatePixelOnlySurface);
    }
    // This set has its at-rest picture but lacks the other states. That is a normal way to use a
    // set, so no line may name it.
    Button(12)->GetModel().SetCGName("look");
    Frame(Button(12));
    // The capture points at a local string, so it is switched off before the test can return.
    platform::SetDebuggerCapture(nullptr);
    const std::string line =
        "ＣＧファイルが存在しませんでした。【lok／通常】 Button_SetCGName(\"lok\"): the default look is drawn\n";
    const size_t first = trace.find(line);
    EXPECT_NE(first, std::string::npos) << trace;
    // Searching from one past the first match finds a second copy of the line if there is one.
    EXPECT_EQ(trace.find(line, first + 1), std::string::npos) << trace;
    EXPECT_EQ(trace.find("【look／"), std::string::npos) << trace;
}

TEST_F(ButtonViewTest, DisabledButtonShowsItsDisabledPictureEverywhereAndDropsClicks) {
    auto* button = Button(10);
    button->GetModel().SetText("a");
    button->GetModel().SetEnabled(false);
    Frame(button);
    for (int32_t state = 1; state <= 3; ++state) {
        const auto steps = Steps(button, state);
        // The disabled look takes fourteen drawing steps where the enabled one takes seven, again
        // between the surface step and the caption.
        ASSERT_EQ(steps.size(), 1u + 14u + 1u) << state;
        EXPECT_EQ(steps[1].colour1.r, 240) << state;
        // The caption has the same x in each of the three states: a disabled button does not shift
        // it when pressed. The temporary list from Steps lives to the end of the expression, so
        // the pointer from Text is still valid here.
        EXPECT_EQ(Text(steps)->x, Text(Steps(button, 1))->x) << state;
    }

    guitest::CRecorder seen;
    button->GetSubject().AddObserver(&seen);
    const SMouseClickEventArgs click(1, 1, 0);
    const SMouseEnterEventArgs enter(1, 1);
    button->NotifyEvent(nullptr, &click);
    button->NotifyEvent(nullptr, &enter);
    // Disabling filters clicks alone; the mouse-enter event still reaches the observers.
    EXPECT_EQ(seen.types, (std::vector<int32_t>{kEventMouseEnter}));
    // No frame is drawn between enabling and the next click, so the filter must read the model and
    // not the pictures last built.
    button->GetModel().SetEnabled(true);
    button->NotifyEvent(nullptr, &click);
    EXPECT_EQ(seen.types, (std::vector<int32_t>{kEventMouseEnter, kEventMouseClick}));
    // The recorder is a local and is destroyed before the view, so it has to leave the subject
    // first.
    button->GetSubject().RemoveObserver(&seen);
}

TEST_F(ButtonViewTest, CGLookKeepsTheCaptionInPlaceAndSizesFollowTheNames) {
    auto* button = Button(10);
    button->GetModel().SetCGName("look");
    // The size is right before any frame is drawn: it is looked up from the name, not taken from a
    // built picture.
    EXPECT_EQ(button->GetWidth(1), 50);
    EXPECT_EQ(button->GetHeight(1), 24);
    Frame(button);
    const auto normal = Steps(button, 1);
    ASSERT_FALSE(normal.empty());
    EXPECT_EQ(normal[0].command, kStepCreateCGSurface);
    // Only the normal state has a CG: the others are drawn.
    EXPECT_EQ(Steps(button, 2)[0].command, kStepCreatePixelOnlySurface);

    // A flat name whose flats do not exist: the size outputs are left as they were.
    button->GetModel().SetFlatName("nothing");
    // The value -7 is no possible size, so finding it afterwards proves that the outputs were not
    // written. The CG name "look" is still set, so this also shows that there is no fallback to
    // the 50 x 24 CG.
    int32_t w = -7, h = -7;
    button->GetSize(&w, &h, 1);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
}

TEST_F(ButtonViewTest, TextOriginAtTheNinePositions) {
    auto* button = Button(10);
    button->GetModel().SetText("ab");
    button->GetModel().SetTextProperty(Style20());
    // Rows run top to bottom, each from left to right, with a margin of 3. For a 0 x 20 text in
    // 200 x 30, x is 3, (200 - 0 - 6) / 2 + 3 = 100 or 200 - 0 - 3 = 197, and y is 3, 5 or 30 - 20
    // - 3 = 7.
    const std::pair<int32_t, int32_t> expected[] = {{3, 3},   {100, 3}, {197, 3}, {3, 5},  {100, 5},
                                                    {197, 5}, {3, 7},   {100, 7}, {197, 7}};
    for (int32_t position = 1; position <= 9; ++position) {
        button->GetModel().SetTextPosition(static_cast<uint8_t>(position));
        int32_t x = -1, y = -1;
        button->GetTextOrigin(200, 30, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), expected[position - 1]) << position;
    }
    // Positions outside 1 to 9 are accepted by the model, and the origin is then written as (0, 0)
    // rather than left at -1.
    for (int32_t position : {0, 10, 255}) {
        button->GetModel().SetTextPosition(static_cast<uint8_t>(position));
        int32_t x = -1, y = -1;
        button->GetTextOrigin(200, 30, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0)) << position;
    }
}

TEST_F(ButtonViewTest, HugeOrEmptyButtonsRecordNothing) {
    auto* button = Button(10);
    // The width is an ordinary one here, so the height alone must be enough to stop the drawing.
    button->GetModel().SetSize(200, 20000);
    Frame(button);
    EXPECT_TRUE(Steps(button, 1).empty());
    button->GetModel().SetSize(0, 30);
    Frame(button);
    EXPECT_TRUE(Steps(button, 1).empty());
}

}  // namespace
