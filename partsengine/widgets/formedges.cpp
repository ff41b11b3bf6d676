// The form's edges: four detection strips straddling its sides that a drag resizes it from, shown
// on the sides its form group leaves free, and two highlights that mark the edge under the cursor.
#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputkeys.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"

namespace partsengine {

void CGUIFormView::LayOutEdges(int32_t w, int32_t h) {
    const int32_t tall = common::SaturateInt32(int64_t{h} + kEdge), wide = common::SaturateInt32(int64_t{w} + kEdge);
    Detect(m_parts[kLeftEdge], kEdge, tall);
    Detect(m_parts[kRightEdge], kEdge, tall);
    Detect(m_parts[kTopEdge], wide, kEdge);
    Detect(m_parts[kBottomEdge], wide, kEdge);
    SetPanel(m_parts[kVHighlight], kEdge, tall, 100, 100, 255, 150);
    SetPanel(m_parts[kHHighlight], wide, kEdge, 100, 100, 255, 150);
}

void CGUIFormView::ShowEdges() {
    // Left, right, top, bottom: the sides not joined to another form of the group.
    std::array<bool, 4> free = {true, true, true, true};
    if (CGUIFormGroupView* group = GetGroup()) free = group->GetSideFlags(GetComponent()->GetPartsNumber());
    const bool r = m_model.IsResizable();
    // While the button is held every edge stays, so that a drag under way keeps its edge.
    const bool held = guiinput::IsKeyDown(1);
    // A folded form is no taller than its title bar.
    const bool folded = m_model.IsFolded();
    m_parts[kLeftEdge]->GetModel().show = held || (r && free[0]);
    m_parts[kRightEdge]->GetModel().show = held || (r && free[1]);
    m_parts[kTopEdge]->GetModel().show = held || (r && free[2] && !folded);
    m_parts[kBottomEdge]->GetModel().show = held || (r && free[3] && !folded);
    for (ESubPart edge : {kLeftEdge, kRightEdge, kTopEdge, kBottomEdge})
        m_parts[edge]->GetModel().onCursorTransparent = !r;
}

bool CGUIFormView::IsOverEdge(ESubPart edge, bool cursor, int32_t x, int32_t y) const {
    CGUIView* view = m_parts[edge]->GetViewPointer();
    return cursor && m_parts[edge]->GetModel().show && view && view->HitTest(x, y, 1);
}

void CGUIFormView::HighlightEdgesUnderCursor() {
    // Hit tests take the cursor's window pixels, not the event's view coordinates.
    int32_t x = 0, y = 0;
    const bool cursor = guiinput::ReadCursor(x, y);
    for (const auto& [light, first, second] : {std::array<ESubPart, 3>{kVHighlight, kLeftEdge, kRightEdge},
                                               std::array<ESubPart, 3>{kHHighlight, kTopEdge, kBottomEdge}}) {
        const ESubPart edge = IsOverEdge(first, cursor, x, y)    ? first
                              : IsOverEdge(second, cursor, x, y) ? second
                                                                 : kSubPartCount;
        CGUIComponent* part = m_parts[light];
        part->GetModel().show = edge != kSubPartCount;
        if (edge != kSubPartCount) part->SetPosition(m_parts[edge]->GetPositionX(), m_parts[edge]->GetPositionY());
    }
}

void CGUIFormView::GrabEdgesUnderCursor(int32_t index) {
    // A press anywhere else lets go of the edges: a click on an edge that never became a drag (no
    // DragEnd) must not keep the title bar from moving the form.
    int32_t x = 0, y = 0;
    const bool cursor = IsEdge(index) && guiinput::ReadCursor(x, y);
    for (ESubPart edge : {kLeftEdge, kRightEdge, kTopEdge, kBottomEdge})
        m_grab[edge - kLeftEdge] = IsOverEdge(edge, cursor, x, y);
}

}  // namespace partsengine
