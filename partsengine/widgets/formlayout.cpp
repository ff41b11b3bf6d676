// The form's layout: the sub-parts' sizes, made again when the model changed, and their places,
// set every frame (the origin mode and the content may change without the model).
#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/scrollbarview.h"

namespace partsengine {

// Clears the request before the size test, so a form without area is not laid out again until the
// flag is set anew. Only sizes and contents are made here; PlacePerFrame sets the positions.
void CGUIFormView::LayOut() {
    m_model.SetLayoutNeeded(false);
    const int32_t w = m_model.GetWidth(), h = m_model.GetShownHeight();
    if (w < 1 || h < 1) return;
    LayOutClient();
    const auto& caption = m_model.GetCaptionColour();
    SetPanel(m_parts[kBackground], w, h, caption[0], caption[1], caption[2], 255);
    LayOutTitle();
    Detect(m_parts[kTitleBar], w, kTitleBarHeight);
    LayOutEdges(w, h);
    LayOutIcon();
    // The dock line, which an icon drag stretches and turns.
    SetPanel(m_parts[kDragLine], 1, 3, 255, 0, 0, 150);
}

void CGUIFormView::LayOutClient() {
    const int32_t w = m_model.GetWidth(), h = m_model.GetShownHeight();
    int32_t cw = 0, ch = 0;
    if (CGUIComponent* content = GetContent())
        if (CGUIView* view = content->GetViewPointer()) view->GetSize(&cw, &ch, 1);
    // The room inside the frame; a bar for one axis takes room from the other.
    const int64_t roomW = int64_t{w} - kFrameWidth;
    const int64_t roomH = int64_t{h} - m_model.GetTitleBarIncrease() - kFrameHeight;
    // One second look is enough, because a bar only ever takes room away. With a room of 100 x 100
    // and content of 100 x 150, the height does not fit; the vertical bar narrows the room to 100
    // - kBarWidth, so the width no longer fits either and both bars are needed.
    bool hFits = roomW >= cw, vFits = roomH >= ch;
    if (!hFits && vFits)
        vFits = roomH - kBarWidth >= ch;
    else if (hFits && !vFits)
        hFits = roomW - kBarWidth >= cw;
    // The vertical bar stands beside the client area and costs width, the horizontal one stands
    // below it and costs height, so each size depends on the other axis's fit.
    m_clientWidth = common::SaturateInt32(roomW - (vFits ? 0 : kBarWidth));
    m_clientHeight = common::SaturateInt32(roomH - (hFits ? 0 : kBarWidth));
    const auto& colour = m_model.GetClientColour();
    CGUIComponent* client = m_parts[kClient];
    const bool shown = m_clientWidth > 0 && m_clientHeight > 0;
    client->GetModel().show = shown;
    // An area of no size keeps a clear 1 x 1 panel.
    if (shown)
        SetPanel(client, m_clientWidth, m_clientHeight, colour[0], colour[1], colour[2], 255);
    else
        SetPanel(client, 1, 1, colour[0], colour[1], colour[2], 0);
    // A form below kBarsFrom on either side shows no bars, and ScrollContent then takes the scroll
    // position as 0.
    const bool barsAllowed = h >= kBarsFrom && w >= kBarsFrom;
    LayOutBar(GetVerticalBar(), m_parts[kVScroll], !vFits && barsAllowed, m_clientHeight, ch);
    LayOutBar(GetHorizontalBar(), m_parts[kHScroll], !hFits && barsAllowed, m_clientWidth, cw);
}

// Both bars are given thickness first and length second, the horizontal one too. The amounts are
// the content's and the client area's sizes, so the scroll position can serve directly as the
// content's shift. A hidden bar keeps its last values.
void CGUIFormView::LayOutBar(CGUIScrollbarView* bar, CGUIComponent* part, bool shown, int32_t length, int32_t total) {
    part->GetModel().show = shown;
    if (!bar || !shown) return;
    CGUIScrollbarModel& m = bar->GetModel();
    m.SetSize(kBarWidth, length);
    m.SetPrevSize(kBarWidth);
    m.SetNextSize(kBarWidth);
    m.SetTotalScrollAmount(total);
    m.SetDisplayAmount(length);
}

void CGUIFormView::LayOutTitle() {
    CGUIPartsView* text = m_parts[kTitleText]->GetPartsView();
    if (!text) return;
    text->EnsureSpriteKind(kKindText, 1);
    textsurface::CTextSurfaceProperty font;
    font.fontType = 0;
    font.size = kTitleFontSize;
    font.colour = {255, 255, 255, 255};
    font.weight = 0.0f;
    font.edge = 0.0f;
    font.edgeColour = {0, 0, 0, 255};
    text->SetTextProperty(font, 1);
    text->SetText(m_model.GetTitle(), 1);
}

void CGUIFormView::LayOutIcon() {
    CGUIComponent* icon = m_parts[kIcon];
    // Without a picture, a white square.
    if (m_model.GetIcon().empty()) {
        // The same part may have shown a picture before, whose scale would otherwise distort the
        // square.
        icon->GetModel().scaleX = icon->GetModel().scaleY = 1.0f;
        SetPanel(icon, kIconSize, kIconSize, 255, 255, 255, 255);
    } else if (CGUIPartsView* view = icon->GetPartsView()) {
        // The picture scaled to the icon's size.
        view->SetCG(m_model.GetIcon(), 0, 1);
        const int32_t cgW = view->GetWidth(1), cgH = view->GetHeight(1);
        icon->GetModel().scaleX = cgW > 0 ? static_cast<float>(kIconSize) / static_cast<float>(cgW) : 1.0f;
        icon->GetModel().scaleY = cgH > 0 ? static_cast<float>(kIconSize) / static_cast<float>(cgH) : 1.0f;
    }
}

// The client area is measured again before ScrollContent, which uses its size and the bars'
// visibility from this same frame.
void CGUIFormView::PlacePerFrame() {
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const int32_t mode = owner->GetModel().originMode;
    const int32_t ox = GetAnchorOffsetX(mode, GetWidth(1)), oy = GetAnchorOffsetY(mode, GetHeight(1));
    m_offsetX = ox;
    m_offsetY = oy;
    TakeOverSettings();
    // An unfocused form's frame is lighter.
    const bool focused = HasFocus() || owner->FindFocusedInTree() != nullptr;
    for (int32_t& c : m_parts[kBackground]->GetModel().addColor) c = focused ? 0 : 30;
    PlaceSubParts(ox, oy);
    ShowEdges();
    LayOutClient();
    ScrollContent(ox, oy);
}

void CGUIFormView::PlaceSubParts(int32_t ox, int32_t oy) {
    const int32_t w = GetWidth(1), h = GetHeight(1);
    const int64_t clientTop = int64_t{kTitleBarHeight} + m_model.GetTitleBarIncrease();
    // Takes places measured from the form's top left corner and adds the origin shift, so the
    // sub-parts move together when the origin mode changes. The sums are made in 64 bits and
    // cannot overflow.
    const auto at = [&](ESubPart index, int64_t x, int64_t y) {
        m_parts[index]->SetPosition(static_cast<float>(x + ox), static_cast<float>(y + oy));
    };
    at(kBackground, 0, 0);
    at(kClient, kBorder, clientTop);
    at(kTitleText, kTitleTextX, kTitleTextY);
    // The text area runs from the text's own place, before the origin shift, to the close button.
    if (CGUIPartsView* text = m_parts[kTitleText]->GetPartsViewIfAny())
        text->SetTextSurfaceArea(0, 0, common::SaturateInt32(int64_t{w} - kTitleTextX - kTitleBarHeight),
                                 common::SaturateInt32(int64_t{h} - kTitleTextY), 1);
    at(kVScroll, int64_t{w} - kBorder, clientTop);
    at(kHScroll, kBorder, int64_t{h} - kBorder);
    // The title bar moves with the others, so its detection stays over the drawn bar.
    at(kTitleBar, 0, 0);
    at(kCloseButton, w, 0);
    m_parts[kCloseButton]->GetModel().show = m_model.IsCloseButtonEnabled();
    // The edges lie across the border: the left and top ones start kEdgeOut outside the form, the
    // right and bottom ones kEdgeOut inside its far sides.
    at(kLeftEdge, -kEdgeOut, -kEdgeOut);
    at(kRightEdge, int64_t{w} - kEdgeOut, -kEdgeOut);
    at(kTopEdge, -kEdgeOut, -kEdgeOut);
    at(kBottomEdge, -kEdgeOut, int64_t{h} - kEdgeOut);
    at(kIcon, kBorder, kBorder);
    // A shown dock line stays where the drag put it.
    if (!m_parts[kDragLine]->GetModel().show) at(kDragLine, 0, 0);
    for (ESubPart index : {kDragLine, kVHighlight, kHHighlight}) m_parts[index]->GetModel().onCursorTransparent = true;
}

// The layout offset holds the fixed corner of the client area, and the position holds only the
// scrolling.
void CGUIFormView::ScrollContent(int32_t ox, int32_t oy) {
    CGUIComponent* content = GetContent();
    if (!content) return;
    CGUIScrollbarView* vbar = GetVerticalBar();
    CGUIScrollbarView* hbar = GetHorizontalBar();
    // A hidden bar counts as 0 whatever its model still holds, so content that fits again returns
    // to its start.
    const int32_t v = vbar && m_parts[kVScroll]->GetModel().show ? vbar->GetModel().GetScrollPosition() : 0;
    const int32_t hp = hbar && m_parts[kHScroll]->GetModel().show ? hbar->GetModel().GetScrollPosition() : 0;
    const int64_t clientTop = int64_t{kTitleBarHeight} + m_model.GetTitleBarIncrease();
    content->SetLayoutOffset(static_cast<float>(kBorder + ox), static_cast<float>(clientTop + oy));
    content->SetPosition(static_cast<float>(-hp), static_cast<float>(-v));
    // The clip area is in the content's own coordinates and moves against the position. Scrolled
    // down by 40 with a client height of 200, the content sits at -40 and shows its rows 40 to
    // 240, which fall exactly on the client area.
    content->SetClipArea(hp, v, m_clientWidth, m_clientHeight);
    if (vbar) vbar->GetModel().SetTotalAmountLink(content->GetPartsNumber());
    if (hbar) hbar->GetModel().SetTotalAmountLink(content->GetPartsNumber());
}

}  // namespace partsengine
