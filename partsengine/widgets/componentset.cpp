/*
 * Keeps sub-parts and their hover times in two lists that run in parallel, so an index found in
 * one is valid in the other. Events from the sub-parts arrive in Notify, which writes mouse-over
 * and leave events into the hover list and passes other kinds on through the set's subject.
 * UpdateHover, called once per frame, then turns the hover list into enter, on-cursor and leave
 * events for the whole widget. The forwarding methods walk a copy of the component list, so a call
 * that adds or removes sub-parts does not disturb the loop.
 */
#include "partsengine/widgets/componentset.h"

#include <algorithm>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/displayinfo.h"
#include "shell/input/inputengine.h"

namespace partsengine {

namespace {

// The cursor in view coordinates; (0, 0) while the input services cannot say.
void ReadCursor(int32_t& x, int32_t& y) {
    // Both outputs are set first, so the early returns below leave a defined position.
    x = y = 0;
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    if (!engine || !engine->Initialize() || !engine->Device()) return;
    int32_t px = 0, py = 0;
    if (!engine->Device()->GetCursorPos(&px, &py)) return;
    x = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(px)));
    y = static_cast<int32_t>(ToViewCoordinateF(static_cast<float>(py)));
}

namespace componentset {

bool IsDrawn(const CGUIModel& model) { return model.show && model.shownInEditor && model.alpha != 0; }

}  // namespace componentset

}  // namespace

CComponentSet::CComponentSet(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* owner)
    : m_subject(this), m_context(context), m_registry(registry), m_owner(owner) {}

// The sub-parts are shared and may outlive the set, for example in a snapshot still being walked,
// so they must stop reporting to it here.
CComponentSet::~CComponentSet() {
    for (const auto& component : m_components) component->RemoveObserver(this);
}

CGUIComponent* CComponentSet::CreateComponent() {
    auto component = std::make_shared<CGUIComponent>(1, m_registry, m_context, m_owner);
    component->AddObserver(this);
    m_components.push_back(component);
    m_hover.push_back(-1);
    return component.get();
}

// The hover entry goes together with the component to keep both lists aligned. Its time is not
// added to the total; if it was the last hovered sub-part, the next UpdateHover sends MouseLeave.
void CComponentSet::RemoveComponent(CGUIComponent* component) {
    const auto it = std::find_if(m_components.begin(), m_components.end(),
                                 [component](const auto& c) { return c.get() == component; });
    if (it == m_components.end()) return;
    const auto index = it - m_components.begin();
    m_hover.erase(m_hover.begin() + index);
    // Holds the component past the erase, which may drop the set's last reference, so that
    // RemoveObserver still has an object to work on.
    const auto held = *it;
    m_components.erase(it);
    held->RemoveObserver(this);
}

void CComponentSet::ForEachComponent(const std::function<void(CGUIComponent*)>& function) {
    for (const auto& component : Snapshot()) function(component.get());
}

CGUIComponent* CComponentSet::GetComponent(size_t index) const {
    return index < m_components.size() ? m_components[index].get() : nullptr;
}

void CComponentSet::Update(int32_t elapsed, const CDrawState* state, int32_t widthChange, int32_t heightChange) {
    for (const auto& component : Snapshot()) component->Update(elapsed, elapsed, state, widthChange, heightChange);
}

void CComponentSet::UpdateHover() {
    const bool hovered = IsHovered();
    // Not hovered now and not hovered before: there is nothing to report, and the cursor is not
    // read.
    if (!hovered && m_accumulated == -1) return;
    int32_t x = 0, y = 0;
    ReadCursor(x, y);
    if (hovered) {
        // The first hovered frame sends MouseEnter and then goes on to MouseOnCursor in the same
        // call.
        if (m_accumulated == -1) {
            m_accumulated = 0;
            const SMouseEnterEventArgs enter(x, y);
            m_subject.Notify(&enter);
        }
        // The total of finished stays plus the running time of the sub-parts still hovered. With
        // 300 accumulated and entries -1, 0 and 50, the event carries 350. The sum is 64 bits wide
        // and clamped before it is narrowed.
        int64_t time = m_accumulated;
        for (int32_t entry : m_hover)
            if (entry >= 1) time += entry;
        const SMouseOnCursorEventArgs onCursor(x, y, static_cast<int32_t>(std::clamp<int64_t>(time, 0, INT32_MAX)));
        m_subject.Notify(&onCursor);
    } else {
        // Reset before the event goes out, so an observer that asks for the accumulated time
        // during MouseLeave gets -1.
        m_accumulated = -1;
        const SMouseLeaveEventArgs leave(x, y);
        m_subject.Notify(&leave);
    }
}

bool CComponentSet::HasFocus() {
    for (const auto& component : Snapshot())
        if (const auto view = component->GetView(); view.IsValid() && view->HasFocus()) return true;
    return false;
}

void CComponentSet::ClearFocus() {
    for (const auto& component : Snapshot())
        if (const auto view = component->GetView(); view.IsValid()) view->SetFocus(false);
}

// With null, or a component that is not in the set, no sub-part matches and all of them lose the
// focus.
void CComponentSet::SetFocus(CGUIComponent* focused) {
    for (const auto& component : Snapshot())
        if (const auto view = component->GetView(); view.IsValid()) view->SetFocus(component.get() == focused);
}

void CComponentSet::CollectInputTargets(std::vector<std::shared_ptr<CPartsController>>& front,
                                        std::vector<std::shared_ptr<CPartsController>>& back, bool toBack) {
    for (const auto& component : Snapshot())
        if (const auto view = component->GetView(); view.IsValid()) view->CollectInputTargets(front, back, toBack);
}

void CComponentSet::UpdateSprites(std::vector<common::CInterfacePtr<CLLParts>>& parts, bool defer) {
    for (const auto& component : Snapshot()) {
        if (!componentset::IsDrawn(component->GetModel())) continue;
        if (const auto view = component->GetView(); view.IsValid()) view->UpdateSprites(parts, defer);
    }
}

bool CComponentSet::HitTest(int32_t x, int32_t y, int32_t state) {
    for (const auto& component : Snapshot())
        if (const auto view = component->GetView(); view.IsValid() && view->HitTest(x, y, state)) return true;
    return false;
}

void CComponentSet::SuspendTexture() {
    for (const auto& component : Snapshot()) {
        // The flag is set even when the component has no valid view to suspend.
        component->GetModel().textureSuspend = true;
        if (const auto view = component->GetView(); view.IsValid()) view->SuspendTexture();
    }
}

void CComponentSet::ResumeTexture() {
    for (const auto& component : Snapshot()) {
        component->GetModel().textureSuspend = false;
        if (const auto view = component->GetView(); view.IsValid()) view->ResumeTexture();
    }
}

bool CComponentSet::IsHovered() const {
    return std::any_of(m_hover.begin(), m_hover.end(), [](int32_t entry) { return entry != -1; });
}

int32_t CComponentSet::IndexOf(const IEventSender* sender) const {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (static_cast<const IEventSender*>(m_components[i].get()) == sender) return static_cast<int32_t>(i);
    return -1;
}

// Moves the finished stay into the widget's total, so the time does not fall back when the mouse
// crosses to another sub-part. If one is left at 400 and the next reports 20, UpdateHover sends
// 420.
void CComponentSet::OnComponentMouseLeave(int32_t index) {
    int32_t& entry = m_hover[static_cast<size_t>(index)];
    // Only time of a widget that counts as hovered is kept: adding the -1 of a sub-part that never
    // reported a time, or a time reported before the widget's MouseEnter, would make the widget
    // send a MouseLeave without a MouseEnter before it.
    if (entry >= 0 && m_accumulated >= 0)
        m_accumulated = static_cast<int32_t>(std::min<int64_t>(int64_t{m_accumulated} + entry, INT32_MAX));
    entry = -1;
}

// Replaces the earlier time instead of adding to it, since UpdateHover sums the entries itself.
void CComponentSet::OnComponentMouseOnCursor(int32_t index, int32_t time) {
    m_hover[static_cast<size_t>(index)] = time;
}

void CComponentSet::Notify(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    switch (args->GetType()) {
    case kEventMouseEnter:
    case kEventFocus:
    case kEventLostFocus:
    case kEventCreated: return;
    case kEventMouseLeave:
        if (const int32_t i = IndexOf(sender); i >= 0) OnComponentMouseLeave(i);
        return;
    case kEventMouseOnCursor:
        if (const int32_t i = IndexOf(sender); i >= 0)
            OnComponentMouseOnCursor(i, static_cast<const SMouseOnCursorEventArgs*>(args)->time);
        return;
    // The sub-part stays the sender here, so observers can tell which one it was.
    default: m_subject.Notify(args, sender);
    }
}

}  // namespace partsengine
