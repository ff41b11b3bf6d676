// Dragging a form: the title bar moves it, an edge resizes it, the icon draws the line to where it
// docks. A form in a form group moves as its table: the table's first form (the anchor) takes the
// position, the first form of its column the width; the group then places the rest. Where it
// docks is left to the group, which asks the form the icon was dropped on.
#include <cmath>

#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"

namespace partsengine {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

CGUIComponent* CGUIFormView::GetAnchorForm() const {
    CGUIComponent* own = GetComponent();
    CGUIFormGroupView* group = GetGroup();
    CGUIComponent* anchor = group ? group->GetAnchorForm(own->GetPartsNumber()) : nullptr;
    return anchor ? anchor : own;
}

void CGUIFormView::BeginDrag(int32_t index) {
    m_dragged = m_parts[index];
    if (index != kTitleBar && !IsEdge(index)) return;
    // Where the drag starts from: the anchor's position, the column's width, and the height of
    // the form that a bottom edge or a bottom snap resizes (this one), else of the column's top.
    CGUIFormGroupView* group = GetGroup();
    const int32_t number = GetComponent()->GetPartsNumber();
    CGUIComponent* anchor = GetAnchorForm();
    CGUIComponent* top = group ? group->GetColumnTopForm(number) : nullptr;
    if (!top) top = GetComponent();
    m_startX = anchor->GetPositionX();
    m_startY = anchor->GetPositionY();
    CGUIView* topView = top->GetViewPointer();
    m_startWidth = topView ? topView->GetWidth(1) : 0;
    const bool snappedBottom = group && group->GetSnapOf(number)[SFormTable::kSnapBottom];
    CGUIView* heightFrom = IsGrabbed(kBottomEdge) || snappedBottom ? this : topView;
    m_startHeight = heightFrom ? heightFrom->GetHeight(1) : 0;
}

void CGUIFormView::DragTo(int32_t index, const IEventArgs* args) {
    const auto* drag = static_cast<const SDragingEventArgs*>(args);
    const int64_t dx = int64_t{drag->x} - drag->startX, dy = int64_t{drag->y} - drag->startY;
    if (IsEdge(index))
        ResizeFromEdges(dx, dy);
    else if (index == kTitleBar && !IsAnyEdgeGrabbed())
        MoveByTitleBar(dx, dy);
    else if (index == kIcon)
        StretchDockLine(args, dx, dy);
}

void CGUIFormView::ResizeFromEdges(int64_t dx, int64_t dy) {
    CGUIFormGroupView* group = GetGroup();
    const int32_t number = GetComponent()->GetPartsNumber();
    CGUIComponent* anchor = GetAnchorForm();
    const std::array<bool, 4> snap = group ? group->GetSnapOf(number) : std::array<bool, 4>{};
    // A left or top edge moves the form as much as it shrinks it.
    int64_t x = static_cast<int64_t>(m_startX), y = static_cast<int64_t>(m_startY);
    int64_t w = m_startWidth, h = m_startHeight;
    if (IsGrabbed(kLeftEdge)) x += dx, w -= dx;
    if (IsGrabbed(kRightEdge)) w += dx;
    if (IsGrabbed(kTopEdge)) y += dy, h -= dy;
    if (IsGrabbed(kBottomEdge)) h += dy;
    // The column's top form takes the width; the height goes to it too, unless the bottom is
    // held or snapped, when this form takes it.
    CGUIComponent* top = group ? group->GetColumnTopForm(number) : nullptr;
    CGUIView* topView = top ? top->GetViewPointer() : this;
    auto* topForm = topView && topView->GetType() == kViewKindForm ? static_cast<CGUIFormView*>(topView) : this;
    if (!IsGrabbed(kBottomEdge) && !snap[SFormTable::kSnapBottom]) {
        topForm->SetSize(common::SaturateInt32(w), common::SaturateInt32(h));
    } else {
        SetSize(m_model.GetWidth(), common::SaturateInt32(h));
        topForm->SetSize(common::SaturateInt32(w), topForm->GetHeight(1));
    }
    // A table snapped right (or down) keeps its x (or y).
    const float px = snap[SFormTable::kSnapRight] ? m_startX : static_cast<float>(x);
    const float py = snap[SFormTable::kSnapBottom] ? m_startY : static_cast<float>(y);
    anchor->SetPosition(px, py);
    if (group) group->Arrange();
}

void CGUIFormView::MoveByTitleBar(int64_t dx, int64_t dy) {
    GetAnchorForm()->SetPosition(m_startX + static_cast<float>(dx), m_startY + static_cast<float>(dy));
}

void CGUIFormView::StretchDockLine(const IEventArgs* args, int64_t dx, int64_t dy) {
    const auto* drag = static_cast<const SDragingEventArgs*>(args);
    CGUIComponent* line = m_parts[kDragLine];
    float sx = 0.0f, sy = 0.0f;
    GetComponent()->GetScreenPosition(&sx, &sy);
    line->GetModel().show = true;
    line->SetPosition(static_cast<float>(drag->startX) - sx, static_cast<float>(drag->startY) - sy);
    const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
    line->GetModel().scaleX = static_cast<float>(std::sqrt(fx * fx + fy * fy));
    line->GetModel().rotationZ = static_cast<float>(std::atan2(fy, fx) * 180.0 / kPi);
}

void CGUIFormView::EndDrag() {
    m_startX = m_startY = 0.0f;
    m_startWidth = m_startHeight = 0;
    m_grab.fill(false);
    m_parts[kDragLine]->GetModel().show = false;
}

}  // namespace partsengine
