// The text boxes under the GUI's own input dispatch and the window's input method: a held key's
// repeat, Shift+click, the multi-line caret over scrolled rows, and the composition font and place
// at the window's scale.

#include <gtest/gtest.h>

#include "foundation/win32only/clipboard.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "partsengine/widgets/textboxview.h"
#include "tests/partsengine/guiinputfixture.h"

namespace guiinputtest {
namespace {

class TextEntryInputTest : public GUIInputTest {
protected:
    ~TextEntryInputTest() override {
        for (int32_t kind = 0; kind <= 15; ++kind) RegisterViewKind(kind, nullptr);
        RegisterSpriteKind(kKindText, nullptr);
        RegisterSpriteKind(kKindConstruction, nullptr);
    }
    // The engine with the kinds its full start registers.
    void StartWithWidgets(float scale = 1.0f) {
        Start(scale);
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        RegisterWidgetViewKinds();
    }
    // The part (10 unless said) at (100, 100) as the widget, focused as the script's focus call
    // does, input open.
    template <class View>
    View* Focused(int32_t kind, int32_t number = 10) {
        const auto part = Engine().GetOrCreateComponent(number);
        part->SetPosition(100, 100);
        auto* view = static_cast<View*>(part->GetWidgetView(kind));
        OpenInput();
        Layer().ClearLayerFocus();
        part->GetView()->SetFocus(true);
        Frame();
        EXPECT_TRUE(view->HasFocus());
        return view;
    }
    // A focused one-line box holding the text, its caret at the end.
    CGUITextBoxView* FocusedBox(const std::string& text) {
        auto* box = Focused<CGUITextBoxView>(kViewKindTextBox);
        box->GetModel().SetText(text);
        Frame();
        Run("key-down 35\nwait\nkey-up 35\nwait\n");
        EXPECT_EQ(box->GetRightText(), "");
        return box;
    }
    // A left click at the view point. The cursor moves through the dispatch; the button's key
    // events go to the box in the dispatch's order, as the fixture has no sprite engine to find
    // the box's pictures under the cursor.
    template <class View>
    void Click(View* view, int32_t x, int32_t y) {
        Run("move " + std::to_string(x) + " " + std::to_string(y) + "\nwait\n");
        CGUIComponent* at = view->GetBackgroundPart();
        const SKeyTriggerEventArgs trigger(1);
        const SKeyDownEventArgs down(1);
        const SKeyPressEventArgs press(1);
        const SKeyUpEventArgs up(1);
        for (const IEventArgs* args : std::initializer_list<const IEventArgs*>{&trigger, &down, &press})
            view->NotifyEvent(at, args);
        Frame();
        view->NotifyEvent(at, &up);
        Frame();
    }
};

// Held Left: one step at the press, the next after more than 500 ms of update time, then one
// after every further 80 ms and more.
TEST_F(TextEntryInputTest, HeldLeftRepeatsAfterFiveHundredThenEveryEightyMilliseconds) {
    ASSERT_NO_FATAL_FAILURE(StartWithWidgets());
    auto* box = FocusedBox("abcdefgh");
    Push(pw::headless::KeyEvent(true, 37));
    const std::pair<int32_t, int32_t> steps[] = {
        {16, 7}, {125, 7}, {125, 7}, {125, 7}, {125, 7}, {1, 6}, {80, 6}, {1, 5}, {81, 4}, {79, 4},
    };
    for (const auto& [ms, caret] : steps) {
        Frame(ms);
        EXPECT_EQ(box->GetCaretIndex(), caret) << "after " << ms << " ms";
    }
    Push(pw::headless::KeyEvent(false, 37));
    Frame(16);
    Frame(600);
    EXPECT_EQ(box->GetCaretIndex(), 4);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
}

// Shift held while clicking keeps the caret it had as the anchor; a click without a move leaves
// no selection, and neither does a click after Shift came up.
TEST_F(TextEntryInputTest, ShiftClickExtendsTheSelectionAndAPlainClickLeavesNone) {
    ASSERT_NO_FATAL_FAILURE(StartWithWidgets());
    auto* box = FocusedBox("abcdef");
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
    Run("key-down 37\nwait\nkey-up 37\nwait\nkey-down 37\nwait\nkey-up 37\nwait\n");
    ASSERT_EQ(box->GetCaretIndex(), 4);
    Run("key-down 16\nwait\n");
    Click(box, 100, 110);
    Run("key-up 16\nwait\n");
    EXPECT_EQ(box->GetCaretIndex(), 0);
    EXPECT_EQ(box->GetSelectionAnchor(), 4);
    // Copying proves the selection is the one the box acts on.
    Run("key-down 17\nwait\nkey-down 67\nwait\nkey-up 67\nwait\nkey-up 17\nwait\n");
    EXPECT_EQ(win32only::CClipboard().GetText(), "abcd");

    Click(box, 290, 110);
    EXPECT_EQ(box->GetCaretIndex(), 6);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
    Click(box, 100, 110);
    EXPECT_EQ(box->GetCaretIndex(), 0);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
}

// The caret shows over a visible row only: scrolled off by the wheel it hides, a click on a shown
// row brings it back.
TEST_F(TextEntryInputTest, MultiLineCaretShowsOnlyOverVisibleRows) {
    ASSERT_NO_FATAL_FAILURE(StartWithWidgets());
    auto* box = Focused<CGUIMultiTextBoxView>(kViewKindMultiTextBox);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\n";
    box->GetModel().SetSize(200, 100);
    box->GetModel().SetText(text);
    const auto shown = [&] { return box->GetCaretPart()->GetModel().show; };
    Frame();
    ASSERT_EQ(box->GetCaretIndex(), 0);
    EXPECT_TRUE(shown());

    // The counts stay until the game's script resets them, as it does each frame.
    Run("wheel -120\nwait\n");
    suvo::GetInputEngine()->Wheel()->Reset();
    Frame();
    ASSERT_EQ(box->GetVerticalBar()->GetModel().GetScrollPosition(), 3 * box->GetLineHeight());
    EXPECT_EQ(box->GetCaretIndex(), 0);
    EXPECT_FALSE(shown());

    Click(box, 110, 150);
    EXPECT_GT(box->GetCaretIndex(), 0);
    EXPECT_TRUE(shown());
}

// A default box's composition font is its 24-pixel text height at scale 1 and 12 pixels at 0.5
// (the multi-line box's its line height scaled), and the composition point is the caret's place
// scaled once.
class TextEntryInputScaled : public TextEntryInputTest, public ::testing::WithParamInterface<float> {
protected:
    void ExpectComposition(CGUIComponent* caretPart, int32_t height, float scale) {
        // The window hands the input method the view's place and scale on its timer.
        Advance(300, 100);
        Frame();
        const pw::headless::ImeState ime = pw::headless::GetImeState(H());
        EXPECT_EQ(ime.font.height, -static_cast<int32_t>(static_cast<float>(height) * scale));
        EXPECT_EQ(ime.font.face, common::Cp932("ＭＳ ゴシック"));
        common::CPoint caret;
        window->View().ViewToClient({static_cast<int32_t>(caretPart->GetScreenX() * scale),
                                     static_cast<int32_t>(caretPart->GetScreenY() * scale)},
                                    caret);
        EXPECT_NEAR(ime.point.x, caret.x, 1);
        EXPECT_NEAR(ime.point.y, caret.y, 1);
    }
};

TEST_P(TextEntryInputScaled, CompositionFontAndPlaceFollowTheWindowScale) {
    const float scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithWidgets(scale));
    auto* box = FocusedBox("");
    ExpectComposition(box->GetCaretPart(), 24, scale);
    auto* multi = Focused<CGUIMultiTextBoxView>(kViewKindMultiTextBox, 11);
    ASSERT_NE(multi->GetLineHeight(), 24);
    ExpectComposition(multi->GetCaretPart(), multi->GetLineHeight(), scale);
}

INSTANTIATE_TEST_SUITE_P(Scales, TextEntryInputScaled, ::testing::Values(1.0f, 0.5f));

}  // namespace
}  // namespace guiinputtest
