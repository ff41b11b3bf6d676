/*
 * Keeps a panel's size, colour and fade widths, stores them in binary and text form, and turns
 * them into a picture shown by one sub-part. Setters and loaders share one changed flag with the
 * view: Update tests it, and LayOut clears it and queues the fill and the fades on the body's
 * parts view. PlaceBody is called on every Update, so the owner's origin and input settings reach
 * the body without a redraw. The sub-parts are updated after that, once the body has its picture
 * and position.
 */
#include "partsengine/widgets/panel.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/modelfield.h"

namespace partsengine {

namespace {

// Callers add in 64 bits first, so a sum past the int32 range stops at the limit instead of
// overflowing: 2147483647 + 10 stays 2147483647.
int32_t PanelSaturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- Model

void CGUIPanelModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, width, m_changed);
    Assign(m_height, height, m_changed);
}

void CGUIPanelModel::SetColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    const int32_t values[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) Assign(m_colour[i], values[i], m_changed);
}

// The index is 0 top, 1 bottom, 2 left, 3 right and is not checked; the four public setters pass
// constants. The saved image and the text form use the same order.
void CGUIPanelModel::SetGradation(int index, int32_t width) { Assign(m_gradation[index], width, m_changed); }

// The field order is the format: width, height, four colour components, four fade widths.
// LoadImage reads in this order, so the two must change together.
bool CGUIPanelModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    for (int32_t v : m_colour) out.WriteInt32(v);
    for (int32_t v : m_gradation) out.WriteInt32(v);
    return true;
}

bool CGUIPanelModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Raised before the first read, so that a record that ends early still causes a redraw with
    // the values that did arrive.
    m_changed = true;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height)) return false;
    for (int32_t& v : m_colour)
        if (!in.ReadInt32(v)) return false;
    for (int32_t& v : m_gradation)
        if (!in.ReadInt32(v)) return false;
    return true;
}

// The three labels are the keys ReadEX looks up, converted to cp932 in both places; a label
// changed here must change there too.
bool CGUIPanelModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    writer.WriteLine(common::Cp932("サイズ") + common::FormatString(" = [%d, %d]", m_width, m_height));
    writer.WriteLine(common::Cp932("色") +
                     common::FormatString(" = [%d, %d, %d, %d]", m_colour[0], m_colour[1], m_colour[2], m_colour[3]));
    writer.WriteLine(common::Cp932("アルファグラデーション") + common::FormatString(" = [%d, %d, %d, %d]",
                                                                                    m_gradation[0], m_gradation[1],
                                                                                    m_gradation[2], m_gradation[3]));
    return true;
}

bool CGUIPanelModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(common::Cp932(utf8))); };
    const auto size = array("サイズ");
    // These assignments bypass the setters, which is why the changed flag is raised by hand at the
    // end. Without a size array the panel becomes 0 by 0, and LayOut then leaves the old picture
    // standing.
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    const auto colour = array("色");
    for (int32_t i = 0; i < 4; ++i) m_colour[i] = colour.GetInt(i, 0);
    const auto gradation = array("アルファグラデーション");
    for (int32_t i = 0; i < 4; ++i) m_gradation[i] = gradation.GetInt(i, 0);
    m_changed = true;
    return true;
}

// ---- View

CGUIPanelView::CGUIPanelView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    // The component set creates the body; the view keeps a plain pointer to it and tests it for
    // null before use.
    m_body = GetComponentSet().CreateComponent();
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

void CGUIPanelView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

std::shared_ptr<quabbit::CSprite> CGUIPanelView::GetClipSprite() {
    CGUIView* view = m_body ? m_body->GetViewPointer() : nullptr;
    return view ? view->GetClipSprite() : nullptr;
}

void CGUIPanelView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0) {
        m_model.SetSize(PanelSaturate(int64_t{m_model.GetWidth()} + widthChange),
                        PanelSaturate(int64_t{m_model.GetHeight()} + heightChange));
        // Raised even if saturation left the size as it was, so a non-zero size change leads to a
        // layout in this same Update.
        m_model.SetChanged(true);
    }
    GetComponentSet().UpdateHover();
    if (m_model.IsChanged()) LayOut();
    PlaceBody(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

void CGUIPanelView::LayOut() {
    // Cleared before the early returns below, so a panel that can't be drawn now is not tried
    // again until the model changes once more.
    m_model.SetChanged(false);
    if (!m_body) return;
    CGUIPartsView* view = m_body->GetPartsView();
    if (!view) return;
    view->SetClickReported(false);
    const int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
    // A panel of no area keeps the picture it had.
    if (w < 1 || h < 1) return;
    ++m_layouts;
    // The steps of the previous layout go first; otherwise the new fill and fades would be added
    // behind them.
    view->ClearConstructionProcess(1);
    view->SetConstructionSurface(w, h);
    const int32_t a = m_model.GetAlpha();
    view->AddConstructionFillWithAlpha(w, h, m_model.GetRed(), m_model.GetGreen(), m_model.GetBlue(), a);
    // A band is cut to the panel's own extent, so a top fade of 300 on a panel 200 high covers 200
    // rows.
    const int32_t top = std::min(m_model.GetGradationTop(), h);
    const int32_t bottom = std::min(m_model.GetGradationBottom(), h);
    const int32_t left = std::min(m_model.GetGradationLeft(), w);
    const int32_t right = std::min(m_model.GetGradationRight(), w);
    if (top != 0) view->AddConstructionAlphaMapGradation(0, w, top, 0, a);
    // The far bands start inside the edge and run from the panel's alpha down to 0: with h 200 and
    // bottom 30 the band begins at row 170.
    if (bottom != 0) view->AddConstructionAlphaMapGradation(h - bottom, w, bottom, a, 0);
    if (left != 0) view->AddConstructionAlphaMapGradation2(0, left, h, 0, a);
    if (right != 0) view->AddConstructionAlphaMapGradation2(w - right, right, h, a, 0);
    view->BuildConstruction(1);
}

void CGUIPanelView::PlaceBody(const CDrawState* state) {
    // A null state counts as visible. While the part is hidden the body keeps its last position
    // and settings.
    if (!m_body || (state && !state->visible)) return;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const CGUIModel& own = owner->GetModel();
    const int32_t w = GetWidth(1), h = GetHeight(1);
    const int32_t mode = own.originMode;
    // Modes 1 to 9 form a grid, three columns by three rows from the top left; other values give
    // no offset. A 200 by 100 panel in mode 6 puts the body at (-200, -50), in mode 5 at (-100,
    // -50).
    const int32_t dx = mode == 2 || mode == 5 || mode == 8 ? -(w / 2) : mode == 3 || mode == 6 || mode == 9 ? -w : 0;
    const int32_t dy = mode >= 4 && mode <= 6 ? -(h / 2) : mode >= 7 && mode <= 9 ? -h : 0;
    m_body->SetPosition(static_cast<float>(dx), static_cast<float>(dy));
    CGUIModel& body = m_body->GetModel();
    body.soundNames[2] = own.soundNames[2];
    body.soundNames[3] = own.soundNames[3];
    body.pixelTest = own.pixelTest;
    body.onCursorTransparent = own.onCursorTransparent;
    body.swipe = own.swipe;
    body.clickAllowed = own.clickAllowed;
}

}  // namespace partsengine
