/*
 * Keeps child forms docked in tables of columns and gives them their places and sizes. The model
 * stores only form numbers and snap flags, and the view looks the number up in the registry
 * whenever it needs the form itself. Drag, drop and focus events of the children change the model,
 * the saved drag state or the child order. The next Update of a visible group then runs Arrange,
 * which clears out forms that are not shown, gives a shown form without a table one of its own,
 * and places the tables. Removing a form can delete its column and table, so indices found before
 * a removal may no longer hold after it.
 */
#include "partsengine/widgets/formgroup.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/widgets/form.h"

namespace partsengine {

namespace {

int32_t Count(size_t n) { return static_cast<int32_t>(n); }

bool InRange(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// The game view in parts coordinates, as drag points and form positions are: the window reports
// its view in window pixels.
struct SFormScreen {
    double width, height;
};

// Reads the display info at each call, so a changed view size counts from the next drag step or
// placement on.
SFormScreen FormScreen() {
    const SDisplayInfo info = GetDisplayInfo();
    return {ToViewCoordinateF(static_cast<float>(info.viewWidth)),
            ToViewCoordinateF(static_cast<float>(info.viewHeight))};
}

}  // namespace

// ---- Model

void CGUIFormGroupModel::AddColumn(int32_t table) {
    if (InRange(table, m_tables.size())) m_tables[static_cast<size_t>(table)].columns.emplace_back();
}

void CGUIFormGroupModel::AddForm(int32_t table, int32_t column, int32_t form) {
    if (!InRange(table, m_tables.size())) return;
    const int32_t removed = RemoveForm(form);
    if (removed == table) return;
    // A table deleted in front of the wanted one moves that one down by one. With table 2 wanted
    // and the form alone in table 0, RemoveForm returns 0 and the form goes to index 1, which is
    // the same table as before.
    if (removed >= 0 && removed < table) --table;
    auto& columns = m_tables[static_cast<size_t>(table)].columns;
    if (InRange(column, columns.size())) columns[static_cast<size_t>(column)].push_back(form);
}

// With all four flags true the table stores top false, bottom true, left false, right true.
void CGUIFormGroupModel::SetTableSnap(int32_t table, bool top, bool bottom, bool left, bool right) {
    SetTableSnapRaw(table, {top && !bottom, bottom, left && !right, right});
}

void CGUIFormGroupModel::SetTableSnapRaw(int32_t table, const std::array<bool, 4>& snap) {
    if (InRange(table, m_tables.size())) m_tables[static_cast<size_t>(table)].snap = snap;
}

// A table of -1, which OnChildEvent holds for a form in no table, is out of range like any other
// bad index, so callers need not check it first.
std::array<bool, 4> CGUIFormGroupModel::GetTableSnap(int32_t table) const {
    return InRange(table, m_tables.size()) ? m_tables[static_cast<size_t>(table)].snap : std::array<bool, 4>{};
}

int32_t CGUIFormGroupModel::GetColumnCount(int32_t table) const {
    return InRange(table, m_tables.size()) ? Count(m_tables[static_cast<size_t>(table)].columns.size()) : 0;
}

int32_t CGUIFormGroupModel::GetFormCount(int32_t table, int32_t column) const {
    if (!InRange(table, m_tables.size())) return 0;
    const auto& columns = m_tables[static_cast<size_t>(table)].columns;
    return InRange(column, columns.size()) ? Count(columns[static_cast<size_t>(column)].size()) : 0;
}

// Gives 0 for a place that does not exist, and FormViewOf takes 0 as no form, so the two can be
// chained without a check between them.
int32_t CGUIFormGroupModel::GetFormNumber(int32_t table, int32_t column, int32_t index) const {
    if (!InRange(table, m_tables.size())) return 0;
    const auto& columns = m_tables[static_cast<size_t>(table)].columns;
    if (!InRange(column, columns.size())) return 0;
    const auto& forms = columns[static_cast<size_t>(column)];
    return InRange(index, forms.size()) ? forms[static_cast<size_t>(index)] : 0;
}

// Searches table by table and column by column and stops at the first match, so of a number listed
// twice only the first place is seen. Each output may be null, and none is written when the form
// is not found; callers that go on regardless must set their own start values.
bool CGUIFormGroupModel::Find(int32_t form, int32_t* table, int32_t* column, int32_t* index) const {
    for (size_t t = 0; t < m_tables.size(); ++t)
        for (size_t c = 0; c < m_tables[t].columns.size(); ++c) {
            const auto& forms = m_tables[t].columns[c];
            const auto found = std::find(forms.begin(), forms.end(), form);
            if (found == forms.end()) continue;
            if (table) *table = Count(t);
            if (column) *column = Count(c);
            if (index) *index = Count(static_cast<size_t>(found - forms.begin()));
            return true;
        }
    return false;
}

// The result only tells whether a table went: -1 stands both for a form that was not found and for
// one whose table remains. A caller holding a table index must lower it when the returned index is
// smaller, as AddForm does.
int32_t CGUIFormGroupModel::RemoveForm(int32_t form) {
    int32_t t = 0, c = 0, i = 0;
    if (!Find(form, &t, &c, &i)) return -1;
    auto& columns = m_tables[static_cast<size_t>(t)].columns;
    auto& forms = columns[static_cast<size_t>(c)];
    forms.erase(forms.begin() + i);
    // Each emptiness test has to come before the next erase: erasing the column ends the life of
    // forms, and erasing the table ends that of columns.
    if (!forms.empty()) return -1;
    columns.erase(columns.begin() + c);
    if (!columns.empty()) return -1;
    m_tables.erase(m_tables.begin() + t);
    return t;
}

// Takes the form out first, so that it does not stand in two places, and looks for the target only
// then, because the removal may have shifted the target's table, column or row. Target and form
// must differ, as the removal would otherwise take the target away too; OnChildEvent checks this
// before it docks.
void CGUIFormGroupModel::Dock(int32_t target, int32_t form, int32_t side) {
    RemoveForm(form);
    int32_t t = 0, c = 0, i = 0;
    if (!Find(target, &t, &c, &i)) {
        // A target in no table gets a new one without snap flags, holding just the two forms. The
        // first entry is the one PlaceTable takes the position from: the docked form for sides 0
        // and 2, the target for 1 and 3.
        SFormTable table;
        switch (side) {
        case 0: table.columns = {{form}, {target}}; break;
        case 1: table.columns = {{target}, {form}}; break;
        case 2: table.columns = {{form, target}}; break;
        default: table.columns = {{target, form}}; break;
        }
        m_tables.push_back(std::move(table));
        return;
    }
    auto& columns = m_tables[static_cast<size_t>(t)].columns;
    switch (side) {
    // Left and right open a new column beside the target's, above and below insert into the
    // target's own column. With columns {1} and {2}, docking 3 left of 2 finds c = 1 and gives
    // {1}, {3}, {2}. With one column {1, 2}, docking 3 above 2 finds i = 1 and gives {1, 3, 2},
    // and below it {1, 2, 3}.
    case 0: columns.insert(columns.begin() + c, std::vector<int32_t>{form}); break;
    case 1: columns.insert(columns.begin() + c + 1, std::vector<int32_t>{form}); break;
    case 2: columns[static_cast<size_t>(c)].insert(columns[static_cast<size_t>(c)].begin() + i, form); break;
    default: columns[static_cast<size_t>(c)].insert(columns[static_cast<size_t>(c)].begin() + i + 1, form); break;
    }
}

// Writes the table count, then for each table the four snap flags, the column count, and for each
// column its form count and numbers. LoadImage reads the same sequence without any tags, so both
// must change together.
bool CGUIFormGroupModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(Count(m_tables.size()));
    for (const SFormTable& table : m_tables) {
        for (bool flag : table.snap) out.WriteBool(flag);
        out.WriteInt32(Count(table.columns.size()));
        for (const auto& forms : table.columns) {
            out.WriteInt32(Count(forms.size()));
            for (int32_t form : forms) out.WriteInt32(form);
        }
    }
    return true;
}

// Replaces the whole model, and the old tables are gone even when the read fails. A zero or
// negative count gives no entries, since its loop does not run. The form numbers are not checked
// here; Arrange later drops those that are no shown child form.
bool CGUIFormGroupModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    m_tables.clear();
    // Every count is taken one entry at a time, so a huge count fails on the bytes that are
    // missing instead of reserving room for it.
    int32_t tables = 0;
    if (!in.ReadInt32(tables)) return false;
    // Tables and columns are many times their stored bytes: each costs a unit of the image's
    // load budget.
    for (int32_t t = 0; t < tables; ++t) {
        if (!TakePartsImageRecords(1)) return false;
        SFormTable& table = m_tables.emplace_back();
        for (bool& flag : table.snap)
            if (!in.ReadBool(flag)) return false;
        int32_t columns = 0;
        if (!in.ReadInt32(columns)) return false;
        for (int32_t c = 0; c < columns; ++c) {
            if (!TakePartsImageRecords(1)) return false;
            auto& forms = table.columns.emplace_back();
            int32_t count = 0;
            if (!in.ReadInt32(count)) return false;
            for (int32_t i = 0; i < count; ++i) {
                int32_t form = 0;
                if (!in.ReadInt32(form)) return false;
                forms.push_back(form);
            }
        }
    }
    return true;
}

// Each level down adds "*\t" to the prefix, so columns stand under their table and form numbers
// under their column. The keys and the numbering from 0 must match those ReadEX asks for.
bool CGUIFormGroupModel::WriteText(const std::string& prefix, std::string& output) const {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    CTextLineWriter writer(prefix, output);
    writer.WriteLine(key("テーブルリスト数") + common::FormatString(" = %d", Count(m_tables.size())));
    const std::string tablePrefix = prefix + "*\t";
    const std::string columnPrefix = tablePrefix + "*\t";
    for (size_t t = 0; t < m_tables.size(); ++t) {
        const SFormTable& table = m_tables[t];
        writer.WriteLine(key("テーブルリスト") + common::FormatString("%d", Count(t)));
        CTextLineWriter inner(tablePrefix, output);
        inner.WriteLine(key("画面スナップ") + common::FormatString(" = [%d, %d, %d, %d]", table.snap[0] ? 1 : 0,
                                                                   table.snap[1] ? 1 : 0, table.snap[2] ? 1 : 0,
                                                                   table.snap[3] ? 1 : 0));
        inner.WriteLine(key("縦リスト数") + common::FormatString(" = %d", Count(table.columns.size())));
        for (size_t c = 0; c < table.columns.size(); ++c) {
            inner.WriteLine(key("縦リスト") + common::FormatString("%d", Count(c)));
            const auto& forms = table.columns[c];
            // "[]" would make the reader refuse the whole text; no line reads back as empty.
            if (forms.empty()) continue;
            std::string list;
            for (int32_t form : forms) list += common::FormatString("%d, ", form);
            // Each number brings its own comma, so forms 3 and 7 are written as "[3, 7, ]".
            CTextLineWriter(columnPrefix, output).WriteLine(key("フォーム番号") + " = [" + list + "]");
        }
    }
    return true;
}

// Reads the tree that WriteText describes, replacing the model. Missing counts read as 0, and as
// in LoadImage a column costs one unit of the load budget; when that runs out the read fails and
// the tables read so far stay.
bool CGUIFormGroupModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    m_tables.clear();
    const int32_t tables = reader.GetInt(key("テーブルリスト数"), 0);
    for (int32_t t = 0; t < tables; ++t) {
        const common::CEXTreeReader tree(reader.GetTree(key("テーブルリスト") + common::FormatString("%d", t)));
        // A table that is not there reads as empty; the count is not trusted for room.
        if (!tree.Get()) {
            m_tables.emplace_back();
            continue;
        }
        SFormTable& table = m_tables.emplace_back();
        const common::CEXArrayReader snap(tree.GetArray(key("画面スナップ")));
        // Only the value 1 sets a flag; a missing entry reads as 0 and leaves it off.
        for (int32_t i = 0; i < 4; ++i) table.snap[static_cast<size_t>(i)] = snap.GetInt(i, 0) == 1;
        const int32_t columns = tree.GetInt(key("縦リスト数"), 0);
        for (int32_t c = 0; c < columns; ++c) {
            if (!TakePartsImageRecords(1)) return false;
            auto& forms = table.columns.emplace_back();
            const common::CEXTreeReader column(tree.GetTree(key("縦リスト") + common::FormatString("%d", c)));
            // A column with no subtree stays in the list as an empty one, so the columns after it
            // keep their numbers until Arrange removes it.
            if (!column.Get()) continue;
            const common::CEXArrayReader numbers(column.GetArray(key("フォーム番号")));
            for (int32_t i = 0; i < numbers.GetSize(); ++i) forms.push_back(numbers.GetInt(i, 0));
        }
    }
    return true;
}

// ---- View

CGUIFormGroupView::CGUIFormGroupView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

// The model's numbers can outlive their parts or name something else, so each use goes through
// here. The kind is checked before the cast, as only a form's view may be treated as CGUIFormView.
// Null means no form, and callers pass over such a number.
CGUIFormView* CGUIFormGroupView::FormViewOf(int32_t number) const {
    CPartsRegistry* registry = GetRegistry();
    CGUIComponent* part = registry && number != 0 ? registry->FindComponentPointer(number) : nullptr;
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    return view && view->GetStateType(1) == kViewKindForm ? static_cast<CGUIFormView*>(view) : nullptr;
}

std::array<bool, 4> CGUIFormGroupView::GetSideFlags(int32_t form) const {
    int32_t t = 0, c = 0, i = 0;
    if (!m_model.Find(form, &t, &c, &i)) return {true, true, true, true};
    // Two forms that touch share one border, and only one of them shows it. Without snapping that
    // is the right edge of the left form and the bottom edge of the upper one, so left shows only
    // in the first column and top only in a column's first row.
    std::array<bool, 4> sides = {c == 0, true, i == 0, true};
    const auto& snap = m_model.GetTables()[static_cast<size_t>(t)].snap;
    if (snap[SFormTable::kSnapTop]) sides[2] = false;
    // At the bottom of the screen the bottom edges go and the tops come on for all rows, so the
    // border between two stacked forms now belongs to the lower one. Since this runs after the top
    // flag, bottom also wins when both are stored; right and left work the same way.
    if (snap[SFormTable::kSnapBottom]) sides[2] = true, sides[3] = false;
    if (snap[SFormTable::kSnapLeft]) sides[0] = false;
    if (snap[SFormTable::kSnapRight]) sides[0] = true, sides[1] = false;
    return sides;
}

std::array<bool, 4> CGUIFormGroupView::GetSnapOf(int32_t form) const {
    int32_t t = 0;
    return m_model.Find(form, &t, nullptr, nullptr) ? m_model.GetTableSnap(t) : std::array<bool, 4>{};
}

// The form in the first column and row is the one whose position PlaceTable uses for the whole
// table.
CGUIComponent* CGUIFormGroupView::GetAnchorForm(int32_t form) const {
    int32_t t = 0;
    if (!m_model.Find(form, &t, nullptr, nullptr)) return nullptr;
    CGUIFormView* view = FormViewOf(m_model.GetFormNumber(t, 0, 0));
    return view ? view->GetComponent() : nullptr;
}

CGUIComponent* CGUIFormGroupView::GetColumnTopForm(int32_t form) const {
    int32_t t = 0, c = 0;
    if (!m_model.Find(form, &t, &c, nullptr)) return nullptr;
    CGUIFormView* view = FormViewOf(m_model.GetFormNumber(t, c, 0));
    return view ? view->GetComponent() : nullptr;
}

// Arrange runs before the children's own update, so they work with this frame's places and sizes.
// A missing state counts as visible, while a hidden group leaves its tables untouched.
void CGUIFormGroupView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    GetComponentSet().UpdateHover();
    if (!state || state->visible) Arrange();
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

void CGUIFormGroupView::Arrange() {
    CGUIComponent* own = GetComponent();
    CPartsRegistry* registry = GetRegistry();
    if (!own || !registry) return;
    std::vector<int32_t> shown;
    int64_t z = 1;
    const std::vector<int32_t> children = own->GetModel().children;
    for (int32_t number : children) {
        CGUIFormView* form = FormViewOf(number);
        if (!form) continue;
        CGUIComponent* part = form->GetComponent();
        part->GetModel().z = common::SaturateInt32(z);
        // The next form starts above everything in this one's tree, plus 10. If the first form has
        // Z 1 and its tree reaches 5 above it, the second gets 1 + 5 + 10 = 16. The sum is kept in
        // 64 bits and cut to the 32-bit range only when stored.
        z += int64_t{part->GetMaxZInTree()} - part->GetAbsoluteZ() + 10;
        const CGUIModel& m = part->GetModel();
        if (m.show && m.shownInEditor)
            shown.push_back(number);
        else
            m_model.RemoveForm(number);
    }
    // Keep only shown forms; columns and tables emptied by that go.
    auto& tables = m_model.GetTables();
    for (SFormTable& table : tables) {
        // This also catches what the loop above cannot reach, such as loaded numbers that belong
        // to no child of the group.
        for (auto& forms : table.columns)
            std::erase_if(forms, [&](int32_t n) { return std::find(shown.begin(), shown.end(), n) == shown.end(); });
        std::erase_if(table.columns, [](const std::vector<int32_t>& forms) { return forms.empty(); });
    }
    // Tables go after their empty columns, as only then can a table be seen to be empty. From here
    // on each table has a column and each column a form, which PlaceTable needs to read the very
    // first entry.
    std::erase_if(tables, [](const SFormTable& table) { return table.columns.empty(); });
    for (int32_t number : shown)
        if (!m_model.Find(number, nullptr, nullptr, nullptr)) {
            // The new table has one form and no snap flags, so PlaceTable leaves the form at its
            // own position.
            SFormTable& table = tables.emplace_back();
            table.columns.push_back({number});
        }
    for (const SFormTable& table : tables) PlaceTable(table);
}

// Measures all columns first, because right and bottom snapping need the size of the whole table,
// then sets the forms from the top left corner on. Numbers without a form take no room in either
// pass.
void CGUIFormGroupView::PlaceTable(const SFormTable& table) {
    struct SColumn {
        int32_t width = 0;
        int64_t height = 0;
    };
    std::vector<SColumn> sizes;
    int64_t tableWidth = 0, tableHeight = 0;
    for (const auto& forms : table.columns) {
        SColumn size;
        bool first = true;
        for (int32_t number : forms) {
            CGUIFormView* form = FormViewOf(number);
            if (!form) continue;
            // The top form sets the column's width, and those below only widen it to their
            // minimum. With a top form 200 wide and a second one needing at least 250, the column
            // is 250 wide and both forms get that width.
            if (first)
                size.width = form->GetModel().GetWidth();
            else
                size.width = std::max(size.width, form->GetModel().GetMinWidth());
            first = false;
            size.height += form->GetModel().GetShownHeight();
        }
        tableWidth += size.width;
        tableHeight = std::max(tableHeight, size.height);
        // One entry is added for each column, even when none of its numbers has a form, so that
        // sizes[c] fits the column index below.
        sizes.push_back(size);
    }
    CGUIFormView* anchor = FormViewOf(table.columns.front().front());
    if (!anchor) return;
    const SFormScreen screen = FormScreen();
    float x = table.snap[SFormTable::kSnapLeft] ? 0.0f : anchor->GetComponent()->GetPositionX();
    float y = table.snap[SFormTable::kSnapTop] ? 0.0f : anchor->GetComponent()->GetPositionY();
    // Right and bottom come after left and top and replace their result. On a view 800 wide, a
    // table of 300 starts at x = 500; a table wider than the view starts at a negative x.
    if (table.snap[SFormTable::kSnapRight]) x = static_cast<float>(screen.width - static_cast<double>(tableWidth));
    if (table.snap[SFormTable::kSnapBottom]) y = static_cast<float>(screen.height - static_cast<double>(tableHeight));
    for (size_t c = 0; c < table.columns.size(); ++c) {
        float cy = y;
        for (int32_t number : table.columns[c]) {
            CGUIFormView* form = FormViewOf(number);
            if (!form) continue;
            form->GetComponent()->SetPosition(x, cy);
            form->SetSize(sizes[c].width, form->GetModel().GetShownHeight());
            cy += static_cast<float>(form->GetModel().GetShownHeight());
        }
        x += static_cast<float>(sizes[c].width);
    }
}

void CGUIFormGroupView::OnChildEvent(CGUIComponent* child, CEventSubject*, const IEventArgs* args) {
    if (!child || !args) return;
    CGUIView* childView = child->GetViewPointer();
    if (!childView || childView->GetStateType(1) != kViewKindForm) return;
    auto* form = static_cast<CGUIFormView*>(childView);
    const int32_t number = child->GetPartsNumber();
    const bool byTitle = form->GetDraggedSubPart() == form->GetSubPart(CGUIFormView::kTitleBar);
    const bool focused = form->HasFocus();
    // Stays -1 for a form in no table, and the snap setter and getter ignore such an index.
    int32_t table = -1;
    m_model.Find(number, &table, nullptr, nullptr);
    switch (args->GetType()) {
    case kEventDragBegin:
        // Kept so that a cancelled drag can put the flags back, since the drag steps overwrite
        // them.
        if (byTitle && focused) m_savedSnap = m_model.GetTableSnap(table);
        break;
    case kEventDraging: {
        const auto* drag = static_cast<const SDragingEventArgs*>(args);
        if (drag->reason != 0 || !byTitle || !focused) break;
        const SFormScreen screen = FormScreen();
        // The drag point decides, not the form's frame. On a view 800 x 600, x from 770 on snaps
        // right and x up to 30 snaps left, y from 570 on snaps bottom and y up to 30 snaps top. On
        // a view so small that both zones meet, right and bottom win. All four flags are set at
        // each step, so moving away from an edge releases the table.
        const bool bottom = drag->y >= screen.height - kFormSnapDistance;
        const bool right = drag->x >= screen.width - kFormSnapDistance;
        m_model.SetTableSnapRaw(
            table, {drag->y <= kFormSnapDistance && !bottom, bottom, drag->x <= kFormSnapDistance && !right, right});
        // The position of the latest step, which a drag end with reason 1 gives back to the form.
        m_savedX = child->GetPositionX();
        m_savedY = child->GetPositionY();
        break;
    }
    case kEventDragged: {
        const auto* dragged = static_cast<const SDraggedEventArgs*>(args);
        if (form->GetDraggedSubPart() != form->GetSubPart(CGUIFormView::kIcon) || !focused) break;
        CPartsRegistry* registry = GetRegistry();
        CGUIComponent* target = registry ? registry->FindComponentPointer(dragged->target) : nullptr;
        // A form dropped on itself must stop here, because docking removes the form before it
        // looks for the target.
        if (!target || target == child) break;
        // On another form only the four edges dock; a drop elsewhere on it changes nothing.
        if (CGUIFormView* targetForm = FormViewOf(dragged->target)) {
            CGUIComponent* on = targetForm->GetDroppedSubPart();
            if (on == targetForm->GetSubPart(CGUIFormView::kTopEdge))
                m_model.DockAbove(dragged->target, number);
            else if (on == targetForm->GetSubPart(CGUIFormView::kBottomEdge))
                m_model.DockBelow(dragged->target, number);
            else if (on == targetForm->GetSubPart(CGUIFormView::kLeftEdge))
                m_model.DockLeft(dragged->target, number);
            else if (on == targetForm->GetSubPart(CGUIFormView::kRightEdge))
                m_model.DockRight(dragged->target, number);
        } else {
            // A drop on a part that is no form undocks. The drop point is in screen coordinates
            // and the form's position is relative to the group, so the group's own place is taken
            // off: a drop at (500, 300) with the group at (100, 50) puts the form at (400, 250).
            // The next Arrange gives it a table there.
            m_model.RemoveForm(number);
            float gx = 0.0f, gy = 0.0f;
            GetComponent()->GetScreenPosition(&gx, &gy);
            child->SetPosition(static_cast<float>(dragged->x) - gx, static_cast<float>(dragged->y) - gy);
        }
        break;
    }
    case kEventDragEnd: {
        const auto* end = static_cast<const SDragEndEventArgs*>(args);
        if (end->cancelled && end->reason == 0) m_model.SetTableSnapRaw(table, m_savedSnap);
        if (end->reason == 1 && byTitle && focused) child->SetPosition(m_savedX, m_savedY);
        break;
    }
    case kEventFocus:
        if (CGUIComponent* own = GetComponent()) {
            CGUIModel& m = own->GetModel();
            // Arrange hands out Z in the order of the children, so the focused form, moved to the
            // end, gets the highest.
            m.MoveChildTo(number, static_cast<int32_t>(m.children.size()));
        }
        break;
    default: break;
    }
}

}  // namespace partsengine
