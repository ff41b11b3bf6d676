// The spin box (widget kind 11): a text box showing a number with a fixed count of decimals, and
// an up "▲" and a down "▼" button at its right end. The buttons, the arrow keys and the wheel
// step the value by the increment; a number typed and fixed sets it; the value stays within its
// bounds. Changed follows each update in which the value differs from the one last announced,
// Fixed each step and each fixing of the field.
#pragma once

#include <cstdint>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/spinboxmodel.h"

namespace partsengine {

class CGUITextBoxView;

inline constexpr int32_t kViewKindSpinBox = 11;

void RegisterSpinBoxViewKind();

class CGUISpinBoxView final : public CGUICompositeView {
public:
    CGUISpinBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindSpinBox; }
    int32_t GetType() override { return kViewKindSpinBox; }
    void GetSize(int32_t* width, int32_t* height, int32_t) override;
    int32_t GetWidth(int32_t) override { return m_model.GetWidth(); }
    int32_t GetHeight(int32_t) override { return m_model.GetHeight(); }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The field takes and loses the focus with the box.
    void OnFocus() override;
    void OnLostFocus() override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    void OnRecordRead() override { ShowValue(); }
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUISpinBoxModel& GetModel() { return m_model; }
    // The value into the field, as the model formats it.
    void ShowValue();
    // The value moves by n steps (clamped), the field shows it, and Fixed follows.
    void Step(int64_t n);
    CGUITextBoxView* GetField();
    CGUIComponent* GetFieldPart() const { return m_field; }
    CGUIComponent* GetUpPart() const { return m_up; }
    CGUIComponent* GetDownPart() const { return m_down; }

private:
    void Layout();
    void Place(const CDrawState* state);
    // The field's text read as one number; false when it does not start with one.
    bool ReadField(float* value);

    CGUIComponent* m_field = nullptr;
    CGUIComponent* m_up = nullptr;
    CGUIComponent* m_down = nullptr;
    CGUISpinBoxModel m_model;
    float m_lastReported = 0.0f;
};

}  // namespace partsengine
