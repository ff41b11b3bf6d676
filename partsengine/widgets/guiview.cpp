/*
 * Keeps the table that maps a widget kind to the function making its view, and supplies the
 * behaviour that views fall back on. A plain view answers with neutral values and takes its width
 * and height from its own GetSize, while a view with sub-parts passes calls on to its component
 * set. Events climb one way: the set notifies the view's observer, NotifyEvent hands them to the
 * view's subject, and the subject notifies the owning component. That path exists only once
 * SetUpView has run.
 */
#include "partsengine/widgets/guiview.h"

#include <mutex>

#include "partsengine/gui/guicomponent.h"

namespace partsengine {

namespace {

constexpr int32_t kWidgetKindCount = 16;

// Held for the table access alone: GetViewKindFactory returns the pointer and releases the lock,
// so no factory runs under it.
std::mutex g_viewKindLock;
ViewKindFactory g_viewKinds[kWidgetKindCount] = {};

}  // namespace

bool RegisterViewKind(int32_t kind, ViewKindFactory factory) {
    if (kind < 0 || kind >= kWidgetKindCount) return false;
    std::lock_guard lk(g_viewKindLock);
    g_viewKinds[kind] = factory;
    return true;
}

ViewKindFactory GetViewKindFactory(int32_t kind) {
    if (kind < 0 || kind >= kWidgetKindCount) return nullptr;
    std::lock_guard lk(g_viewKindLock);
    return g_viewKinds[kind];
}

// ---- CGUIView: what every view shares, and the bodies of views without sub-parts

void CGUIView::SetUpView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    m_context = context;
    m_registry = registry;
    m_component = component;
    m_subject.AddObserver(component);
}

void CGUIView::OnChildEvent(CGUIComponent*, CEventSubject*, const IEventArgs*) {}

bool CGUIView::HasFocus() { return false; }

void CGUIView::SetFocus(bool) {}

// Goes through the virtual GetSize, so a view that overrides only GetSize gets matching answers
// here and in GetHeight.
int32_t CGUIView::GetWidth(int32_t) {
    int32_t w = 0, h = 0;
    GetSize(&w, &h, 1);
    return w;
}

int32_t CGUIView::GetHeight(int32_t) {
    int32_t w = 0, h = 0;
    GetSize(&w, &h, 1);
    return h;
}

void CGUIView::SetState(int32_t) {}

int32_t CGUIView::GetState() { return 1; }

void CGUIView::OnFocus() {}

void CGUIView::OnLostFocus() {}

void CGUIView::CollectInputTargets(InputTargetList&, InputTargetList&, bool) {}

void CGUIView::UpdateSprites(DeferredPartsList&, bool) {}

bool CGUIView::HitTest(int32_t, int32_t, int32_t) { return false; }

bool CGUIView::IsOnCursor() { return false; }

void CGUIView::SuspendTexture() {}

void CGUIView::ResumeTexture() {}

int32_t CGUIView::GetScrollPosition() { return 0; }

float CGUIView::GetScrollRate() { return 0.0f; }

bool CGUIView::IsChecked() { return false; }

void CGUIView::BindCheckBoxes() {}

void CGUIView::ObserveCheckBoxes() {}

void CGUIView::OnRecordRead() {}

bool CGUIView::IsFreeLayout() { return false; }

std::shared_ptr<quabbit::CSprite> CGUIView::GetClipSprite() { return {}; }

// The original sender is passed along, so the component sees which object raised the event and not
// this view.
void CGUIView::NotifyEvent(IEventSender* sender, const IEventArgs* args) { m_subject.Notify(args, sender); }

// ---- CGUICompositeView: the bodies shared by the views built of sub-parts

CGUICompositeView::CGUICompositeView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : m_set(context, registry, component) {
    // The component must be listening to the view before the view listens to the set; otherwise a
    // first event from the set would reach a subject without observers.
    SetUpView(context, registry, component);
    m_set.GetSubject().AddObserver(GetObserver());
}

// Runs before m_set and the base class are destroyed, so nothing the set raises while it goes down
// can reach a half-destroyed view.
CGUICompositeView::~CGUICompositeView() { m_set.GetSubject().RemoveObserver(GetObserver()); }

CGUIComponent* CGUICompositeView::GetPrimary() { return m_set.GetComponent(0); }

bool CGUICompositeView::HasFocus() { return m_set.HasFocus(); }

void CGUICompositeView::SetFocus(bool focused) {
    if (focused)
        m_set.SetFocus(GetPrimary());
    else
        m_set.ClearFocus();
}

int32_t CGUICompositeView::GetState() { return m_set.IsHovered() ? 2 : 1; }

void CGUICompositeView::CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) {
    m_set.CollectInputTargets(front, back, toBack);
}

void CGUICompositeView::UpdateSprites(DeferredPartsList& parts, bool defer) { m_set.UpdateSprites(parts, defer); }

bool CGUICompositeView::HitTest(int32_t x, int32_t y, int32_t state) { return m_set.HitTest(x, y, state); }

bool CGUICompositeView::IsOnCursor() { return m_set.IsHovered(); }

void CGUICompositeView::SuspendTexture() { m_set.SuspendTexture(); }

void CGUICompositeView::ResumeTexture() { m_set.ResumeTexture(); }

void CGUICompositeView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    // Hover is refreshed before the sub-parts update, and Created goes out last, after their first
    // update.
    m_set.UpdateHover();
    m_set.Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

void CGUICompositeView::AnnounceCreated() {
    const SCreatedEventArgs args;
    GetSubject().Notify(&args);
}

}  // namespace partsengine
