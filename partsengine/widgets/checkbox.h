// The check box (widget kind 1): a box picture showing whether it is checked and a text label
// beside it, or, in button mode, a toggle button with the caption inside the box. A left release
// over it toggles it; every change is told as ChangedFlg, first to the check observers (the radio
// boxes that group it), then to the view's own observers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/buttonmodel.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUIPartsView;

inline constexpr int32_t kViewKindCheckBox = 1;

class CGUICheckBoxModel {
public:
    CGUICheckBoxModel() = default;

    void SetSize(int32_t w, int32_t h);
    void SetEnabled(bool value);
    // Only the view sets it (SetCheck tells the observers).
    void SetCheckedValue(bool value);
    void SetColour(int32_t r, int32_t g, int32_t b);
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetCGName(const std::string& name);
    void SetOverrideCGName(const std::string& name);
    void SetOverrideCheckCGName(const std::string& name);
    void SetFlatName(const std::string& name);
    void SetOverrideFlatName(const std::string& name);
    void SetOverrideCheckFlatName(const std::string& name);
    void SetText(const std::string& text);
    void SetTextPosition(uint8_t value);
    void SetButtonMode(bool value);
    void SetCharacterSpacing(int32_t value);
    void SetLineSpacing(int32_t value);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    int32_t GetRed() const { return m_r; }
    int32_t GetGreen() const { return m_g; }
    int32_t GetBlue() const { return m_b; }
    const textsurface::CTextSurfaceProperty& GetTextProperty() const { return m_property; }
    const std::string& GetCGName() const { return m_cgName; }
    const std::string& GetOverrideCGName() const { return m_overrideCG; }
    const std::string& GetOverrideCheckCGName() const { return m_overrideCheckCG; }
    const std::string& GetFlatName() const { return m_flatName; }
    const std::string& GetOverrideFlatName() const { return m_overrideFlat; }
    const std::string& GetOverrideCheckFlatName() const { return m_overrideCheckFlat; }
    const std::string& GetText() const { return m_text; }
    uint8_t GetTextPosition() const { return m_textPosition; }
    bool IsButtonMode() const { return m_buttonMode; }
    int32_t GetCharacterSpacing() const { return m_characterSpacing; }
    int32_t GetLineSpacing() const { return m_lineSpacing; }

    // The picture names of a look (EButtonLook), composed when asked: empty while the main name
    // is empty; the overrides count only when it is set.
    std::string GetStateCGName(bool checked, int32_t look) const;
    std::string GetStateFlatName(bool checked, int32_t look) const;

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // False at the first missing field, the fields before it kept. Before data version 37 there
    // are no override names; before 39 the text position is a four-byte field.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // Every property replaced: a missing key takes the value of a new check box.
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_width = 16, m_height = 16;
    bool m_enabled = true;
    bool m_checked = false;
    int32_t m_r = 200, m_g = 200, m_b = 200;
    textsurface::CTextSurfaceProperty m_property;
    std::string m_cgName, m_overrideCG, m_overrideCheckCG;
    std::string m_flatName, m_overrideFlat, m_overrideCheckFlat;
    std::string m_text;
    uint8_t m_textPosition = 4;
    bool m_buttonMode = false;
    int32_t m_characterSpacing = 0, m_lineSpacing = 0;
    bool m_changed = true;
};

class CGUICheckBoxView final : public CGUICompositeView {
public:
    CGUICheckBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindCheckBox; }
    int32_t GetType() override { return kViewKindCheckBox; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The box (its unchecked flat, else CG, else the model's size) with the label beside it.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    bool IsChecked() override { return m_model.IsChecked(); }
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override {
        return m_model.LoadImage(dataVersion, in);
    }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override {
        return m_model.ReadEX(reader);
    }
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    // Nothing while disabled or when the value is the current one; else ChangedFlg(value) to the
    // check observers, then to the view's own observers.
    void SetCheck(bool value);
    // The unchecked normal CG's size when it has one, else the model's (what scripts ask).
    int32_t GetBoxWidth();
    int32_t GetBoxHeight();
    void AddCheckObserver(IEventObserver* observer) { m_checkObservers.AddObserver(observer); }
    void RemoveCheckObserver(IEventObserver* observer) { m_checkObservers.RemoveObserver(observer); }
    bool HasCheckObserver(const IEventObserver* observer) const { return m_checkObservers.HasObserver(observer); }

    CGUICheckBoxModel& GetModel() { return m_model; }
    CGUIComponent* GetBoxPart() { return m_box; }
    CGUIComponent* GetLabelPart() { return m_label; }
    void GetTextOrigin(int32_t w, int32_t h, int32_t* x, int32_t* y) const;
    void RebuildLooks();

private:
    void SetPartsState(int32_t state);
    bool IsOverSubPart();
    void SyncSubParts(const CDrawState* state);
    void BuildLook(CGUIPartsView& view, bool checked, int32_t look, int32_t state);
    void BoxCGSize(int32_t* width, int32_t* height);

    CEventSubject m_checkObservers;
    CGUIComponent* m_box = nullptr;
    CGUIComponent* m_label = nullptr;
    bool m_pressed = false;
    // The values whose ChangedFlg the view's own observers are still to hear.
    std::vector<bool> m_pendingOwn;
    CGUICheckBoxModel m_model;
};

}  // namespace partsengine
