// The form group: docking, membership changes, the arrangement of its forms (hidden forms leave,
// edges per place in a table, screen snapping by title-bar drags), and its record and text.
#include "partsengine/widgets/formgroup.h"

#include <climits>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/form.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using common::Cp932;
using Tables = std::vector<std::vector<std::vector<int32_t>>>;

// Copies tables as columns of form numbers, outermost first, so that whole arrangements compare
// with ==. The snap flags are left out and have to be checked separately.
Tables Layout(const CGUIFormGroupModel& m) {
    Tables tables;
    for (const SFormTable& t : m.GetTables()) tables.push_back(t.columns);
    return tables;
}

TEST(FormGroupModelTest, DockingBesideAFormAloneOrInATable) {
    struct SCase {
        const char* name;
        void (*act)(CGUIFormGroupModel&);
        Tables expected;
    };
    // The first argument is the form that stays, the second the one docked beside it. Left and
    // right open a new column, above and below go into the same one: DockLeft(1, 2) gives columns
    // {2} and {1}, DockAbove(1, 2) the single column {2, 1}.
    const SCase cases[] = {
        {"left of a lone form", [](CGUIFormGroupModel& m) { m.DockLeft(1, 2); }, {{{2}, {1}}}},
        {"above a lone form", [](CGUIFormGroupModel& m) { m.DockAbove(1, 2); }, {{{2, 1}}}},
        {"right of a lone form", [](CGUIFormGroupModel& m) { m.DockRight(1, 2); }, {{{1}, {2}}}},
        {"below a lone form", [](CGUIFormGroupModel& m) { m.DockBelow(1, 2); }, {{{1, 2}}}},
        {"left inside a table",
         [](CGUIFormGroupModel& m) {
             m.DockRight(1, 2);
             // Form 3 gets a column between the existing ones, directly left of form 2 and not at
             // the table's left end.
             m.DockLeft(2, 3);
         },
         {{{1}, {3}, {2}}}},
        {"below the first of a column",
         [](CGUIFormGroupModel& m) {
             m.DockBelow(1, 2);
             // Form 3 goes directly below form 1, ahead of form 2, and not to the end of the
             // column.
             m.DockBelow(1, 3);
         },
         {{{1, 3, 2}}}},
        {"a docked form leaves its old table",
         [](CGUIFormGroupModel& m) {
             m.DockBelow(1, 2);
             // Form 2 is taken out of the table it shared with form 1 before it is docked. Form 5
             // is in no table yet, so a new one is made for the pair.
             m.DockRight(5, 2);
         },
         {{{1}}, {{5}, {2}}}},
    };
    for (const SCase& c : cases) {
        CGUIFormGroupModel m;
        c.act(m);
        EXPECT_EQ(Layout(m), c.expected) << c.name;
    }
}

TEST(FormGroupModelTest, AddingAFormMovesItAndFollowsTheTableItsIndexNamed) {
    struct SCase {
        const char* name;
        Tables start;
        int32_t table, column, form;
        Tables expected;
    };
    // The form is taken out first and then put in its new place. A table left without forms is
    // removed, which shifts later indexes: form 7 going to table 1 empties table 0, and the old
    // table 1, now at 0, must still receive it. If the target is the table that vanished, the form
    // ends in none. A bad table index is caught before anything moves, while a bad column index is
    // not.
    const SCase cases[] = {
        {"moved to another list, its neighbour stays", {{{7, 8}, {}}}, 0, 1, 7, {{{8}, {7}}}},
        {"a list out of range takes it out only", {{{7, 8}, {9}}}, 0, 5, 7, {{{8}, {9}}}},
        {"a table out of range changes nothing", {{{7}}}, 1, 0, 7, {{{7}}}},
        {"an earlier table removed: the index follows its table", {{{7}}, {{9}, {}}}, 1, 1, 7, {{{9}, {7}}}},
        {"the table itself removed: nowhere", {{{7}}, {{9}}}, 0, 0, 7, {{{9}}}},
        {"a form in no table is appended", {{{9}}}, 0, 0, 4, {{{9, 4}}}},
    };
    for (const SCase& c : cases) {
        CGUIFormGroupModel m;
        for (const auto& columns : c.start) {
            m.AddTable();
            // Written straight into the table, because docking always places a form and could not
            // give the empty columns some cases start from.
            m.GetTables().back().columns = columns;
        }
        m.AddForm(c.table, c.column, c.form);
        EXPECT_EQ(Layout(m), c.expected) << c.name;
    }
}

TEST(FormGroupModelTest, SnapSettersAndOutOfRangeQueries) {
    CGUIFormGroupModel m;
    m.AddTable();
    m.SetTableSnap(0, true, true, true, true);
    // The flags are top, bottom, left, right. Opposite sides cannot both be snapped through this
    // setter: asked for all four, it keeps bottom over top and right over left.
    EXPECT_EQ(m.GetTableSnap(0), (std::array{false, true, false, true}));
    // Only table 0 exists. Indexes out of range, negative ones included, answer with no snap or 0
    // instead of failing.
    EXPECT_EQ(m.GetTableSnap(1), (std::array{false, false, false, false}));
    EXPECT_EQ(m.GetColumnCount(-1), 0);
    EXPECT_EQ(m.GetFormCount(0, 0), 0);
    EXPECT_EQ(m.GetFormNumber(0, 0, 0), 0);
}

// The empty column between two filled ones is the awkward part: a reader or writer that dropped it
// would move form 9 from the third column to the second.
CGUIFormGroupModel Sample() {
    CGUIFormGroupModel m;
    m.AddTable();
    m.GetTables()[0].columns = {{3, 7}, {}, {9}};
    m.GetTables()[0].snap = {false, true, true, false};
    m.AddTable();
    m.GetTables()[1].columns = {{11}};
    return m;
}

TEST(FormGroupModelTest, TextListsFormsWithATrailingCommaAndAnEmptyColumnReadsBack) {
    const CGUIFormGroupModel full = Sample();
    std::string text = "c\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    // Each number is followed by a comma, the last one too. The passed prefix gains one level for
    // the table and one more for the column, so form numbers sit three deep and the table's snap
    // flags two.
    EXPECT_NE(text.find(Cp932("*\t*\t*\tフォーム番号 = [3, 7, ]\r\n")), std::string::npos) << text;
    EXPECT_NE(text.find(Cp932("*\t*\t画面スナップ = [0, 1, 1, 0]\r\n")), std::string::npos);
    // The empty column must not be written as an empty list.
    EXPECT_EQ(text.find("[]"), std::string::npos);
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIFormGroupModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("c"))));
    // Equal layouts also prove that the empty column came back in its place.
    EXPECT_EQ(Layout(read), Layout(full));
    EXPECT_EQ(read.GetTableSnap(0), full.GetTableSnap(0));
}

TEST(FormGroupModelTest, RecordRoundTripsCutRecordsFailAndHugeCountsAllocateNothing) {
    const CGUIFormGroupModel full = Sample();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    CGUIFormGroupModel loaded;
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(in));
    EXPECT_EQ(Layout(loaded), Layout(full));
    EXPECT_EQ(loaded.GetTableSnap(0), full.GetTableSnap(0));
    // Tries each proper prefix of the record, from no bytes up to one short of the end; none may
    // load.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUIFormGroupModel part;
        fileimage::CFileImageAnalyser cutIn(cut);
        EXPECT_FALSE(part.LoadImage(cutIn)) << n;
    }
    // Each list puts INT32_MAX in a different count: tables, then columns of the first table, then
    // forms of its first column. The 0 at index 1 is only a placeholder for the snap bytes. No
    // data follows the huge count, so the load has to fail.
    for (const std::vector<int32_t>& ints : {std::vector<int32_t>{INT32_MAX}, std::vector<int32_t>{1, 0, INT32_MAX},
                                             std::vector<int32_t>{1, 0, 1, INT32_MAX}}) {
        fileimage::CFileImageMaker huge;
        for (size_t i = 0; i < ints.size(); ++i) {
            // The four snap bytes of the first table come right after the table count.
            if (i == 1) {
                for (int b = 0; b < 4; ++b) huge.WriteBool(false);
                continue;
            }
            huge.WriteInt32(ints[i]);
        }
        CGUIFormGroupModel m;
        fileimage::CFileImageAnalyser hugeIn(huge.GetData());
        EXPECT_FALSE(m.LoadImage(hugeIn));
    }
}

// Part 1 is the group, with forms 2 and 3 of 100x80 as its children in a 640x480 window. Both are
// resizable, since a form that is not shows no edges at all.
class FormGroupTest : public guitest::WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        m_window.width = 640;
        m_window.height = 480;
        ASSERT_NE(Group(), nullptr);
        for (int32_t n : {2, 3}) {
            ASSERT_TRUE(Part(1)->GetRelation().AddChild(n));
            Form(n)->SetSize(100, 80);
        }
        Form(2)->GetModel().SetResizable(true);
        Form(3)->GetModel().SetResizable(true);
    }
    CGUIFormGroupView* Group() { return static_cast<CGUIFormGroupView*>(Part(1)->GetWidgetView(kViewKindFormGroup)); }
    CGUIFormView* Form(int32_t number) {
        return static_cast<CGUIFormView*>(Part(number)->GetWidgetView(kViewKindForm));
    }
    // The group updates before its forms, so that the forms lay out their edges from the places
    // the group has just given them.
    void Frame() {
        CDrawState state;
        Group()->Update(16, &state, 0, 0);
        for (int32_t n : {2, 3}) Form(n)->Update(16, &state, 0, 0);
    }
};

TEST_F(FormGroupTest, HiddenFormsLeaveAndOnlyTheFirstOfAColumnShowsATopEdge) {
    Group()->GetModel().DockBelow(2, 3);
    // Only form 2 is moved. Form 3 has to follow as the next in the column: same x of 40, and y =
    // 10 + 80 = 90.
    Part(2)->SetPosition(40, 10);
    Frame();
    EXPECT_EQ(Layout(Group()->GetModel()), (Tables{{{2, 3}}}));
    EXPECT_EQ(Part(3)->GetPositionX(), 40.0f);
    EXPECT_EQ(Part(3)->GetPositionY(), 90.0f);
    EXPECT_TRUE(Form(2)->GetSubPart(CGUIFormView::kTopEdge)->GetModel().show);
    // Form 3 has form 2 directly above it, so it loses its top edge but keeps the left one.
    EXPECT_FALSE(Form(3)->GetSubPart(CGUIFormView::kTopEdge)->GetModel().show);
    EXPECT_TRUE(Form(3)->GetSubPart(CGUIFormView::kLeftEdge)->GetModel().show);
    // Hiding a form does not touch the tables by itself; the group drops it at its next update and
    // keeps the table for form 2.
    Part(3)->GetModel().show = false;
    Frame();
    EXPECT_EQ(Layout(Group()->GetModel()), (Tables{{{2}}}));
    Part(2)->GetModel().show = false;
    Frame();
    // With its last form gone, the table goes too.
    EXPECT_TRUE(Group()->GetModel().GetTables().empty());
    // Shown again, each form gets a table of its own.
    Part(2)->GetModel().show = Part(3)->GetModel().show = true;
    Frame();
    EXPECT_EQ(Layout(Group()->GetModel()), (Tables{{{2}}, {{3}}}));
}

// Drag points and form positions are parts coordinates; the window reports its view in window
// pixels, so every window scale must snap and place as scale 1 does.
TEST_F(FormGroupTest, ATitleBarDraggedNearAScreenEdgeSnapsTheTable) {
    constexpr int32_t w = 640, h = 480;
    for (const float scale : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        m_window.scale = scale;
        // The window size scales along, so the view stays 640x480 in parts coordinates: at 0.5 the
        // window is 320x240 pixels. The drag points and expected positions below can therefore be
        // the same for each scale.
        m_window.width = static_cast<int32_t>(w * scale);
        m_window.height = static_cast<int32_t>(h * scale);
        // This update gives each form its table; without one there would be no flags to set on the
        // first pass.
        Frame();
        // Only a focused form snaps its table, as the end of the loop checks.
        Form(2)->SetFocus(true);
        ASSERT_TRUE(Form(2)->HasFocus());
        CGUIComponent* bar = Form(2)->GetSubPart(CGUIFormView::kTitleBar);
        struct SCase {
            int32_t px, py;
            std::array<bool, 4> snap;  // top, bottom, left, right
        };
        // A point 30 from a screen edge still snaps and one at 31 does not: 610 of 640 sets the
        // right flag, 609 clears it again.
        const SCase cases[] = {
            {w - 30, 200, {false, false, false, true}}, {w - 31, 200, {false, false, false, false}},
            {30, 200, {false, false, true, false}},     {31, 200, {false, false, false, false}},
            {200, h - 30, {false, true, false, false}}, {200, h - 31, {false, false, false, false}},
            {200, 30, {true, false, false, false}},
        };
        for (const SCase& c : cases) {
            const SDragBeginEventArgs begin(1);
            Form(2)->NotifyEvent(bar, &begin);
            const SDragingEventArgs drag(200, 200, c.px, c.py, 1);
            Form(2)->NotifyEvent(bar, &drag);
            EXPECT_EQ(Group()->GetSnapOf(2), c.snap) << c.px << "," << c.py;
            // An end that is not cancelled keeps the flags, so the last case leaves the table
            // snapped at the top for the steps below.
            const SDragEndEventArgs end(1, false);
            Form(2)->NotifyEvent(bar, &end);
        }
        // Snapped right and bottom, the table's corner follows the view's.
        const SDragBeginEventArgs begin(1);
        // A new drag starts here, with only the top snap set. That is the state the cancelled end
        // further down has to restore.
        Form(2)->NotifyEvent(bar, &begin);
        const SDragingEventArgs drag(200, 200, w - 5, h - 5, 1);
        Form(2)->NotifyEvent(bar, &drag);
        // The drag only sets the flags; the update moves the table. Its corner lands at 640 - 100
        // = 540 and 480 - 80 = 400.
        Frame();
        EXPECT_EQ(Part(2)->GetPositionX(), static_cast<float>(w - 100));
        EXPECT_EQ(Part(2)->GetPositionY(), static_cast<float>(h - 80));
        // A drag cancelled by another button puts back the flags the drag began with (the top snap
        // of the last case above).
        const SDragEndEventArgs cancelled(1, true, 0);
        Form(2)->NotifyEvent(bar, &cancelled);
        EXPECT_EQ(Group()->GetSnapOf(2), (std::array{true, false, false, false}));
        // A form that is not focused does not snap its table.
        Form(2)->SetFocus(false);
        // Clears the top snap just restored, so that a flag seen afterwards could only come from
        // the drag made without focus.
        Group()->GetModel().SetTableSnapRaw(0, {});
        Form(2)->NotifyEvent(bar, &drag);
        EXPECT_EQ(Group()->GetSnapOf(2), (std::array{false, false, false, false}));
    }
}

TEST_F(FormGroupTest, AnIconDroppedOnAnEdgeDocksTheForm) {
    Frame();
    struct SCase {
        CGUIFormView::ESubPart edge;
        Tables expected;
    };
    const SCase cases[] = {
        {CGUIFormView::kLeftEdge, {{{3}, {2}}}},
        {CGUIFormView::kTopEdge, {{{3, 2}}}},
        {CGUIFormView::kClient, {{{2}}, {{3}}}},
    };
    for (const SCase& c : cases) {
        // Without tables, the next update gives forms 2 and 3 one each again, so a case does not
        // inherit the docking of the one before. That is also the result expected for a drop on
        // the client area, which docks nothing.
        Group()->GetModel().GetTables().clear();
        Frame();
        Form(3)->SetFocus(true);
        CGUIComponent* icon = Form(3)->GetSubPart(CGUIFormView::kIcon);
        // Each side's event names the other: the drop sent to form 2 carries 3, and the dragged
        // event sent to form 3 carries 2. The sub part given as sender with the drop is what
        // decides the side.
        const SDroppedEventArgs dropped(3, 10, 10);
        Form(2)->NotifyEvent(Form(2)->GetSubPart(c.edge), &dropped);
        const SDragBeginEventArgs begin(1);
        Form(3)->NotifyEvent(icon, &begin);
        const SDraggedEventArgs dragged(2, 10, 10);
        Form(3)->NotifyEvent(icon, &dragged);
        const SDragEndEventArgs end(1, false);
        Form(3)->NotifyEvent(icon, &end);
        Frame();
        EXPECT_EQ(Layout(Group()->GetModel()), c.expected) << c.edge;
        // Releases the focus, so the next case gives it to form 3 anew.
        Form(3)->SetFocus(false);
    }
}

}  // namespace
