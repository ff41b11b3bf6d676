// The combo box (widget kind 6): a one-line box showing the selected item's text, a drop button
// and a drop-down list box that opens below the box, or above it near the bottom of the view.
// The combo keeps its items in its own model and in the list's at once; a selection always
// comes back from the list as its Selected event, which closes the list and sets the text.
#pragma once

#include <array>
#include <cstdint>

#include "partsengine/widgets/comboboxmodel.h"
#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/plaincg.h"

namespace partsengine {

class CGUIListBoxView;

inline constexpr int32_t kViewKindComboBox = 6;

void RegisterComboBoxViewKind();

class CGUIComboBoxView final : public CGUICompositeView {
public:
    CGUIComboBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindComboBox; }
    int32_t GetType() override { return kViewKindComboBox; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    int32_t GetWidth(int32_t) override { return m_model.GetWidth(); }
    int32_t GetHeight(int32_t) override { return m_model.GetHeight(); }
    void OnLostFocus() override { Close(); }
    // The open list's targets go to the back list.
    void CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIComboBoxModel& GetModel() { return m_model; }
    // Both lists.
    void AddItem(const std::string& text);
    void InsertItem(int32_t index, const std::string& text);
    void SetItemText(int32_t index, const std::string& text);
    void RemoveItem(int32_t index);
    // The selected indices and the text stay.
    void ClearItems();
    // The combo's selection, then the list's (which sends Selected and so sets the text).
    void SetSelectedIndex(int32_t index);
    void SetListScrollPosition(int32_t first);
    bool IsListOpen() const;
    CGUIListBoxView* GetList();
    CGUIComponent* GetListPart() const { return m_listPart; }
    CGUIComponent* GetTextPart() const { return m_textPart; }
    CGUIComponent* GetBackgroundPart() const { return m_background; }
    CGUIComponent* GetDropButtonPart() const { return m_button; }

private:
    void Open();
    void Close();
    void Rebuild();
    void SyncSubParts(const CDrawState* state);
    // The list's own selection as a script's (request, selection, cursor, Selected).
    void SelectInList(int32_t index);
    void SyncListFromModel();

    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_textPart = nullptr;
    CGUIComponent* m_button = nullptr;
    CGUIComponent* m_listPart = nullptr;
    CGUIComboBoxModel m_model;
    // The drop button's normal, on-cursor and pressed look.
    std::array<CGUIPlainCG, 3> m_looks;
};

}  // namespace partsengine
