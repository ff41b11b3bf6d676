// The radio-button box (widget kind 9): draws nothing and has no sub-parts; it groups numbered
// check-box parts so that at most one of them is checked. It listens to each grouped box's check
// observers: a box checked unchecks the others (one Changed from the radio box), the checked box
// unchecked is checked again at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUICheckBoxView;

inline constexpr int32_t kViewKindRadioBox = 9;

class CGUIRadioButtonBoxModel {
public:
    // An existing number moves to the end.
    void Add(int32_t number);
    void Remove(int32_t number);
    void Clear();
    // Out of the list without setting changed (a part that no longer exists).
    void Drop(int32_t number);
    bool Contains(int32_t number) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_list.size()); }
    // 0 outside the list.
    int32_t GetAt(int32_t index) const;
    const std::vector<int32_t>& GetList() const { return m_list; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // The count is read one number at a time against the bytes left, never used to reserve.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    // Nothing for an empty list; names through the activity's number-to-name mapping.
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) const;
    bool ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context);

private:
    std::vector<int32_t> m_list;
    bool m_changed = true;
};

class CGUIRadioButtonBoxView final : public common::SuicideRefCounter<CGUIView> {
public:
    CGUIRadioButtonBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);
    ~CGUIRadioButtonBoxView() override;

    int32_t GetStateType(int32_t) override { return kViewKindRadioBox; }
    int32_t GetType() override { return kViewKindRadioBox; }
    // Only Created, once.
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void GetSize(int32_t* width, int32_t* height, int32_t) override { *width = 0, *height = 0; }
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) override {
        return m_model.WriteText(prefix, output, context);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                const IActivityContext* context) override;
    // What the grouped check boxes tell their check observers.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    // Nothing for the box's own number, a number without a part or a part that is not a check box.
    void AddCheckBox(int32_t number);
    void RemoveCheckBox(int32_t number);
    void ClearCheckBoxes();
    void BindCheckBoxes() override;
    // After a load: the listed check boxes are observed; other parts and numbers without a part
    // stay in the list as the image has them (a later bind deals with them as before the save).
    void ObserveCheckBoxes() override;
    bool HasCheckedBox();

    CGUIRadioButtonBoxModel& GetModel() { return m_model; }

private:
    // The view is still its part's and the part still in its scene: a box that was replaced or
    // deleted while a notification still reaches it (it stays in memory until the call scope
    // closes) does nothing.
    bool IsStillShown() const;
    // The check box of a number, made one when the part is of another kind; null without a part
    // and for the box's own number (an activity may list it; the box would replace itself), which
    // binding then drops like a number without a part.
    CGUICheckBoxView* MakeCheckBox(int32_t number);
    // The part's view when it already is a check box.
    CGUICheckBoxView* FindCheckBox(int32_t number) const;
    void OnCheckChanged(IEventSender* sender);

    CGUIRadioButtonBoxModel m_model;
    // False while the box's own unchecking runs, so it does not react to itself.
    bool m_idle = true;
};

}  // namespace partsengine
