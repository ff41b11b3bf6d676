// The button (widget kind 0): one picture part whose three state sprites hold pictures built from
// the button's model: a state flat, a state CG with the caption on top, or the drawn default look
// (or another widget's look provider) with the caption on top. The picture part's own controller
// switches the pictures, plays the sounds and raises the clicks the button passes on.
#pragma once

#include <cstdint>

#include "partsengine/widgets/buttonmodel.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUIPartsView;

inline constexpr int32_t kViewKindButton = 0;

// Registers the widget kinds built so far with the component factory.
void RegisterWidgetViewKinds();

class CGUIButtonView final : public CGUICompositeView {
public:
    CGUIButtonView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindButton; }
    int32_t GetType() override { return kViewKindButton; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The enabled (or disabled) state flat's size, else that state CG's, else the model's; a
    // state flat name that loads nothing leaves the outputs as they were.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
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
    // A click of the picture part is dropped while the button is disabled.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIButtonModel& GetModel() { return m_model; }
    CGUIComponent* GetPicturePart() { return m_picture; }
    // Where the caption starts inside a picture of w x h; (0, 0) for a position outside 1..9.
    void GetTextOrigin(int32_t w, int32_t h, int32_t* x, int32_t* y) const;
    void RebuildLooks();

private:
    void SyncSubPart(const CDrawState* state);
    void BuildLook(CGUIPartsView& view, int32_t look, int32_t state);
    void BuildCGLook(CGUIPartsView& view, const std::string& name, int32_t state);
    void BuildConstructedLook(CGUIPartsView& view, IAddConstructionPartsProcess* provider, int32_t state,
                              bool shiftText);

    CGUIComponent* m_picture = nullptr;
    CGUIButtonModel m_model;
};

}  // namespace partsengine
