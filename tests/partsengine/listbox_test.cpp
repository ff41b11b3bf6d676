// The list box: the model's item and selection rules as a table, the record (cut at every byte,
// huge item counts, a row height of 0) and the activity lines, and the view's rows, scroll bar,
// selection scrolling, keyboard cursor, wheel and clicks.
#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/scrollbarview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

CGUIListBoxModel WithItems(int32_t count) {
    CGUIListBoxModel m;
    for (int32_t i = 0; i < count; ++i) m.AddItem("i" + std::to_string(i));
    return m;
}

// ---- The model

TEST(ListBoxModel, SelectionAndItemRules) {
    // The actions are plain function pointers, so the lambdas in the table cannot capture
    // anything. first is the text expected for item 0 afterwards, empty when there is none.
    struct SCase {
        const char* name;
        int32_t items, selected;
        void (*act)(CGUIListBoxModel&);
        int32_t count, expectedSelected;
        const char* first;
    };
    // Indexes are clamped when selecting: 10 of three items gives 2, and -7 gives -1. Removing the
    // selected item 5 moves the selection to 4, and removing item 0 drops it to -1. ClearItems
    // leaves it at 2, so a selected index may point past the items.
    const SCase cases[] = {
        {"remove the selected of ten", 10, 5, [](CGUIListBoxModel& m) { m.RemoveItem(5); }, 9, 4, "i0"},
        {"remove item 0", 10, 5, [](CGUIListBoxModel& m) { m.RemoveItem(0); }, 9, -1, "i1"},
        {"remove past the end", 3, 1, [](CGUIListBoxModel& m) { m.RemoveItem(3); }, 3, 1, "i0"},
        {"select with no items", 0, -1, [](CGUIListBoxModel& m) { m.SetSelectedIndex(4); }, 0, -1, ""},
        {"select past the end", 3, -1, [](CGUIListBoxModel& m) { m.SetSelectedIndex(10); }, 3, 2, "i0"},
        {"select below -1", 3, 1, [](CGUIListBoxModel& m) { m.SetSelectedIndex(-7); }, 3, -1, "i0"},
        {"clear keeps the selection", 3, 2, [](CGUIListBoxModel& m) { m.ClearItems(); }, 0, 2, ""},
        {"insert below 0", 2, -1, [](CGUIListBoxModel& m) { m.InsertItem(-5, "x"); }, 3, -1, "x"},
        {"insert past the end", 2, -1, [](CGUIListBoxModel& m) { m.InsertItem(99, "x"); }, 3, -1, "i0"},
        {"set text outside", 2, -1, [](CGUIListBoxModel& m) { m.SetItemText(-1, "x"); }, 2, -1, "i0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGUIListBoxModel m = WithItems(c.items);
        // Set after the items are added, because the index is clamped to the items present at the
        // time.
        m.SetSelectedIndex(c.selected);
        c.act(m);
        EXPECT_EQ(m.GetItemCount(), c.count);
        EXPECT_EQ(m.GetSelectedIndex(), c.expectedSelected);
        EXPECT_EQ(m.GetItemText(0), c.first);
    }
    CGUIListBoxModel m = WithItems(1);
    EXPECT_EQ(m.GetItemText(1), "");
    m.SetRowHeight(0);
    EXPECT_EQ(m.GetRowHeight(), 1);
    // One bad value rejects the whole size: the height stays at its default of 150 and does not
    // become 100.
    m.SetSize(-1, 100);
    EXPECT_EQ(m.GetHeight(), 150);
}

// Neighbouring fields get different values, such as 120 and 90 or 4 and 3, so two fields exchanged
// in a record or text show up. The selection comes after the items for the clamping to let it
// through.
CGUIListBoxModel Sample() {
    CGUIListBoxModel m = WithItems(3);
    m.SetSize(120, 90);
    m.SetRowHeight(20);
    m.SetMargin(4, 3);
    m.SetCGName("bg");
    m.SetScrollPosition(1);
    textsurface::CTextSurfaceProperty font;
    font.ConstructFromValues(256, 12, 10, 20, 30, 1.0f, 2.0f, 40, 50, 60);
    m.SetFont(font);
    m.SetSelectedIndex(2);
    m.SetCharacterSpacing(-2);
    return m;
}

void ExpectSample(const CGUIListBoxModel& m) {
    EXPECT_EQ(m.GetWidth(), 120);
    EXPECT_EQ(m.GetHeight(), 90);
    EXPECT_EQ(m.GetRowHeight(), 20);
    EXPECT_EQ(m.GetMarginX(), 4);
    EXPECT_EQ(m.GetMarginY(), 3);
    EXPECT_EQ(m.GetCGName(), "bg");
    EXPECT_EQ(m.GetScrollPosition(), 1);
    EXPECT_EQ(m.GetFont().fontType, 256);
    EXPECT_EQ(m.GetFont().colour.r, 10);
    EXPECT_EQ(m.GetFont().colour.b, 30);
    EXPECT_EQ(m.GetFont().edgeColour.b, 60);
    EXPECT_FLOAT_EQ(m.GetFont().edge, 2.0f);
    EXPECT_EQ(m.GetItems(), (std::vector<std::string>{"i0", "i1", "i2"}));
    EXPECT_EQ(m.GetSelectedIndex(), 2);
    EXPECT_EQ(m.GetCharacterSpacing(), -2);
}

TEST(ListBoxModel, RecordRoundTripAndCutsAtEveryByte) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    // A reference into the maker, not a copy, so out has to stay alive while the loop cuts these
    // bytes.
    const auto& bytes = out.GetData();
    {
        fileimage::CFileImageAnalyser in(bytes);
        CGUIListBoxModel m;
        ASSERT_TRUE(m.LoadImage(in));
        ExpectSample(m);
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    // Unlike the loop in the layout box test, this one checks only that each shortened record is
    // refused, not what the model holds afterwards.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUIListBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << cut;
    }
}

TEST(ListBoxModel, HugeItemCountsAndRowHeightZeroInRecords) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    auto bytes = out.GetData();
    // The item count follows the 5 sizes, "bg", the position and the 10 font values.
    const size_t countAt = 5 * 4 + 3 + 4 + 10 * 4;
    // The count is at 20 + 3 + 4 + 40 = 67, with "bg" taking 3 bytes including its terminating
    // zero. Both a huge and a negative count must make the load fail; in the alpha-clipper table,
    // -1 simply means empty.
    for (int32_t count : {INT32_MAX, -1}) {
        auto huge = bytes;
        // Low byte first. The cast to unsigned gives -1 a well-defined bit pattern to shift.
        for (size_t i = 0; i < 4; ++i)
            huge[countAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
        fileimage::CFileImageAnalyser in(huge);
        CGUIListBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << count;
    }
    // The second of the five sizes. The loop above changed only copies, so the rest of this record
    // is still whole, and loading raises the 0 to 1 just as SetRowHeight does.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;  // row height 0
    fileimage::CFileImageAnalyser in(bytes);
    CGUIListBoxModel m;
    ASSERT_TRUE(m.LoadImage(in));
    EXPECT_EQ(m.GetRowHeight(), 1);
}

TEST(ListBoxModel, ActivityLines) {
    std::string text = "l\r\n";
    CGUIListBoxModel two = Sample();
    two.RemoveItem(0);
    // Removing item 0 has dropped the selection, so it is set again. Of the two items left, index
    // 1 is the last.
    two.SetSelectedIndex(1);
    ASSERT_TRUE(two.WriteText("*\t", text));
    // The list is written last and has a comma after its final item. Reading it back below must
    // give two items, not a third empty one.
    const std::string tail = common::Cp932("*\t文字間隔 = -2\r\n*\tリスト内容 = [\"i1\", \"i2\", ]\r\n");
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find(common::Cp932("*\tサイズ = [120, 90]\r\n*\t行の高さ = 20\r\n")), std::string::npos);

    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIListBoxModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("l"))));
    EXPECT_EQ(read.GetItems(), (std::vector<std::string>{"i1", "i2"}));
    EXPECT_EQ(read.GetSelectedIndex(), 1);
    EXPECT_EQ(read.GetMarginY(), 3);

    std::string empty;
    ASSERT_TRUE(CGUIListBoxModel().WriteText("", empty));
    // A list without items writes no line for them at all.
    EXPECT_EQ(empty.find(common::Cp932("リスト内容")), std::string::npos);
    CGUIListBoxModel zero;
    // A missing tree is not an error. The values fall back to 0, not to a new list's 200 x 150,
    // and the row height is raised to its minimum of 1.
    ASSERT_TRUE(zero.ReadEX(common::CEXTreeReader(nullptr)));
    EXPECT_EQ(zero.GetRowHeight(), 1);
    EXPECT_EQ(zero.GetWidth(), 0);
}

// ---- The view

class ListBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        // A list box builds a scroll bar of its own, so the other widget kinds must be registered
        // as well as its own.
        RegisterWidgetViewKinds();
    }
    void TearDown() override {
        for (int32_t kind : {kViewKindButton, kViewKindVScrollbar, kViewKindHScrollbar, kViewKindListBox})
            RegisterViewKind(kind, nullptr);
        GUIFixture::TearDown();
    }
    CGUIListBoxView* List(int32_t number, int32_t items) {
        auto* list = static_cast<CGUIListBoxView*>(Part(number)->GetWidgetView(kViewKindListBox));
        // Items go straight into the model. The rows and the scroll bar catch up only when Frame
        // is called.
        for (int32_t i = 0; i < items; ++i) list->GetModel().AddItem("i" + std::to_string(i));
        return list;
    }
    static void Frame(CGUIListBoxView* list) {
        CDrawState state;
        list->Update(16, &state, 0, 0);
    }
    // Reads the scroll bar's position, not the model's. The two can differ for a frame, as the
    // selection test shows.
    static int32_t First(CGUIListBoxView* list) { return list->GetScrollbar()->GetModel().GetScrollPosition(); }
};

TEST_F(ListBoxViewTest, RowsAndScrollBarOfTheDefaults) {
    auto* list = List(10, 20);
    EXPECT_EQ(list->GetWidth(1), 200);
    EXPECT_EQ(list->GetHeight(1), 150);
    Frame(list);
    // 150 / 16 leaves 9 whole rows, so the last scroll position for 20 items is 20 - 9 = 11.
    EXPECT_EQ(list->GetRowCount(), 9u);
    const CGUIScrollbarModel& bar = list->GetScrollbar()->GetModel();
    EXPECT_EQ(bar.GetTotalScrollAmount(), 20);
    EXPECT_EQ(bar.GetDisplayAmount(), 9);
    EXPECT_EQ(bar.GetLength(), 150);
    EXPECT_EQ(bar.GetWidth(), 16);
    // The bar is 16 wide and sits at the right edge: 200 - 16 = 184, which is also the
    // background's width.
    EXPECT_EQ(list->GetScrollbarPart()->GetPositionX(), 184.0f);
    EXPECT_EQ(list->GetRowPart(2)->GetPartsViewIfAny()->GetText(1), "i2");
    // The text margin of 2 plus two rows of 16.
    EXPECT_EQ(list->GetRowPart(2)->GetPositionY(), 2.0f + 32.0f);
    EXPECT_EQ(list->GetBackgroundPart()->GetPartsViewIfAny()->GetConstructionSprite(1)->GetWidth(), 184);
    // The row text: size 16 in a 16-pixel row with margin 2 becomes 12.
    EXPECT_EQ(list->GetRowPart(0)->GetPartsViewIfAny()->GetTextProperty(1).size, 12);
    EXPECT_FALSE(list->GetSelectionPart()->GetModel().show);

    // No items: no rows and no highlight.
    auto* empty = List(11, 0);
    empty->SelectItem(3);
    Frame(empty);
    EXPECT_EQ(empty->GetRowCount(), 0u);
    EXPECT_EQ(empty->GetModel().GetSelectedIndex(), -1);
    EXPECT_FALSE(empty->GetSelectionPart()->GetModel().show);
    empty->MoveHover(5);
    // The cursor rests at 0 even without items, so hiding its part is what keeps it off the
    // screen.
    EXPECT_EQ(empty->GetHoverIndex(), 0);
    Frame(empty);
    EXPECT_FALSE(empty->GetHoverPart()->GetModel().show);
}

TEST_F(ListBoxViewTest, ALowListBuildsSixtyFourHighButCountsItsOwnRows) {
    auto* list = List(10, 20);
    list->GetModel().SetSize(200, 40);
    Frame(list);
    // Four rows are built for the raised height, 64 / 16, although only 40 was asked for.
    EXPECT_EQ(list->GetRowCount(), 4u);
    EXPECT_EQ(list->GetScrollbar()->GetModel().GetLength(), 64);
    EXPECT_EQ(list->GetBackgroundPart()->GetPartsViewIfAny()->GetConstructionSprite(1)->GetHeight(), 64);
    // The keyboard cursor counts 40 / 16 = 2 rows.
    list->MoveHover(2);
    EXPECT_EQ(First(list), 1);
    list->MoveHover(-3);
    EXPECT_EQ(list->GetHoverIndex(), 0);
    EXPECT_EQ(First(list), 0);
}

TEST_F(ListBoxViewTest, SelectingBringsTheItemIntoViewOnTheNextFrame) {
    auto* list = List(10, 20);
    Frame(list);
    guitest::CRecorder recorder;
    // The recorder lives on this function's stack while the list belongs to the fixture, so it is
    // removed again before the test ends.
    list->GetSubject().AddObserver(&recorder);
    list->SelectItem(12);
    // The event is sent at once, but the bar moves only in the next frame.
    EXPECT_EQ(recorder.Count(kEventSelected), 1);
    EXPECT_EQ(First(list), 0);
    Frame(list);
    // Just far enough to make item 12 the last of the 9 rows: 12 - 9 + 1 = 4. The highlight is
    // then on row 8, at y 128.
    EXPECT_EQ(First(list), 4);
    // The rows and the model follow the bar in the frame after.
    Frame(list);
    EXPECT_EQ(list->GetModel().GetScrollPosition(), 4);
    EXPECT_EQ(list->GetRowPart(0)->GetPartsViewIfAny()->GetText(1), "i4");
    EXPECT_TRUE(list->GetSelectionPart()->GetModel().show);
    EXPECT_EQ(list->GetSelectionPart()->GetPositionY(), 8.0f * 16.0f);
    list->GetSubject().RemoveObserver(&recorder);

    // The stored position is the script's until the next frame.
    list->SetScrollPosition(1000);
    // 1000 is stored as given. The next frame limits it to 20 - 9 = 11.
    EXPECT_EQ(list->GetModel().GetScrollPosition(), 1000);
    Frame(list);
    EXPECT_EQ(list->GetModel().GetScrollPosition(), 11);
}

// A list restored from the parts save image shows the items it was scrolled to, however far: its
// new scroll bar learns the item count only at the first rebuild.
TEST_F(ListBoxViewTest, ARestoredListKeepsItsScrollPosition) {
    auto* list = List(10, 200);
    Frame(list);
    // 150 is within range for 200 items, whose last position is 200 - 9 = 191. A smaller value
    // after restoring would mean it had been clamped before the bar knew its total.
    list->SetScrollPosition(150);
    Frame(list);
    ASSERT_EQ(list->GetModel().GetScrollPosition(), 150);
    auto* restored = static_cast<CGUIListBoxView*>(Restore(10, 11));
    Frame(restored);
    EXPECT_EQ(First(restored), 150);
    EXPECT_EQ(restored->GetModel().GetScrollPosition(), 150);
    EXPECT_EQ(restored->GetRowPart(0)->GetPartsViewIfAny()->GetText(1), "i150");
}

TEST_F(ListBoxViewTest, TheWheelMovesThreeItemsPerNotchAndClamps) {
    auto* list = List(10, 20);
    Frame(list);
    // The first argument counts notches up and the second notches down. Five more down would reach
    // 3 + 15 = 18 and stop at 11; one up then gives 8. The bar moves without a frame.
    const SMouseWheelEventArgs down(0, 1);
    list->NotifyEvent(list->GetBackgroundPart(), &down);
    EXPECT_EQ(First(list), 3);
    const SMouseWheelEventArgs far(0, 5);
    list->NotifyEvent(list->GetBackgroundPart(), &far);
    EXPECT_EQ(First(list), 11);
    const SMouseWheelEventArgs up(1, 0);
    list->NotifyEvent(list->GetBackgroundPart(), &up);
    EXPECT_EQ(First(list), 8);
}

TEST_F(ListBoxViewTest, ClicksOffTheRowsSelectNothingButArePassedOn) {
    auto* list = List(10, 3);
    Frame(list);
    guitest::CRecorder recorder;
    list->GetSubject().AddObserver(&recorder);
    struct SClick {
        int32_t x, y, selected;
    };
    // Three rows of 16 from (0, 0); the scroll bar from x 184.
    for (const SClick& c : {SClick{190, 5, -1}, SClick{50, 60, -1}, SClick{50, 40, 2}, SClick{184, 20, 1}}) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        // Cleared so that each click is judged by itself. Doing it through the model sends no
        // selection event, which is why the recorder ends with just the two hits.
        list->GetModel().SetSelectedIndex(-1);
        const SMouseClickEventArgs click(c.x, c.y, 1);
        list->NotifyEvent(list->GetBackgroundPart(), &click);
        EXPECT_EQ(list->GetModel().GetSelectedIndex(), c.selected);
    }
    EXPECT_EQ(recorder.Count(kEventMouseClick), 4);
    EXPECT_EQ(recorder.Count(kEventSelected), 2);
    list->GetSubject().RemoveObserver(&recorder);
}

TEST_F(ListBoxViewTest, RemovingTheSelectedItemOfTen) {
    auto* list = List(10, 10);
    list->GetModel().SetSelectedIndex(5);
    // Both changes go to the model without telling the view, and the next frame must cope with
    // them. The nine items left exactly fill the nine rows.
    list->GetModel().RemoveItem(5);
    Frame(list);
    EXPECT_EQ(list->GetModel().GetSelectedIndex(), 4);
    EXPECT_EQ(list->GetRowCount(), 9u);
}

}  // namespace
