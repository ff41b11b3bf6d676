// The panel (widget kind 12): a rectangle of one colour whose edges can fade out over a band on
// each side, the alpha running from 0 at the edge to the panel's alpha. One sub-part, the body, a
// parts view showing the picture as a construction sprite; a panel lends that picture as an alpha
// clipper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

inline constexpr int32_t kViewKindPanel = 12;

class CGUIPanelModel {
public:
    void SetSize(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    void SetColor(int32_t r, int32_t g, int32_t b, int32_t a);
    int32_t GetRed() const { return m_colour[0]; }
    int32_t GetGreen() const { return m_colour[1]; }
    int32_t GetBlue() const { return m_colour[2]; }
    int32_t GetAlpha() const { return m_colour[3]; }
    // The fade band widths in pixels, stored as given.
    void SetGradationTop(int32_t width) { SetGradation(0, width); }
    void SetGradationBottom(int32_t width) { SetGradation(1, width); }
    void SetGradationLeft(int32_t width) { SetGradation(2, width); }
    void SetGradationRight(int32_t width) { SetGradation(3, width); }
    int32_t GetGradationTop() const { return m_gradation[0]; }
    int32_t GetGradationBottom() const { return m_gradation[1]; }
    int32_t GetGradationLeft() const { return m_gradation[2]; }
    int32_t GetGradationRight() const { return m_gradation[3]; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Ten int32 at every data version; what was read before a short end stays.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // A missing array or element reads as 0 (a panel read without "色" is transparent black).
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    void SetGradation(int index, int32_t width);

    int32_t m_width = 200;
    int32_t m_height = 200;
    int32_t m_colour[4] = {220, 220, 220, 255};
    int32_t m_gradation[4] = {0, 0, 0, 0};
    bool m_changed = true;
};

class CGUIPanelView final : public CGUICompositeView {
public:
    CGUIPanelView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindPanel; }
    int32_t GetType() override { return kViewKindPanel; }
    // The size change grows the panel (no clamping); the picture is drawn again when the model
    // changed, then the body is placed at the part's origin offset.
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    void GetSize(int32_t* width, int32_t* height, int32_t) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override { return m_model.LoadImage(in); }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override {
        return m_model.ReadEX(reader);
    }
    std::shared_ptr<quabbit::CSprite> GetClipSprite() override;

    CGUIPanelModel& GetModel() { return m_model; }
    CGUIComponent* GetBody() const { return m_body; }
    // How many times the picture was laid out (drawn again) in the view's life.
    int32_t GetLayoutCount() const { return m_layouts; }

private:
    void LayOut();
    void PlaceBody(const CDrawState* state);

    CGUIPanelModel m_model;
    CGUIComponent* m_body = nullptr;
    int32_t m_layouts = 0;
};

}  // namespace partsengine
