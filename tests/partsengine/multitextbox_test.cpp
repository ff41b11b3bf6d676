// The multi-line text box: the record and its derived CG names, line movement by byte column (a
// table), caret placement by a point, copy with CR LF and paste keeping LF, Enter, the wheel, and
// Changed.
#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/win32only/clipboard.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// "あ" and "い" in cp932.
const std::string kA = "\x82\xa0", kI = "\x82\xa2";

// The limit goes up to 40 before the second text is set, since that text has 17 characters and the
// tests expect it whole. The colour lies outside 0 to 255 on purpose: the record has to bring back
// 300 and -1 unclamped. The horizontal bar is left untouched, so its shown state tests the
// default.
CGUIMultiTextBoxModel Sample() {
    CGUIMultiTextBoxModel m;
    m.SetSize(300, 120);
    m.SetMaxCharacters(4);
    m.SetText("ab\ncd");
    m.SetMaxCharacters(40);
    m.SetText("line one\nline two");
    m.SetVerticalBarShown(false);
    m.SetCGName("memo");
    m.SetLineSpacing(2);
    m.SetPadding({1, 2, 3, 4});
    m.SetScrollPosition(5, 6);
    m.SetBackgroundColour({300, -1, 0});
    return m;
}

TEST(MultiTextBoxModel, RecordDerivedNamesAndLoadedLength) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    const auto& bytes = out.GetData();
    {
        fileimage::CFileImageAnalyser in(bytes);
        CGUIMultiTextBoxModel m;
        ASSERT_TRUE(m.LoadImage(in));
        // Nothing may be left over: a field that is written but not read, or read at another size,
        // would show here even if the values before it came back right.
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_EQ(m.GetText(), "line one\nline two");
        EXPECT_FALSE(m.IsVerticalBarShown());
        EXPECT_TRUE(m.IsHorizontalBarShown());
        EXPECT_EQ(m.GetPadding(), (SEntryPadding{1, 2, 3, 4}));
        EXPECT_EQ(m.GetVerticalPosition(), 5);
        EXPECT_EQ(m.GetHorizontalPosition(), 6);
        EXPECT_EQ(m.GetBackgroundColour(), (SEntryColour{300, -1, 0}));
        // The sub-parts' CG names are the box's own name plus a fixed suffix, so "memo" gives the
        // background and both bars their names without any of them being set.
        EXPECT_EQ(m.GetBackgroundCGName(), common::Cp932("memo／背景"));
        EXPECT_EQ(m.GetVerticalBarCGName(), common::Cp932("memo／縦スクロール"));
    }
    // Every proper prefix of the record, from no bytes up to all but the last, must make the load
    // fail. A new model each time keeps one cut from leaning on what an earlier one loaded.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUIMultiTextBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << cut;
    }
    // A loaded text keeps its length past the maximum.
    CGUIMultiTextBoxModel small = Sample();
    small.SetMaxCharacters(3);
    fileimage::CFileImageMaker longer;
    CGUIMultiTextBoxModel wide = Sample();
    wide.SaveImage(longer);
    auto record = longer.TakeData();
    fileimage::CFileImageAnalyser in(record);
    ASSERT_TRUE(small.LoadImage(in));
    EXPECT_EQ(small.GetText(), "line one\nline two");

    CGUIMultiTextBoxModel named = Sample();
    // With no name of its own the box must derive empty names, not bare suffixes that would then
    // be looked up as CGs.
    named.SetCGName("");
    EXPECT_EQ(named.GetBackgroundCGName(), "");
    EXPECT_EQ(named.GetHorizontalBarCGName(), "");
    EXPECT_EQ(named.GetVerticalBarCGName(), "");

    std::string text;
    ASSERT_TRUE(Sample().WriteText("", text));
    // The vertical bar comes first in the pair: Sample() hides it and leaves the horizontal one
    // shown, hence 0 and then 1.
    EXPECT_NE(text.find(common::Cp932("パディング = [1, 2, 3, 4]\r\n")), std::string::npos);
    EXPECT_NE(text.find(common::Cp932("スクロールバー表示 = [0, 1]\r\n")), std::string::npos);
}

// The text is held as two strings that meet at the caret, and a move shifts bytes from one to the
// other. The column is the number of bytes in the left string after its last line feed. Moving up
// from "ab\ncde" starts at column 3, but the line above has only 2 bytes, so the caret stops at
// its end.
TEST(MultiTextBoxCaret, LineMovesByByteColumn) {
    enum Move { kUp, kDown, kStart, kEnd };
    struct Case {
        const char* name;
        std::string left, right;
        Move move;
        std::string newLeft;
    };
    // In the double-byte row the caret is at column 1, which falls inside the first two-byte
    // character of the line above; it lands after that character, at byte 2, and not between its
    // halves.
    const Case cases[] = {
        {"up to a shorter line's end", "ab\ncde", "fgh", kUp, "ab"},
        {"down from there", "ab", "\ncdefgh", kDown, "ab\ncd"},
        {"up keeps the column", "abcd\nab", "c", kUp, "ab"},
        {"up never splits a double-byte character", kA + kI + "\na", "bc", kUp, kA},
        {"down to the end of the text", "abc", "\nd", kDown, "abc\nd"},
        {"up on the first line stays", "abc", "", kUp, "abc"},
        {"down on the last line stays", "a\nb", "c", kDown, "a\nb"},
        {"line start", "ab\ncd", "ef", kStart, "ab\n"},
        {"line end", "ab\nc", "d\nef", kEnd, "ab\ncd"},
        {"line start at a line's start stays", "ab\n", "cd", kStart, "ab\n"},
    };
    for (const Case& c : cases) {
        std::string left = c.left, right = c.right;
        const std::string all = left + right;
        switch (c.move) {
        case kUp: MoveCaretUp(left, right); break;
        case kDown: MoveCaretDown(left, right); break;
        case kStart: MoveCaretToLineStart(left, right); break;
        case kEnd: MoveCaretToLineEnd(left, right); break;
        }
        EXPECT_EQ(left, c.newLeft) << c.name;
        // The two strings must still join to the same text: a move may neither drop nor double the
        // line feed it crosses.
        EXPECT_EQ(left + right, all) << c.name;
    }
}

// The CG has to be added before the manager starts, and the widget kinds registered before Box()
// asks a part for its view.
class MultiTextBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        AddCG(common::Cp932("big／背景"), partstest::Picture(40, 30));
        StartCGManager();
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        // The kinds are registered outside the fixture object, so each is set back to null here
        // lest it carry over into the next test.
        for (int32_t kind : {kViewKindButton, kViewKindVScrollbar, kViewKindHScrollbar, kViewKindMultiTextBox})
            RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // Gives the part a text box view, observes it and lays out the text once. The events of that
    // first frame are cleared, so a test counts only what it causes itself.
    CGUIMultiTextBoxView* Box(int32_t number, const std::string& text) {
        auto* box = static_cast<CGUIMultiTextBoxView*>(Part(number)->GetWidgetView(kViewKindMultiTextBox));
        box->GetSubject().AddObserver(&m_events);
        box->GetModel().SetText(text);
        Frame(box);
        m_events.Clear();
        return box;
    }
    // Edits and scrolling reach the Changed event and the model's scroll positions in an update,
    // so tests call this before checking either.
    static void Frame(CGUIMultiTextBoxView* box) {
        CDrawState state;
        box->Update(16, &state, 0, 0);
    }
    template <typename Args>
    static void Send(CGUIMultiTextBoxView* box, const Args& args) {
        // Input goes in through the background sub-part, with the box told of it as the sender,
        // and not through a call on the box's own part.
        box->NotifyEvent(box->GetBackgroundPart(), &args);
    }
    // Sends the whole series for one keystroke in order, so a test need not know which of the four
    // events the box acts on for a given key.
    static void Tap(CGUIMultiTextBoxView* box, int32_t key) {
        Send(box, SKeyTriggerEventArgs(key));
        Send(box, SKeyDownEventArgs(key));
        Send(box, SKeyPressEventArgs(key));
        Send(box, SKeyUpEventArgs(key));
    }
    // Key 17 is Ctrl; it stays down around the whole tap, as the box has to see it held when the
    // other key arrives.
    static void Ctrl(CGUIMultiTextBoxView* box, int32_t key) {
        Send(box, SKeyDownEventArgs(17));
        Tap(box, key);
        Send(box, SKeyUpEventArgs(17));
    }
    guitest::CRecorder m_events;
};

TEST_F(MultiTextBoxViewTest, EnterCopyPasteAndReadOnly) {
    auto* box = Box(10, "ab\ncd");
    Ctrl(box, 35);  // the end of the text
    Tap(box, 13);
    box->InsertText("e");
    EXPECT_EQ(box->GetModel().GetText(), "ab\ncd\ne");
    // Ctrl+A selects everything and Ctrl+C copies it; the clipboard gets CR LF where the model
    // holds a bare LF.
    Ctrl(box, 65);
    Ctrl(box, 67);
    EXPECT_EQ(win32only::CClipboard().GetText(), "ab\r\ncd\r\ne");
    // Left and then Right drop the selection and leave the caret at the end, so the paste below
    // adds to the text instead of replacing it.
    Tap(box, 37);
    Tap(box, 39);
    win32only::CClipboard().SetText("x\r\ny\tz");
    Ctrl(box, 86);
    // The pasted CR LF has become one LF and the tab a space.
    EXPECT_EQ(box->GetModel().GetText(), "ab\ncd\nex\ny z");
    Frame(box);
    // Enter, the inserted letter and the paste are three edits, yet they are reported as one
    // Changed at the next frame.
    EXPECT_EQ(m_events.Count(kEventChanged), 1);

    // Read-only has to stop Enter, Backspace and paste alike, each of which takes its own way to
    // the text.
    box->GetModel().SetReadOnly(true);
    Tap(box, 13);
    Tap(box, 8);
    Ctrl(box, 86);
    EXPECT_EQ(box->GetModel().GetText(), "ab\ncd\nex\ny z");
}

TEST_F(MultiTextBoxViewTest, PointsWheelAndScroll) {
    std::string many;
    for (int i = 0; i < 40; ++i) many += "line\n";
    auto* box = Box(10, "ab\ncdef\n" + many);
    EXPECT_EQ(box->GetLineHeight(), 16);
    // Right of the first line's end: before its line feed; below the last line: the end.
    box->MoveCaretToPoint(box->GetModel().GetText(), 200, 5);
    EXPECT_EQ(box->GetLeftText(), "ab");
    box->MoveCaretToPoint(box->GetModel().GetText(), 0, 100000);
    EXPECT_EQ(box->GetRightText(), "");
    // Past the first line's bottom by more than a quarter of a line: the second line.
    box->MoveCaretToPoint(box->GetModel().GetText(), 0, 21);
    // Lines are 16 high, so a quarter is 4. The point at 21 is 5 below the first line's bottom,
    // just enough to count as the second line.
    EXPECT_EQ(box->GetLeftText(), "ab\n");

    CGUIScrollbarModel& bar = box->GetVerticalBar()->GetModel();
    // The wheel needs room to scroll: the 40 extra lines make the text taller than the display,
    // otherwise the position could not move.
    ASSERT_GT(bar.GetTotalScrollAmount(), bar.GetDisplayAmount());
    const int32_t before = bar.GetScrollPosition();
    Send(box, SMouseWheelEventArgs(0, 1));
    // One wheel step is 48, three lines of 16. The bar moves at once, while the model takes the
    // position over in the next frame.
    EXPECT_EQ(bar.GetScrollPosition(), before + 48);
    Frame(box);
    EXPECT_EQ(box->GetModel().GetVerticalPosition(), before + 48);
}

// A box restored from the parts save image shows the text where it was scrolled to, however far:
// its new bars learn the text's extent only at the first rebuild.
TEST_F(MultiTextBoxViewTest, ARestoredBoxKeepsItsScrollPositions) {
    std::string text(300, 'W');
    for (int i = 0; i < 40; ++i) text += "\nline";
    auto* box = Box(10, text);
    // The glyphs measure 0 here: the spacing gives the long line its width.
    box->GetModel().SetCharacterSpacing(10);
    Frame(box);
    CGUIScrollbarModel& vertical = box->GetVerticalBar()->GetModel();
    CGUIScrollbarModel& horizontal = box->GetHorizontalBar()->GetModel();
    // Both ranges must reach past the positions set below, or these would not be kept even without
    // a restore. Some 300 gaps of 10 make the long line about 3000 wide.
    ASSERT_GT(vertical.GetRange(), 300);
    ASSERT_GT(horizontal.GetRange(), 300);
    vertical.SetScrollPosition(250);
    horizontal.SetScrollPosition(300);
    // Carries the bars' positions into the model before the box is saved.
    Frame(box);
    auto* restored = static_cast<CGUIMultiTextBoxView*>(Restore(10, 11));
    Frame(restored);
    // Bars and model must agree after a single frame. Cutting the position to the new bars' still
    // empty range would have left 0 in both.
    EXPECT_EQ(restored->GetVerticalBar()->GetModel().GetScrollPosition(), 250);
    EXPECT_EQ(restored->GetHorizontalBar()->GetModel().GetScrollPosition(), 300);
    EXPECT_EQ(restored->GetModel().GetVerticalPosition(), 250);
    EXPECT_EQ(restored->GetModel().GetHorizontalPosition(), 300);
}

// The background's surface is the larger of the box and its CG in each direction, so a CG larger
// than the box is shown whole; without a CG it is the box.
TEST_F(MultiTextBoxViewTest, TheBackgroundSurfaceHoldsTheWholeCG) {
    const struct {
        const char* cg;
        int32_t w, h, surfaceW, surfaceH;
    } cases[] = {{"big", 20, 20, 40, 30}, {"big", 60, 10, 60, 30}, {"big", 80, 50, 80, 50}, {"", 20, 20, 20, 20}};
    auto* box = Box(10, "");
    // One box runs through all cases, so the surface must also follow later changes. At 60x10 with
    // the 40x30 CG, the width comes from the box and the height from the CG; the last case drops
    // the CG and must shrink back to 20x20.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cg << " " << c.w << "x" << c.h);
        box->GetModel().SetSize(c.w, c.h);
        box->GetModel().SetCGName(c.cg);
        Frame(box);
        auto* background = box->GetBackgroundPart()->GetPartsViewIfAny();
        ASSERT_NE(background, nullptr);
        const auto& steps = background->GetConstructionSprite(1)->Processes().steps;
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps[0].command, kStepCreatePixelOnlySurface);
        EXPECT_EQ(steps[0].w, c.surfaceW);
        EXPECT_EQ(steps[0].h, c.surfaceH);
    }
}

// How often the low-level part is in the list.
std::ptrdiff_t Count(const DeferredPartsList& list, const common::CInterfacePtr<CLLParts>& part) {
    // Compares by pointer: the same object queued twice counts as 2, an equal but separate one
    // does not count.
    return std::count_if(list.begin(), list.end(), [&](const auto& p) { return p.Get() == part.Get(); });
}

// The box's sprites: every shown sub-part, then each shown scroll bar once more.
TEST_F(MultiTextBoxViewTest, ShownScrollBarsQueueTheirSpritesAgainAfterTheSubParts) {
    auto* box = Box(10, "text");
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        box->GetModel().SetVerticalBarShown(shown);
        Frame(box);
        DeferredPartsList bar;
        box->GetVerticalBarPart()->GetViewPointer()->UpdateSprites(bar, true);
        // This holds in the hidden pass too: asked directly, the bar still gives its sprites, so
        // the 0 below means that the box left it out.
        ASSERT_FALSE(bar.empty());
        DeferredPartsList all;
        box->UpdateSprites(all, true);
        // A shown bar counts once among the sub-parts and once more after them; a hidden one is
        // left out of both rounds.
        EXPECT_EQ(Count(all, bar.front()), shown ? 2 : 0);
        // The horizontal bar stays shown throughout.
        DeferredPartsList other;
        box->GetHorizontalBarPart()->GetViewPointer()->UpdateSprites(other, true);
        ASSERT_FALSE(other.empty());
        EXPECT_EQ(Count(all, other.front()), 2);
    }
}

}  // namespace
