// The form group (widget kind 14): docks its child forms into tables of side-by-side columns,
// each column a stack of forms. A table moves with its first form, snaps to the screen edges while
// a form is dragged near them by its title bar, and takes a form whose icon is dropped on one of
// its forms' edges. Draws nothing itself and measures 0 x 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUIFormView;

inline constexpr int32_t kViewKindFormGroup = 14;
// How near (in view pixels) a dragged title bar must come to a screen edge to snap its table.
inline constexpr int32_t kFormSnapDistance = 30;

struct SFormTable {
    enum : int32_t { kSnapTop, kSnapBottom, kSnapLeft, kSnapRight };
    // Columns left to right, each a stack of form numbers top to bottom.
    std::vector<std::vector<int32_t>> columns;
    std::array<bool, 4> snap = {false, false, false, false};
};

class CGUIFormGroupModel {
public:
    std::vector<SFormTable>& GetTables() { return m_tables; }
    const std::vector<SFormTable>& GetTables() const { return m_tables; }
    int32_t GetTableCount() const { return static_cast<int32_t>(m_tables.size()); }
    void AddTable() { m_tables.emplace_back(); }
    void AddColumn(int32_t table);
    // Takes the form out of where it stands, then appends it to the column when that exists. The
    // table is the one the index named before the removal: when the removal deleted it the form
    // goes nowhere.
    void AddForm(int32_t table, int32_t column, int32_t form);
    // Bottom wins over top, right over left.
    void SetTableSnap(int32_t table, bool top, bool bottom, bool left, bool right);
    // Stored as given (the script's own setter).
    void SetTableSnapRaw(int32_t table, const std::array<bool, 4>& snap);
    // All false out of range.
    std::array<bool, 4> GetTableSnap(int32_t table) const;
    int32_t GetColumnCount(int32_t table) const;
    int32_t GetFormCount(int32_t table, int32_t column) const;
    int32_t GetFormNumber(int32_t table, int32_t column, int32_t index) const;
    // Out of the first column holding it; a column left empty goes, and a table left without
    // columns. The index of a table that went, else -1.
    int32_t RemoveForm(int32_t form);
    // Where the form stands; false when in no table.
    bool Find(int32_t form, int32_t* table, int32_t* column, int32_t* index) const;
    void DockLeft(int32_t target, int32_t form) { Dock(target, form, 0); }
    void DockRight(int32_t target, int32_t form) { Dock(target, form, 1); }
    void DockAbove(int32_t target, int32_t form) { Dock(target, form, 2); }
    void DockBelow(int32_t target, int32_t form) { Dock(target, form, 3); }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Counts are read one entry at a time against the bytes left; a short record fails, what was
    // read stays.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    // An empty column writes no form-number line: the text reader refuses an empty array.
    bool WriteText(const std::string& prefix, std::string& output) const;
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    // 0 left, 1 right, 2 above, 3 below.
    void Dock(int32_t target, int32_t form, int32_t side);

    std::vector<SFormTable> m_tables;
};

class CGUIFormGroupView final : public CGUICompositeView {
public:
    CGUIFormGroupView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindFormGroup; }
    int32_t GetType() override { return kViewKindFormGroup; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void GetSize(int32_t* width, int32_t* height, int32_t) override { *width = *height = 0; }
    int32_t GetWidth(int32_t) override { return 0; }
    int32_t GetHeight(int32_t) override { return 0; }
    void SetFocus(bool) override {}
    void OnChildEvent(CGUIComponent* child, CEventSubject* source, const IEventArgs* args) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override { return m_model.LoadImage(in); }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override {
        return m_model.ReadEX(reader);
    }

    CGUIFormGroupModel& GetModel() { return m_model; }
    // Which edges of the form may show: left, right, top, bottom.
    std::array<bool, 4> GetSideFlags(int32_t form) const;
    // The first form of the form's table, and of its column; null when that is no form.
    CGUIComponent* GetAnchorForm(int32_t form) const;
    CGUIComponent* GetColumnTopForm(int32_t form) const;
    // The snap flags of the form's table; all false in no table.
    std::array<bool, 4> GetSnapOf(int32_t form) const;
    // The Z order, the tables cleaned against the shown forms, and every table placed.
    void Arrange();

private:
    CGUIFormView* FormViewOf(int32_t number) const;
    void PlaceTable(const SFormTable& table);

    CGUIFormGroupModel m_model;
    std::array<bool, 4> m_savedSnap = {false, false, false, false};
    float m_savedX = 0.0f;
    float m_savedY = 0.0f;
};

}  // namespace partsengine
