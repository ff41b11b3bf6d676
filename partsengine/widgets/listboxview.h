// The list box (widget kind 5): rows of text items with a selection and a hover highlight and a
// vertical scroll bar on the right edge. Clicks select (Selected event), the wheel scrolls three
// items per notch, and the combo box drives one as its drop-down list (MoveHover is its keyboard
// cursor).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/listboxmodel.h"

namespace partsengine {

class CGUIScrollbarView;

inline constexpr int32_t kViewKindListBox = 5;
// The width of the list's scroll bar.
inline constexpr int32_t kListScrollbarWidth = 16;

void RegisterListBoxViewKind();

class CGUIListBoxView final : public CGUICompositeView {
public:
    CGUIListBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindListBox; }
    int32_t GetType() override { return kViewKindListBox; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    int32_t GetWidth(int32_t) override { return m_model.GetWidth(); }
    int32_t GetHeight(int32_t) override { return m_model.GetHeight(); }
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    // Loading neither scrolls to the selection nor announces the view.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    // Clicks select, the wheel scrolls, a mouse move over the list ends keyboard mode; every
    // event is passed on.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIListBoxModel& GetModel() { return m_model; }
    // The list's scroll bar gets the position (and clamps it); the model keeps it as given until
    // the next frame.
    void SetScrollPosition(int32_t first);
    // The same for a position read back with the list: it is given to the bar again once the
    // next rebuild has told the bar the item count.
    void RestoreScrollPosition(int32_t first);
    // Selects (clamped), puts the cursor on index (not clamped), sends Selected and brings the
    // selection into view in the next frame.
    void SelectItem(int32_t index);
    // The keyboard cursor, clamped to the items, scrolled into view at once.
    void MoveHover(int32_t index);
    int32_t GetHoverIndex() const { return m_hover; }
    const std::string& GetHoverItemText() const { return m_model.GetItemText(m_hover); }
    // The list's scroll bar (made one when it is not).
    CGUIScrollbarView* GetScrollbar();
    size_t GetRowCount() const { return m_rows.size(); }
    CGUIComponent* GetRowPart(size_t i) const { return i < m_rows.size() ? m_rows[i] : nullptr; }
    CGUIComponent* GetBackgroundPart() const { return m_background; }
    CGUIComponent* GetSelectionPart() const { return m_selection; }
    CGUIComponent* GetHoverPart() const { return m_hoverPart; }
    CGUIComponent* GetScrollbarPart() const { return m_scrollbar; }

private:
    void Rebuild();
    void BuildHighlight(CGUIComponent* part, int32_t r, int32_t g, int32_t b);
    void BuildBackground(int32_t height);
    void SyncSubParts(const CDrawState* state);
    void OriginOffset(int32_t* ox, int32_t* oy);
    void OnClick(IEventSender* sender, int32_t x, int32_t y);
    // Rows that fit the model's height, at most the item count.
    int32_t VisibleRows() const;

    int32_t m_hover = -1;
    int32_t m_lastSelected = -1;
    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_selection = nullptr;
    CGUIComponent* m_hoverPart = nullptr;
    CGUIComponent* m_scrollbar = nullptr;
    std::vector<CGUIComponent*> m_rows;
    CGUIListBoxModel m_model;
    bool m_scrollToSelection = false;
    bool m_keyboard = false;
    std::optional<int32_t> m_restoredScroll;
};

}  // namespace partsengine
