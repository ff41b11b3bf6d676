// The combo box: the record (cut at every byte, huge item counts) and activity lines, the two
// item lists kept alike, selections coming back from the list, opening and closing by clicks,
// keys, the wheel and focus, the list opening upwards near the bottom, and a load's text.
#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/comboboxview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// Builds the one record that the save, cut, text and load tests share. ExpectSample holds the same
// values, so a change here needs one there. The lengths of "box" and "saved" also fix the byte
// offset used for the huge-count check.
CGUIComboBoxModel Sample() {
    CGUIComboBoxModel m;
    m.SetSize(150, 20);
    m.SetMargin(3, 4);
    m.SetCGName("box");
    m.SetText("saved");
    m.SetCharacterSpacing(1);
    m.SetListHeight(90);
    m.SetListRowHeight(18);
    m.SetListMargin(5, 6);
    m.SetListScrollPosition(1);
    textsurface::CTextSurfaceProperty font;
    font.ConstructFromValues(256, 12, 10, 20, 30, 1.0f, 2.0f, 40, 50, 60);
    m.SetListFont(font);
    for (const char* item : {"a", "b", "c"}) m.AddItem(item);
    m.SetSelectedIndex(1);
    m.SetListCharacterSpacing(-2);
    return m;
}

void ExpectSample(const CGUIComboBoxModel& m) {
    EXPECT_EQ(m.GetWidth(), 150);
    EXPECT_EQ(m.GetHeight(), 20);
    EXPECT_EQ(m.GetMarginY(), 4);
    EXPECT_EQ(m.GetCGName(), "box");
    EXPECT_EQ(m.GetText(), "saved");
    EXPECT_EQ(m.GetCharacterSpacing(), 1);
    EXPECT_EQ(m.GetListHeight(), 90);
    EXPECT_EQ(m.GetListRowHeight(), 18);
    EXPECT_EQ(m.GetListMarginX(), 5);
    EXPECT_EQ(m.GetListScrollPosition(), 1);
    EXPECT_EQ(m.GetListFont().fontType, 256);
    EXPECT_EQ(m.GetListFont().edgeColour.r, 40);
    // Sample never sets the box's own font, so 16 is the model's default. It would differ if the
    // list font's values had been stored into the wrong font.
    EXPECT_EQ(m.GetFont().size, 16);
    EXPECT_EQ(m.GetItems(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(m.GetSelectedIndex(), 1);
    EXPECT_EQ(m.GetListCharacterSpacing(), -2);
}

// Checks the stored form in three ways: a full read, a read of every shorter length, and a read
// with a broken item count.
TEST(ComboBoxModel, RecordRoundTripCutsAndHugeCounts) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    const auto& bytes = out.GetData();
    {
        fileimage::CFileImageAnalyser in(bytes);
        CGUIComboBoxModel m;
        ASSERT_TRUE(m.LoadImage(in));
        ExpectSample(m);
        // Nothing may be left over: a reader that stops early would hand the rest of this record
        // to whatever is loaded next.
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    // Every length from 0 up to one byte short must fail, so no field at the end of the record is
    // optional.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUIComboBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << cut;
    }
    // The item count follows 4 sizes, "box", "saved", 10 font values, 6 list values and 10 more.
    const size_t countAt = 4 * 4 + 4 + 6 + 10 * 4 + 6 * 4 + 10 * 4;
    // The offset comes to 16 + 4 + 6 + 40 + 24 + 40 = 130, each string taking one byte more than
    // its letters. Both counts must be refused: the first asks for far more items than the bytes
    // hold, and -1 is no count at all.
    for (int32_t count : {INT32_MAX, -1}) {
        auto huge = bytes;
        // The count is patched in low byte first, so INT32_MAX becomes FF FF FF 7F.
        for (size_t i = 0; i < 4; ++i)
            huge[countAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
        fileimage::CFileImageAnalyser in(huge);
        CGUIComboBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << count;
    }
}

TEST(ComboBoxModel, ActivityLinesReadBack) {
    std::string text = "c\r\n";
    ASSERT_TRUE(Sample().WriteText("*\t", text));
    // Only the last three lines are compared literally; reading the text back covers the rest. The
    // item list comes last and keeps a comma and a space after its final item.
    const std::string tail = common::Cp932(
        "*\tリストボックス選択インデックス = 1\r\n*\tリストボックス文字間隔 = -2\r\n"
        "*\tリストボックスリスト内容 = [\"a\", \"b\", \"c\", ]\r\n");
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIComboBoxModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("c"))));
    ExpectSample(read);

    // A model without items writes no item list line at all, rather than an empty pair of
    // brackets.
    std::string empty;
    ASSERT_TRUE(CGUIComboBoxModel().WriteText("", empty));
    EXPECT_EQ(empty.find(common::Cp932("リスト内容")), std::string::npos);
}

class ComboBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        RegisterWidgetViewKinds();
        // Tall enough for a 150 high list to fit below a box at the top; the placement test sets
        // its own heights.
        m_window.height = 600;
    }
    void TearDown() override {
        // Each kind is taken back by registering null for it, before the base fixture is torn
        // down.
        for (int32_t kind :
             {kViewKindButton, kViewKindVScrollbar, kViewKindHScrollbar, kViewKindListBox, kViewKindComboBox})
            RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    // The cast is unchecked, so it holds only because the same call asks the part for the combo
    // box kind.
    CGUIComboBoxView* Combo(int32_t number, std::initializer_list<const char*> items) {
        auto* combo = static_cast<CGUIComboBoxView*>(Part(number)->GetWidgetView(kViewKindComboBox));
        for (const char* item : items) combo->AddItem(item);
        return combo;
    }
    // Runs one update with a fresh draw state and no offset. Whatever the box works out per frame,
    // such as where its list goes, is current only after this.
    static void Frame(CGUIComboBoxView* combo) {
        CDrawState state;
        combo->Update(16, &state, 0, 0);
    }
    // Hands the event straight to the box as if the given inner part had raised it, so no mouse
    // position or hit test is involved. The address of args is good only during the call.
    template <typename Args>
    static void Send(CGUIComboBoxView* combo, CGUIComponent* from, const Args& args) {
        combo->NotifyEvent(from, &args);
    }
};

TEST_F(ComboBoxViewTest, BothListsKeptAlikeAndSelectionsComeBackFromTheList) {
    auto* combo = Combo(10, {"a", "b", "c"});
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetList()->GetModel().GetItemCount(), 3);
    guitest::CRecorder recorder;
    combo->GetSubject().AddObserver(&recorder);
    // With three items, 7 is cut to the last index, 2. Box and list both change, yet observers
    // must hear of one selection, not two.
    combo->SetSelectedIndex(7);
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetList()->GetModel().GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetModel().GetText(), "c");
    EXPECT_EQ(recorder.Count(kEventSelected), 1);
    // The recorder is a local and dies before the fixture does, so it has to be detached first.
    combo->GetSubject().RemoveObserver(&recorder);

    // A text that matches no item shows whether RemoveItem rewrites it. The removal moves the
    // selection from 2 to 0, not to 1 where "c" now stands, and the text stays.
    combo->GetModel().SetText("kept");
    combo->RemoveItem(1);
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 0);
    EXPECT_EQ(combo->GetList()->GetModel().GetSelectedIndex(), 0);
    EXPECT_EQ(combo->GetModel().GetText(), "kept");
    // The two setters treat bad values differently: a negative list height ends up as 150, a
    // negative row height as 1.
    combo->GetModel().SetListHeight(-10);
    EXPECT_EQ(combo->GetModel().GetListHeight(), 150);
    combo->GetModel().SetListRowHeight(-3);
    EXPECT_EQ(combo->GetModel().GetListRowHeight(), 1);
    combo->ClearItems();
    EXPECT_EQ(combo->GetList()->GetModel().GetItemCount(), 0);
    // After clearing, the index is 0 although no item is left, so an index of 0 does not prove
    // that an item exists.
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 0);
}

TEST_F(ComboBoxViewTest, ClicksKeysAndFocusOpenAndClose) {
    auto* empty = Combo(11, {});
    Frame(empty);
    // A click does not open a box without items, but the arrow key does.
    Send(empty, empty->GetBackgroundPart(), SMouseClickEventArgs(5, 5, 1));
    EXPECT_FALSE(empty->IsListOpen());
    Send(empty, empty->GetBackgroundPart(), SKeyPressEventArgs(40));
    EXPECT_TRUE(empty->IsListOpen());
    Send(empty, empty->GetBackgroundPart(), SKeyTriggerEventArgs(27));
    EXPECT_FALSE(empty->IsListOpen());

    auto* combo = Combo(10, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
    combo->SetSelectedIndex(1);
    Frame(combo);
    // The drop button is a toggle: the first click opens the list and the second closes it.
    Send(combo, combo->GetDropButtonPart(), SMouseClickEventArgs(5, 5, 1));
    EXPECT_TRUE(combo->IsListOpen());
    Send(combo, combo->GetDropButtonPart(), SMouseClickEventArgs(5, 5, 1));
    EXPECT_FALSE(combo->IsListOpen());

    // The arrow opens on the selection; the next ones move the cursor and scroll the list.
    CGUIListBoxView* list = combo->GetList();
    Send(combo, combo->GetBackgroundPart(), SKeyPressEventArgs(40));
    EXPECT_TRUE(combo->IsListOpen());
    EXPECT_EQ(list->GetHoverIndex(), 1);
    // The cursor starts on the selected item 1, so nine more presses bring it to 1 + 9 = 10, and
    // the list has to scroll to 2 to follow.
    for (int i = 0; i < 9; ++i) Send(combo, combo->GetBackgroundPart(), SKeyPressEventArgs(40));
    EXPECT_EQ(list->GetHoverIndex(), 10);
    EXPECT_EQ(list->GetScrollbar()->GetModel().GetScrollPosition(), 2);
    // Enter takes the item under the cursor, not the old selection: index 10 is the eleventh item,
    // "k".
    Send(combo, combo->GetBackgroundPart(), SKeyTriggerEventArgs(13));
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 10);
    EXPECT_EQ(combo->GetModel().GetText(), "k");

    Send(combo, combo->GetBackgroundPart(), SKeyPressEventArgs(40));
    ASSERT_TRUE(combo->IsListOpen());
    combo->OnLostFocus();
    EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboBoxViewTest, EnterWithTheCursorOnNoItemSelectsNothing) {
    auto* combo = Combo(10, {"a", "b"});
    // Sets a text that must disappear: Enter takes over the cursor's -1 as the selection, and the
    // text becomes empty with it.
    combo->GetModel().SetText("x");
    Frame(combo);
    // Opened by a click with nothing selected: the list's cursor is on no item.
    Send(combo, combo->GetBackgroundPart(), SMouseClickEventArgs(5, 5, 1));
    ASSERT_TRUE(combo->IsListOpen());
    EXPECT_EQ(combo->GetList()->GetHoverIndex(), -1);
    Send(combo, combo->GetBackgroundPart(), SKeyTriggerEventArgs(13));
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), -1);
    EXPECT_EQ(combo->GetModel().GetText(), "");
}

TEST_F(ComboBoxViewTest, TheWheelOnAClosedBoxMovesTheSelectionWithinTheItems) {
    auto* combo = Combo(10, {"a", "b", "c"});
    Frame(combo);
    struct SStep {
        int32_t first, second, selected;
    };
    // Nothing is selected at first, so the steps run -1 + 1 = 0, then 0 + 1 = 1, then 1 + 5 cut to
    // 2, then 2 - 4 cut to 0. The last step stays at 0 and must not fall back to -1.
    for (const SStep& s : {SStep{0, 1, 0}, SStep{0, 1, 1}, SStep{0, 5, 2}, SStep{4, 0, 0}, SStep{1, 0, 0}}) {
        Send(combo, combo->GetBackgroundPart(), SMouseWheelEventArgs(s.first, s.second));
        EXPECT_EQ(combo->GetModel().GetSelectedIndex(), s.selected);
    }
    EXPECT_EQ(combo->GetModel().GetText(), "a");
    // Open, the box leaves the wheel to the list.
    Send(combo, combo->GetBackgroundPart(), SKeyPressEventArgs(40));
    Send(combo, combo->GetBackgroundPart(), SMouseWheelEventArgs(0, 1));
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 0);
}

// The box's screen y is in parts coordinates and the window's view height in window pixels: the
// choice must come out the same at every window scale.
TEST_F(ComboBoxViewTest, TheListOpensUpwardsNearTheBottomDecidedEveryFrame) {
    auto* combo = Combo(10, {"a"});
    for (const float scale : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        m_window.scale = scale;
        // Takes a height in parts coordinates and sets the window pixels for it: 100 at scale 0.5
        // is 50 pixels.
        const auto view = [&](int32_t height) { m_window.height = static_cast<int32_t>(height * scale); };
        view(600);
        Frame(combo);
        // Mode 1 at y 16 puts the list just below the 16 high box; mode 7 at y 0 is the upward
        // placement. The list is never opened here, so the choice is made for a closed list too.
        EXPECT_EQ(combo->GetListPart()->GetModel().originMode, 1);
        EXPECT_EQ(combo->GetListPart()->GetPositionY(), 16.0f);
        // 150 of list and 16 of box from y 0 do not fit 100, and fit 200.
        view(100);
        Frame(combo);
        EXPECT_EQ(combo->GetListPart()->GetModel().originMode, 7);
        EXPECT_EQ(combo->GetListPart()->GetPositionY(), 0.0f);
        // Making room again must bring the list back below, so the upward choice may not stick.
        view(200);
        Frame(combo);
        EXPECT_EQ(combo->GetListPart()->GetModel().originMode, 1);
    }
}

TEST_F(ComboBoxViewTest, ALoadShowsTheSavedTextAndFillsTheList) {
    CGUIComboBoxModel saved = Sample();
    // The selected item is "b", so "other" shows that the load keeps the saved text instead of
    // taking it from the selection.
    saved.SetText("other");
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(saved.SaveImage(out));
    auto* combo = Combo(10, {});
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(combo->LoadImage(45, in));
    EXPECT_EQ(combo->GetModel().GetText(), "other");
    EXPECT_EQ(combo->GetModel().GetSelectedIndex(), 1);
    CGUIListBoxView* list = combo->GetList();
    EXPECT_EQ(list->GetModel().GetItemCount(), 3);
    EXPECT_EQ(list->GetModel().GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetModel().GetRowHeight(), 18);
    EXPECT_EQ(list->GetModel().GetHeight(), 90);
    // The model has the text right after the load; the text part is checked after an update.
    Frame(combo);
    EXPECT_EQ(combo->GetTextPart()->GetPartsViewIfAny()->GetText(1), "other");
}

// The list of a restored box opens where it was scrolled to, however far: the new list part
// learns the item count only at its first rebuild.
TEST_F(ComboBoxViewTest, ARestoredListOpensAtItsScrollPosition) {
    auto* combo = Combo(10, {});
    for (int32_t i = 0; i < 200; ++i) combo->AddItem("i" + std::to_string(i));
    Frame(combo);
    // Far down the 200 items, so a position cut against a list that does not know its items yet
    // would not come back as 150.
    combo->SetListScrollPosition(150);
    auto* restored = static_cast<CGUIComboBoxView*>(Restore(10, 11));
    Frame(restored);
    Send(restored, restored->GetBackgroundPart(), SMouseClickEventArgs(5, 5, 1));
    ASSERT_TRUE(restored->IsListOpen());
    Frame(restored);
    EXPECT_EQ(restored->GetList()->GetScrollbar()->GetModel().GetScrollPosition(), 150);
    // The model must keep 150 as well: a cut made while the list was opening could otherwise be
    // written back to it.
    EXPECT_EQ(restored->GetModel().GetListScrollPosition(), 150);
}

}  // namespace
