#include "partsengine/gui/guicomponent.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicontroller.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/layerhooks.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/gui/viewlessparts.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/projection.h"

namespace partsengine {

namespace {

constexpr int32_t kKindButton = 0;
constexpr int32_t kKindCheckBox = 1;
constexpr int32_t kKindVScrollbar = 2;
constexpr int32_t kKindHScrollbar = 3;
constexpr int32_t kKindListBox = 5;
constexpr int32_t kKindComboBox = 6;
constexpr int32_t kKindMultiTextBox = 7;
constexpr int32_t kKindRadioBox = 9;
constexpr int32_t kKindSpinBox = 11;
constexpr int32_t kKindPanel = 12;
constexpr int32_t kKindForm = 13;
constexpr int32_t kLastWidgetKind = 15;

// Parent numbers come from saved data and may loop before the links are rebuilt: every walk up or
// down remembers where it has been and stops at a part met before. Short walks stay in the
// small list.
class CVisited {
public:
    // False when the part was met before.
    bool Visit(const CGUIComponent* c) {
        // Parent chains are short: a few parts are checked in place without an allocation.
        if (m_set.empty()) {
            if (std::find(m_small.begin(), m_small.begin() + m_smallCount, c) != m_small.begin() + m_smallCount)
                return false;
            if (m_smallCount < m_small.size()) {
                m_small[m_smallCount++] = c;
                return true;
            }
            m_set.insert(m_small.begin(), m_small.end());
        }
        return m_set.insert(c).second;
    }

private:
    std::array<const CGUIComponent*, 32> m_small{};
    size_t m_smallCount = 0;
    std::unordered_set<const CGUIComponent*> m_set;
};

// A walk's work list, kept for the next walk on its thread so that a frame's walks allocate
// nothing; a walk inside a walk takes a list of its own.
template <class T>
class CWalkList {
public:
    CWalkList() { m_items.swap(Kept()); }
    ~CWalkList() {
        m_items.clear();
        Kept().swap(m_items);
    }
    CWalkList(const CWalkList&) = delete;
    CWalkList& operator=(const CWalkList&) = delete;
    std::vector<T>& Items() { return m_items; }

private:
    static std::vector<T>& Kept() {
        thread_local std::vector<T> kept;
        return kept;
    }
    std::vector<T> m_items;
};

int32_t Narrow(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

thread_local bool g_nextPartViewless = false;

}  // namespace

CViewlessNextPart::CViewlessNextPart() { g_nextPartViewless = true; }

CViewlessNextPart::~CViewlessNextPart() { g_nextPartViewless = false; }

CGUIComponent::CGUIComponent(int32_t partsNumber, CPartsRegistry* registry, SPartsServices* context,
                             CGUIComponent* owner)
    : m_subject(this),
      m_number(partsNumber),
      m_relation(this, registry, &m_model),
      m_registry(registry),
      m_owner(owner),
      m_context(context) {
    if (g_nextPartViewless)
        g_nextPartViewless = false;
    else
        ReplaceView(new CGUIPartsView(m_context, m_registry, this));
    m_sortEntry.component = this;
}

CGUIComponent::~CGUIComponent() {
    // A deleted part did this when the registry let it go: its number and links may name other
    // parts by now.
    if (!m_deleted) {
        if (CGUIComponent* root = GetLayerRootComponent(); root && root->m_layerController)
            root->m_layerController->ReleaseFocusOf(*this);
        if (m_registry) m_registry->DecrementAlphaClipperUse(m_model.alphaClipperLink);
        if (const auto parent = GetParent()) parent->GetModel().RemoveChild(m_number);
    }
    // Nothing reaches the view through the part any more: it goes now, never kept without its part.
    m_view.Reset();
}

void CGUIComponent::OnDeleted() {
    if (m_deleted) return;
    // Marked first: the layer takes the focus away without an event, as from a part that ends.
    m_deleted = true;
    if (CGUIComponent* root = GetLayerRootComponent(); root && root->m_layerController)
        root->m_layerController->ReleaseFocusOf(*this);
    if (m_registry) m_registry->DecrementAlphaClipperUse(m_model.alphaClipperLink);
}

std::shared_ptr<CGUIComponent> CGUIComponent::Find(int32_t partsNumber) const {
    return partsNumber > 0 && m_registry ? m_registry->FindComponent(partsNumber) : nullptr;
}

// ---- Views

void CGUIComponent::ReplaceView(CGUIView* view) {
    CGUIView* const old = m_view.GetOnOwnerThread();
    const int32_t oldType = old ? old->GetType() : -1;
    // Script code run from inside the old view (a message window's text build) may be what
    // replaces it: inside a call scope the view, and the part it points to, stay until the scope
    // closes. Otherwise the component held the only reference: the old view goes here.
    if (CEngineCallScope::IsOpen() && m_view.IsValid()) {
        ReleaseAfterCall(common::CInterfacePtr<CGUIView>(m_view.Detach()));
        // A widget's sub-part reaches its owners when it goes: they are kept after it, so that
        // they go after it.
        for (CGUIComponent* part = this; part; part = part->m_owner) ReleaseAfterCall(part->weak_from_this().lock());
    }
    m_view.Attach(view);
    // The registry keeps its radio boxes, and a new check box is found by the groups that list
    // it: the old view took their observing with it.
    if (m_owner || !m_registry) return;
    const int32_t newType = view ? view->GetType() : -1;
    if (oldType == kKindRadioBox) m_registry->RemoveRadioBox(m_number);
    if (newType == kKindRadioBox) m_registry->AddRadioBox(m_number);
    if (newType == kKindCheckBox) m_registry->OnCheckBoxMade();
}

CGUIView* CGUIComponent::MakeView(int32_t type) {
    if (type > kLastWidgetKind) return new CGUIPartsView(m_context, m_registry, this);
    const ViewKindFactory factory = GetViewKindFactory(type);
    return factory ? factory(m_context, m_registry, this) : nullptr;
}

CGUIPartsView* CGUIComponent::GetPartsViewIfAny() const {
    CGUIView* view = m_view.Get();
    return view && view->GetType() == kKindLLParts ? static_cast<CGUIPartsView*>(view) : nullptr;
}

bool CGUIComponent::IsViewOf(int32_t type, int32_t state) const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    if (!view) return false;
    return type > kKindLLParts ? view->GetStateType(state) == type : view->GetType() == type;
}

int32_t CGUIComponent::GetSpriteType(int32_t state) const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr ? view->GetStateType(state) : -1;
}

bool CGUIComponent::ReplaceByWidget(int32_t kind) {
    if (!GetViewKindFactory(kind)) {
        common::TraceOutputLine(common::FormatString(
            common::Cp932("【GUIコンポーネント】パーツ%dの種類【%d：%s】のビューが組み込まれていません"), m_number,
            kind, GetPartsTypeName(kind)));
        return false;
    }
    ReplaceView(nullptr);
    ReplaceView(MakeView(kind));
    return m_view.IsValid();
}

void CGUIComponent::SetViewType(int32_t type, int32_t state) {
    // Only kinds 0 and up exist; a part always keeps a view.
    if (type < 0 || IsViewOf(type, state)) return;
    const auto view = m_view;
    if (view.IsValid() && type > kLastWidgetKind && view->GetType() > kLastWidgetKind) {
        static_cast<CGUIPartsView*>(view.Get())->EnsureSpriteKind(type, state);
        return;
    }
    if (type <= kLastWidgetKind) {
        if (!ReplaceByWidget(type)) return;
    } else {
        ReplaceView(nullptr);
        ReplaceView(MakeView(type));
        if (type >= kKindCG && type <= kKindMovie) GetPartsViewIfAny()->EnsureSpriteKind(type, state);
    }
    CacheContainerSize();
}

CGUIView* CGUIComponent::GetWidgetView(int32_t kind) {
    if (kind < 0 || kind > kLastWidgetKind) return nullptr;
    if (!IsViewOf(kind, 1)) {
        if (!ReplaceByWidget(kind)) return nullptr;
        CacheContainerSize();
    }
    return m_view.Get();
}

CGUIPartsView* CGUIComponent::GetPartsView() {
    if (CGUIPartsView* view = GetPartsViewIfAny()) return view;
    ReplaceView(nullptr);
    ReplaceView(MakeView(kKindLLParts));
    CacheContainerSize();
    return GetPartsViewIfAny();
}

void CGUIComponent::EnsureSomeView() {
    if (!m_view.IsValid()) ReplaceView(MakeView(kKindLLParts));
}

bool CGUIComponent::IsContainerKind() const {
    const int32_t kind = GetSpriteType(1);
    return kind == kKindPanel || kind == kKindForm;
}

bool CGUIComponent::IsSizedKind() const {
    const int32_t kind = GetSpriteType(1);
    return (kind >= kKindButton && kind <= kKindMultiTextBox) || (kind >= kKindSpinBox && kind <= kKindForm) ||
           kind == kKindRectangleDetection;
}

int32_t CGUIComponent::GetVerticalScrollPosition() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->GetStateType(1) == kKindVScrollbar ? view->GetScrollPosition() : 0;
}

int32_t CGUIComponent::GetHorizontalScrollPosition() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->GetStateType(1) == kKindHScrollbar ? view->GetScrollPosition() : 0;
}

float CGUIComponent::GetVerticalScrollRate() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->GetStateType(1) == kKindVScrollbar ? view->GetScrollRate() : 0.0f;
}

float CGUIComponent::GetHorizontalScrollRate() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->GetStateType(1) == kKindHScrollbar ? view->GetScrollRate() : 0.0f;
}

bool CGUIComponent::IsChecked() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->GetStateType(1) == kKindCheckBox && view->IsChecked();
}

bool CGUIComponent::AcceptsWheel() const {
    CGUIView* const view = m_view.GetOnOwnerThread();
    const int32_t kind = view != nullptr ? view->GetStateType(1) : -1;
    if (kind == kKindListBox || kind == kKindMultiTextBox || kind == kKindForm) return true;
    if (view != nullptr && view->HasFocus() &&
        (kind == kKindVScrollbar || kind == kKindHScrollbar || kind == kKindComboBox || kind == kKindSpinBox))
        return true;
    if (m_owner && m_owner->AcceptsWheel()) return true;
    return m_model.wheelEnabled;
}

void CGUIComponent::RebindRadioBox() {
    CGUIView* const view = m_view.GetOnOwnerThread();
    if (view != nullptr && view->GetStateType(1) == kKindRadioBox) view->BindCheckBoxes();
}

void CGUIComponent::ObserveGroupedCheckBoxes() {
    CGUIView* const view = m_view.GetOnOwnerThread();
    if (view != nullptr && view->GetType() == kKindRadioBox) view->ObserveCheckBoxes();
}

// ---- The tree

std::shared_ptr<CGUIComponent> CGUIComponent::GetParent() const { return Find(m_model.parent); }

CGUIComponent* CGUIComponent::GetLayerRootComponent() {
    if (m_layerController) return this;
    if (m_owner) return m_owner->GetLayerRootComponent();
    // A part without a parent (every part of a scene going at once) needs no walk.
    if (m_model.parent <= 0) return nullptr;
    // The walk deletes nothing: plain pointers into the registry serve.
    if (!m_registry) return nullptr;
    CVisited visited;
    visited.Visit(this);
    for (CGUIComponent* p = m_registry->FindComponentPointer(m_model.parent); p && visited.Visit(p);
         p = m_registry->FindComponentPointer(p->m_model.parent))
        if (p->m_layerController) return p;
    return nullptr;
}

int32_t CGUIComponent::GetRootPartsNumber() const {
    const CGUIComponent* top = this;
    while (top->m_owner) top = top->m_owner;
    return top->m_number;
}

int32_t CGUIComponent::GetChildIndex(int32_t partsNumber) const {
    const auto& children = m_model.children;
    const auto it = std::find(children.begin(), children.end(), partsNumber);
    return it == children.end() ? -1 : static_cast<int32_t>(it - children.begin());
}

int32_t CGUIComponent::GetAbsoluteZ() const {
    auto p = GetParent();
    // A layer's root (asked every frame) has no chain to guard.
    if (!p) return m_model.z;
    int64_t z = m_model.z;
    CVisited visited;
    visited.Visit(this);
    for (; p && visited.Visit(p.get()); p = p->GetParent()) z += p->m_model.z;
    return Narrow(z);
}

template <class F>
void CGUIComponent::ForEachChild(F&& f) const {
    for (const auto& child : CChildPartsRange(m_registry, m_model.children)) f(child);
}

int32_t CGUIComponent::GetMaxZInTree() const {
    // Pre-order with the absolute Z carried down; a part met twice is not entered again.
    int32_t best = GetAbsoluteZ();
    CVisited visited;
    visited.Visit(this);
    std::vector<std::pair<std::shared_ptr<CGUIComponent>, int64_t>> stack;
    const auto push = [&](const CGUIComponent& c, int64_t z) {
        c.ForEachChild([&](const std::shared_ptr<CGUIComponent>& child) {
            if (visited.Visit(child.get())) stack.emplace_back(child, z + child->m_model.z);
        });
    };
    push(*this, best);
    while (!stack.empty()) {
        auto [c, z] = std::move(stack.back());
        stack.pop_back();
        best = std::max(best, Narrow(z));
        push(*c, z);
    }
    return best;
}

void CGUIComponent::CollectPlacementChain(std::vector<STransformEntry>& chain) const {
    CVisited visited;
    std::shared_ptr<const CGUIComponent> hold;
    for (const CGUIComponent* c = this; c && visited.Visit(c);) {
        const CGUIModel& m = c->m_model;
        STransformEntry e;
        e.flipLeftRight = m.flipLeftRight;
        e.flipTopBottom = m.flipTopBottom;
        e.originX = m.originX;
        e.originY = m.originY;
        e.x = c->GetScrolledX() + c->m_layoutOffsetX + c->m_scriptOffsetX;
        e.y = c->GetScrolledY() + c->m_layoutOffsetY + c->m_scriptOffsetY;
        e.scaleX = m.scaleX;
        e.scaleY = m.scaleY;
        e.rotationX = m.rotationX;
        e.rotationY = m.rotationY;
        e.rotationZ = m.rotationZ;
        chain.push_back(e);
        if (c->m_owner) {
            c = c->m_owner;
        } else {
            hold = c->GetParent();
            c = hold.get();
        }
    }
}

namespace {

// Pre-order over the existing descendants (the part itself not visited).
template <class F>
void WalkDescendants(const CGUIComponent& root, const CPartsRegistry* registry, F&& f) {
    CVisited visited;
    visited.Visit(&root);
    std::vector<std::shared_ptr<CGUIComponent>> stack;
    const auto push = [&](const CGUIComponent& c) {
        const size_t mark = stack.size();
        for (const auto& child : CChildPartsRange(registry, c.GetModel().children))
            if (visited.Visit(child.get())) stack.push_back(child);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    push(root);
    while (!stack.empty()) {
        const auto c = std::move(stack.back());
        stack.pop_back();
        if (!f(*c)) return;
        push(*c);
    }
}

}  // namespace

void CGUIComponent::CollectTreePartsNumbers(std::vector<int32_t>& numbers) const {
    WalkDescendants(*this, m_registry, [&](const CGUIComponent& c) {
        numbers.push_back(c.GetPartsNumber());
        return true;
    });
}

void CGUIComponent::CollectTreeTags(std::vector<int32_t>& tags) const {
    WalkDescendants(*this, m_registry, [&](const CGUIComponent& c) {
        tags.push_back(c.GetModel().tagA);
        return true;
    });
}

void CGUIComponent::RebuildChildLinks() { m_relation.RebuildChildLinks(); }

bool CGUIComponent::IsAlphaClipperInTree() const {
    if (!m_registry) return false;
    const CAlphaClipperManager& clippers = m_registry->GetAlphaClippers();
    bool found = false;
    WalkDescendants(*this, m_registry, [&](const CGUIComponent& c) {
        found = c.GetPartsNumber() > 0 && clippers.Contains(c.GetPartsNumber());
        return !found;
    });
    return found || (m_number > 0 && clippers.Contains(m_number));
}

void CGUIComponent::SetLayerController(ILayerController* controller) {
    m_layerController = controller;
    m_layerPart = controller != nullptr;
}

// ---- Positions

void CGUIComponent::SetPosition(float x, float y) {
    if (m_model.coordinatesAsRate) {
        // A view of no size has nothing to be a fraction of: the pixels stay.
        const SDisplayInfo info = GetDisplayInfo();
        if (info.viewWidth != 0) x /= static_cast<float>(info.viewWidth);
        if (info.viewHeight != 0) y /= static_cast<float>(info.viewHeight);
    }
    m_model.x = x;
    m_model.y = y;
}

float CGUIComponent::GetPositionX() const {
    if (!m_model.coordinatesAsRate) return m_model.x;
    const int32_t w = GetDisplayInfo().viewWidth;
    return w != 0 ? m_model.x * static_cast<float>(w) : m_model.x;
}

float CGUIComponent::GetPositionY() const {
    if (!m_model.coordinatesAsRate) return m_model.y;
    const int32_t h = GetDisplayInfo().viewHeight;
    return h != 0 ? m_model.y * static_cast<float>(h) : m_model.y;
}

float CGUIComponent::GetScrolledX() const {
    return GetPositionX() - static_cast<float>(GetLinkedScrollPosition(m_model.scrollXLink));
}

float CGUIComponent::GetScrolledY() const {
    return GetPositionY() - static_cast<float>(GetLinkedScrollPosition(m_model.scrollYLink));
}

// Each linked look-up below answers its default at once for link 0 (no link: most parts, every
// frame), before a look-up and its shared pointer. A scroll link may name the part itself: a
// scroll bar's position and rate come from its own model, which reads no links, so nothing loops.
int32_t CGUIComponent::GetLinkedScrollPosition(int32_t link) const {
    if (link <= 0) return 0;
    const auto linked = Find(link);
    if (!linked) return 0;
    switch (linked->GetSpriteType(1)) {
    case kKindVScrollbar: return linked->GetVerticalScrollPosition();
    case kKindHScrollbar: return linked->GetHorizontalScrollPosition();
    default: return 0;
    }
}

float CGUIComponent::GetLinkedScrollRate(int32_t link) const {
    if (link <= 0) return 1.0f;
    const auto linked = Find(link);
    if (!linked) return 1.0f;
    switch (linked->GetSpriteType(1)) {
    case kKindVScrollbar: return linked->GetVerticalScrollRate();
    case kKindHScrollbar: return linked->GetHorizontalScrollRate();
    default: return 1.0f;
    }
}

void CGUIComponent::GetScreenPosition(float* x, float* y) const {
    float px = 0.0f, py = 0.0f;
    const CPartsTransform& t = m_drawState.transform;
    ProjectPartPoint(px, py, t.centreX, t.centreY, t.matrix, m_drawState.GetProjection());
    if (x) *x = ToViewCoordinateF(px);
    if (y) *y = ToViewCoordinateF(py);
}

float CGUIComponent::GetScreenX() const {
    float x = 0.0f;
    GetScreenPosition(&x, nullptr);
    return x;
}

float CGUIComponent::GetScreenY() const {
    float y = 0.0f;
    GetScreenPosition(nullptr, &y);
    return y;
}

void CGUIComponent::GetScreenTopLeft(float* x, float* y, const CDrawState* state, int32_t spriteState) const {
    const CDrawState& s = state ? *state : m_drawState;
    int32_t w = 0, h = 0;
    if (const auto view = m_view; view.IsValid()) view->GetSize(&w, &h, spriteState);
    float px = static_cast<float>(GetAnchorOffsetX(m_model.originMode, w));
    float py = static_cast<float>(GetAnchorOffsetY(m_model.originMode, h));
    ProjectPartPoint(px, py, s.transform.centreX, s.transform.centreY, s.transform.matrix, s.GetProjection());
    if (x) *x = ToViewCoordinateF(px);
    if (y) *y = ToViewCoordinateF(py);
}

void CGUIComponent::GetScreenQuad(float quad[8], int32_t spriteState) const {
    int32_t w = 0, h = 0;
    if (const auto view = m_view; view.IsValid()) view->GetSize(&w, &h, spriteState);
    const auto ox = static_cast<float>(GetAnchorOffsetX(m_model.originMode, w));
    const auto oy = static_cast<float>(GetAnchorOffsetY(m_model.originMode, h));
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    SPointF corners[4] = {{ox, oy}, {ox + fw, oy}, {ox, oy + fh}, {ox + fw, oy + fh}};
    const CPartsTransform& t = m_drawState.transform;
    ProjectPartQuad(corners, t.centreX, t.centreY, t.matrix, m_drawState.GetProjection());
    for (int i = 0; i < 4; ++i) {
        quad[2 * i] = ToViewCoordinateF(corners[i].x);
        quad[2 * i + 1] = ToViewCoordinateF(corners[i].y);
    }
}

void CGUIComponent::SetClipArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    const common::CRect area(x, y, w, h);
    if (area == m_model.clipRect) return;
    m_model.clipRect = area;
    m_model.clip = true;
}

bool CGUIComponent::HitTest(int32_t x, int32_t y, int32_t spriteState) {
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr && view->HitTest(x, y, spriteState);
}

int32_t CGUIComponent::GetDisplayStateIndex() const {
    if (m_model.parent > 0 && m_registry) {
        const auto parent = Find(m_model.parent);
        return parent ? GetDisplayStateIndexUnder(*parent) : 1;
    }
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr ? view->GetState() : 1;
}

int32_t CGUIComponent::GetDisplayStateIndexUnder(const CGUIComponent& parent) const {
    CGUIView* const parentView = parent.m_view.GetOnOwnerThread();
    if (parentView && parentView->GetStateType(1) > kLastWidgetKind) return parentView->GetState();
    CGUIView* const view = m_view.GetOnOwnerThread();
    return view != nullptr ? view->GetState() : 1;
}

// ---- Links used by drawing

std::shared_ptr<CGUIComponent> CGUIComponent::GetAlphaClipper() const {
    if (m_model.alphaClipperLink <= 0) return nullptr;
    const auto clipper = Find(m_model.alphaClipperLink);
    return clipper && clipper->m_model.shownInEditor ? clipper : nullptr;
}

common::CInterfacePtr<ISurface> CGUIComponent::GetClipSurface() const {
    const auto view = m_view;
    const auto sprite = view.IsValid() ? view->GetClipSprite() : nullptr;
    return sprite ? sprite->m_surface : common::CInterfacePtr<ISurface>();
}

std::shared_ptr<quabbit::CSprite> CGUIComponent::GetAlphaClipSprite() {
    const auto view = m_view;
    return view.IsValid() ? view->GetClipSprite() : nullptr;
}

bool CGUIComponent::IsCheckBoxLinkShown() const {
    if (m_model.checkBoxShowLink <= 0) return true;
    const auto linked = Find(m_model.checkBoxShowLink);
    // A check box may name itself: its own checked flag then shows it (no loop, IsChecked asks the view).
    if (!linked || linked->GetSpriteType(1) != kKindCheckBox) return true;
    return linked->IsChecked();
}

// ---- Focus and events

void CGUIComponent::NotifyFocus() {
    if (const auto view = m_view; view.IsValid()) view->OnFocus();
    const SFocusEventArgs args;
    m_subject.Notify(&args);
    BubbleEvent(&args);
}

void CGUIComponent::NotifyLostFocus() {
    if (const auto view = m_view; view.IsValid()) view->OnLostFocus();
    const SLostFocusEventArgs args;
    m_subject.Notify(&args);
    BubbleEvent(&args);
}

void CGUIComponent::Notify(IEventSender*, const IEventArgs* args) {
    if (!args) return;
    m_subject.Notify(args);
    BubbleEvent(args);
}

void CGUIComponent::BubbleEvent(const IEventArgs* args) {
    CVisited visited;
    visited.Visit(this);
    std::shared_ptr<CGUIComponent> child;
    CGUIComponent* through = this;
    for (auto p = GetParent(); p && visited.Visit(p.get()); p = p->GetParent()) {
        if (const auto view = p->GetView(); view.IsValid()) view->OnChildEvent(through, &m_subject, args);
        child = p;
        through = child.get();
    }
}

void CGUIComponent::ClearFocusInTree() {
    if (const auto view = m_view; view.IsValid()) view->SetFocus(false);
    WalkDescendants(*this, m_registry, [](const CGUIComponent& c) {
        if (const auto view = c.GetView(); view.IsValid()) view->SetFocus(false);
        return true;
    });
}

std::shared_ptr<CGUIComponent> CGUIComponent::FindFocusedInTree() {
    if (CGUIView* const view = m_view.GetOnOwnerThread(); view && view->HasFocus()) return shared_from_this();
    std::shared_ptr<CGUIComponent> found;
    WalkDescendants(*this, m_registry, [&](const CGUIComponent& c) {
        CGUIView* const view = c.m_view.GetOnOwnerThread();
        if (view && view->HasFocus()) found = const_cast<CGUIComponent&>(c).shared_from_this();
        return !found;
    });
    return found;
}

void CGUIComponent::SetInputEnabled(bool enabled) {
    m_model.inputEnabled = enabled;
    if (enabled) return;
    if (const auto view = m_view; view.IsValid() && view->HasFocus()) view->SetFocus(false);
}

SEventSource CGUIComponent::GetEventSource() { return SEventSource{m_number, m_model.tagA, m_model.tagB}; }

// ---- Other properties

std::string CGUIComponent::GetSoundName(int32_t index) const {
    return index >= 0 && index < 4 ? m_model.soundNames[index] : std::string();
}

void CGUIComponent::CacheContainerSize() {
    if (!IsContainerKind()) return;
    CGUIView* const view = m_view.GetOnOwnerThread();
    m_lastContainerWidth = view->GetWidth(1);
    m_lastContainerHeight = view->GetHeight(1);
}

bool CGUIComponent::IsTextureSuspended() {
    for (const CGUIComponent* o = m_owner; o; o = o->m_owner)
        if (o->m_model.textureSuspend) return true;
    return m_model.textureSuspend;
}

uint8_t CGUIComponent::GetTextureOption() { return m_model.mipmap ? 1 : 0; }

// ---- The per-frame update

namespace {

constexpr int32_t kKindLayoutBox = 8;

// Each tree walk takes a fresh mark; the walks run on the main thread only.
uint32_t NextWalkMark() {
    static uint32_t mark = 0;
    if (++mark == 0) mark = 1;
    return mark;
}

// Window scale for a division, as the view-coordinate conversion takes it (0 counts as 1).
float UsableScale(float scale) { return scale == 0.0f ? 1.0f : scale; }

// TruncToInt(double(float(v) * a * b * c)), the products in that order; factors of exactly 1 leave
// a value that a float holds exactly as it is, without the conversions.
int32_t ScaledToInt(int32_t v, float a, float b, float c) {
    constexpr int32_t kExact = 1 << 24;
    if (a == 1.0f && b == 1.0f && c == 1.0f && v >= -kExact && v <= kExact) return v;
    return TruncToInt(static_cast<double>(static_cast<float>(v) * a * b * c));
}

}  // namespace

void CGUIComponent::ComposeDrawState(const CDrawState& parent, uint64_t parentStamp, const SDrawInputs* inputs, float x,
                                     float y, float scaleX, const SPartsDrawProperties& p) {
    const SComposeKey key = MakeComposeKey(x, y, scaleX, p, m_clipInheritance);
    const bool keepable = CComposeMemo::CanKeep(parent, p);
    if (keepable && m_composeMemo.Holds(key, parent, parentStamp)) {
        m_composeMemo.KeepInputs(parentStamp, inputs);
        m_composeMemo.CopyResultTo(m_drawState, m_drawStateStamp);
        return;
    }
    m_drawState = parent;
    m_drawState.ApplyComponentProperties(x, y, scaleX, p, &m_placementMemo);
    if (!m_clipInheritance) m_drawState.ResetClip();
    m_drawStateStamp = NextDrawStateStamp();
    if (keepable) {
        m_composeMemo.Keep(parent, key, m_drawState, m_drawStateStamp);
        m_composeMemo.KeepInputs(parentStamp, inputs);
    } else {
        m_composeMemo.Forget();
    }
}

void CGUIComponent::UpdateOnCursorFade(int32_t elapsed) {
    const auto linked = m_model.onCursorShowLink > 0 ? Find(m_model.onCursorShowLink) : nullptr;
    if (!linked) {
        m_model.onCursorFade = 1.0f;
        return;
    }
    const float step = static_cast<float>(elapsed) / static_cast<float>(m_fadeDuration);
    CGUIView* const view = linked->m_view.GetOnOwnerThread();
    const bool onCursor = view && view->IsOnCursor();
    m_model.onCursorFade = std::clamp(m_model.onCursorFade + (onCursor ? step : -step), 0.0f, 1.0f);
}

void CGUIComponent::ComposeFromModel(const CDrawState& parent, uint64_t parentStamp, const SDrawInputs* inputs) {
    const CGUIModel& m = m_model;
    SPartsDrawProperties p;
    p.visible =
        m.show && m.shownInEditor && (!m.messageWindowShowLink || parent.messageWindowLink) && IsCheckBoxLinkShown();
    const float alphaFactor = m.messageWindowEffectLink ? parent.messageWindowAlphaFactor : 1.0f;
    p.alpha = ScaledToInt(m.alpha, GetLinkedScrollRate(m.scrollAlphaLink), m.onCursorFade, alphaFactor);
    const float colourFactor = m.messageWindowEffectLink ? parent.messageWindowColourFactor : 1.0f;
    const int32_t sign = m.subtractMode ? -1 : 1;
    for (int i = 0; i < 3; ++i) {
        p.multiply[i] = ScaledToInt(m.mulColor[i], colourFactor, 1.0f, 1.0f);
        p.add[i] = m.addColor[i] * sign;
    }
    const float x = GetScrolledX() + m_layoutOffsetX + m_scriptOffsetX;
    const float y = GetScrolledY() + m_layoutOffsetY + m_scriptOffsetY;
    p.scaleY = m.scaleY;
    p.displayArea = m.showArea;
    p.angleX = m.rotationX;
    p.angleY = m.rotationY;
    p.angleZ = m.rotationZ;
    p.originX = m.originX;
    p.originY = m.originY;
    p.originMode = m.originMode;
    p.flipLeftRight = m.flipLeftRight;
    p.flipTopBottom = m.flipTopBottom;
    p.drawFilter = m.drawFilter;
    p.textureFiltering = m.textureFiltering;
    p.textureAddressing = m.textureAddressing;
    p.alphaClipSource = GetAlphaClipper();
    ComposeDrawState(parent, parentStamp, inputs, x, y, m.scaleX, p);
}

bool CGUIComponent::UpdateSelf(int32_t normalElapsed, int32_t speedUpElapsed, const CDrawState* parentState,
                               uint64_t parentStamp, int32_t dw, int32_t dh, int32_t& childDw, int32_t& childDh) {
    if (!parentState) {
        // A part without a parent starts from the default state, made only then.
        const CDrawState none;
        return UpdateSelf(normalElapsed, speedUpElapsed, &none, 0, dw, dh, childDw, childDh);
    }
    CGUIModel& m = m_model;
    if (m.updateLock >= 2) return false;
    if (m.updateLock == 1) m.updateLock = 2;
    const int32_t elapsed = m.speedUpEnabled ? speedUpElapsed : normalElapsed;
    UpdateOnCursorFade(elapsed);

    // Script code a view's update runs (a message window's callbacks) may delete the part or
    // replace its view; inside the frame's call scope both stay in memory, so the plain pointer
    // serves, and the step ends where either is seen.
    CGUIView* const view = m_view.GetOnOwnerThread();
    const int32_t kind = view ? view->GetStateType(1) : -1;
    // Sizes: a layout box laying out freely passes the parent's change through untouched.
    const bool freeLayout = kind == kKindLayoutBox && view->IsFreeLayout();
    int32_t viewDw = dw, viewDh = dh;
    if (!freeLayout) {
        const bool moveX = dw != 0 && !m.anchorLeft && m.anchorRight;
        const bool moveY = dh != 0 && !m.anchorTop && m.anchorBottom;
        if (moveX || moveY)
            SetPosition(GetPositionX() + static_cast<float>(moveX ? dw : 0),
                        GetPositionY() + static_cast<float>(moveY ? dh : 0));
        viewDw = m.anchorRight && !moveX ? dw : 0;
        viewDh = m.anchorBottom && !moveY ? dh : 0;
    }

    const CDrawState& parent = *parentState;
    SDrawInputs inputs;
    const bool plain = GetPlainDrawInputs(m, {m_layoutOffsetX, m_layoutOffsetY, m_scriptOffsetX, m_scriptOffsetY},
                                          m_clipInheritance, inputs);
    if (plain && m_composeMemo.HoldsInputs(parentStamp, inputs)) {
        // Nothing it is composed from changed: last frame's result again, without building its
        // properties or comparing the parent's state.
        m_composeMemo.CopyResultTo(m_drawState, m_drawStateStamp);
    } else {
        ComposeFromModel(parent, parentStamp, plain ? &inputs : nullptr);
    }

    CPartsTransform& t = m_drawState.transform;
    if (m.gazePointUpdate || m.clip) {
        float sx = 0.0f, sy = 0.0f;
        if (m.gazePointUpdate) {
            ProjectPartPoint(sx, sy, t.centreX, t.centreY, t.matrix, m_drawState.GetProjection());
            t.centreX = ToViewCoordinateF(sx);
            t.centreY = ToViewCoordinateF(sy);
        }
        if (m.clip) {
            sx = 0.0f, sy = 0.0f;
            ProjectPartPoint(sx, sy, t.centreX, t.centreY, t.matrix, m_drawState.GetProjection());
            sx = ToViewCoordinateF(sx);
            sy = ToViewCoordinateF(sy);
            const float s = GetDisplayInfo().scale;
            const common::CRect& c = m.clipRect;
            const auto f = [](float v) { return TruncToInt(static_cast<double>(v)); };
            m_drawState.IntersectClip(f((static_cast<float>(c.position.x) * m.scaleX + sx) * s),
                                      f((static_cast<float>(c.position.y) * m.scaleY + sy) * s),
                                      f(static_cast<float>(c.size.width) * m.scaleX * s),
                                      f(static_cast<float>(c.size.height) * m.scaleY * s));
        }
        // No longer the kept result.
        m_drawStateStamp = NextDrawStateStamp();
    }

    if (view) {
        view->Update(elapsed, &m_drawState, viewDw, viewDh);
        // A deleted part's children have gone to its layer's root; a part of another kind now
        // hands its children no change this frame.
        if (m_deleted) return false;
        if (m_view.GetOnOwnerThread() != view) {
            m_drawStateStamp = 0;
            childDw = 0;
            childDh = 0;
            return true;
        }
        // A widget's view gets the state to write: its children compare it in full.
        if (kind <= kLastWidgetKind && view->GetType() != kKindLLParts) m_drawStateStamp = 0;
    }

    if (freeLayout) {
        childDw = dw;
        childDh = dh;
    } else if (kind == kKindPanel || kind == kKindForm) {
        childDw = view->GetWidth(1) - m_lastContainerWidth;
        childDh = view->GetHeight(1) - m_lastContainerHeight;
        CacheContainerSize();
    } else {
        childDw = 0;
        childDh = 0;
    }
    return true;
}

void CGUIComponent::Update(int32_t elapsed, int32_t speedUpElapsed, const CDrawState* parentState, int32_t widthChange,
                           int32_t heightChange, uint64_t parentStamp) {
    // Depth first without recursion (trees may be deep). Script code run by a view's update may
    // delete parts the walk still lists: inside the frame's call scope they stay in memory, so
    // plain pointers serve, and a deleted part is skipped with what it would hand down.
    const CEngineCallScope scope;
    struct SPending {
        CGUIComponent* part;
        const CGUIComponent* parent;
        int32_t dw, dh;
    };
    const uint32_t mark = NextWalkMark();
    m_walkMark = mark;
    int32_t dw = 0, dh = 0;
    if (!UpdateSelf(elapsed, speedUpElapsed, parentState, parentStamp, widthChange, heightChange, dw, dh)) return;
    // A part without children (an empty layer's root) needs no work list.
    if (m_model.children.empty()) return;
    CWalkList<SPending> list;
    std::vector<SPending>& pending = list.Items();
    const auto pushChildren = [&](const CGUIComponent& parent, int32_t dw, int32_t dh) {
        const size_t first = pending.size();
        for (int32_t number : parent.m_model.children) {
            CGUIComponent* child = m_registry ? m_registry->FindComponentPointer(number) : nullptr;
            if (!child || child->m_walkMark == mark) continue;
            child->m_walkMark = mark;
            pending.push_back({child, &parent, dw, dh});
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    pushChildren(*this, dw, dh);
    while (!pending.empty()) {
        // The walk's own part deleted (its layer popped, its scene loaded anew): nothing is left.
        if (m_deleted) return;
        const SPending next = pending.back();
        pending.pop_back();
        if (next.part->m_deleted || next.parent->m_deleted) continue;
        if (!next.part->UpdateSelf(elapsed, speedUpElapsed, &next.parent->m_drawState, next.parent->m_drawStateStamp,
                                   next.dw, next.dh, dw, dh))
            continue;
        pushChildren(*next.part, dw, dh);
    }
}

// ---- Draw order

void CGUIComponent::RefreshSortEntry(int32_t absoluteZ, float windowScale) {
    m_sortEntry.z = absoluteZ;
    if (m_sortMemo.Find(m_drawState, m_drawStateStamp, windowScale, m_sortEntry.x, m_sortEntry.y)) return;
    float x = 0.0f, y = 0.0f;
    ProjectPartPoint(x, y, 0.0f, 0.0f, m_drawState.transform.matrix, m_drawState.GetProjection());
    m_sortEntry.x = TruncToInt(static_cast<double>(windowScale == 1.0f ? x : x / windowScale));
    m_sortEntry.y = TruncToInt(static_cast<double>(windowScale == 1.0f ? y : y / windowScale));
    m_sortMemo.Keep(m_drawState, m_drawStateStamp, windowScale, m_sortEntry.x, m_sortEntry.y);
}

void CGUIComponent::CollectSortEntries(std::vector<CPartsSortEntry*>& entries,
                                       std::vector<std::shared_ptr<CGUIComponent>>* holds) {
    // The absolute Z is carried down the walk rather than summed up each part's parent chain.
    const float scale = UsableScale(GetDisplayInfo().scale);
    const uint32_t mark = NextWalkMark();
    m_walkMark = mark;
    RefreshSortEntry(GetAbsoluteZ(), scale);
    if (m_model.children.empty()) return;
    CWalkList<std::pair<CGUIComponent*, int64_t>> list;
    std::vector<std::pair<CGUIComponent*, int64_t>>& pending = list.Items();
    const auto pushChildren = [&](const CGUIComponent& parent, int64_t parentZ) {
        const size_t first = pending.size();
        for (int32_t number : parent.m_model.children) {
            CGUIComponent* child = m_registry ? m_registry->FindComponentPointer(number) : nullptr;
            if (!child || child->m_walkMark == mark) continue;
            child->m_walkMark = mark;
            pending.emplace_back(child, parentZ + child->m_model.z);
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    pushChildren(*this, m_sortEntry.z);
    while (!pending.empty()) {
        const auto [part, z] = pending.back();
        pending.pop_back();
        part->RefreshSortEntry(Narrow(z), scale);
        part->m_sortEntry.treeIndex = static_cast<int32_t>(entries.size());
        entries.push_back(&part->m_sortEntry);
        if (holds) holds->push_back(part->shared_from_this());
        pushChildren(*part, z);
    }
}

bool CGUIComponent::IsInTopLayer() {
    CGUIComponent* root = GetLayerRootComponent();
    CGUIEngine* engine = GetGUIEngine();
    if (!root || !engine) return false;
    CGUIController* top = engine->GetMainScene().GetControllerStack().GetTopController();
    const auto topRoot = top ? top->GetRootPart() : nullptr;
    return topRoot && topRoot->GetPartsNumber() == root->GetPartsNumber();
}

// ---- Records

bool CGUIComponent::SaveImage(fileimage::CFileImageMaker& out) {
    if (!m_model.SaveImage(out)) return false;
    // Saving runs on the owner thread and replaces no view.
    CGUIView* const view = m_view.GetOnOwnerThread();
    if (!view) return false;
    out.WriteInt32(view->GetType());
    return view->SaveImage(out);
}

bool CGUIComponent::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    ReplaceView(nullptr);
    int32_t type = -1;
    const bool headerRead = m_model.LoadImage(dataVersion, in) && in.ReadInt32(type);
    bool viewMade = false;
    if (headerRead && type >= 0 && type <= kLastWidgetKind) {
        if (CGUIView* view = GetWidgetView(type)) {
            viewMade = true;
            view->GetSubject().SetCreatedLatch();
        }
    } else if (headerRead && type == kKindLLParts) {
        viewMade = GetPartsView() != nullptr;
    }
    if (!viewMade) {
        EnsureSomeView();
        return false;
    }
    const auto view = m_view;
    if (!view->LoadImage(dataVersion, in)) return false;
    // Only observing: a bind here would drop the boxes of a whole image not read yet and turn
    // parts of other kinds into check boxes, so that the loaded scene differed from the saved one.
    if (type == kKindRadioBox) view->ObserveCheckBoxes();
    if (type == kKindSpinBox) view->OnRecordRead();
    CacheContainerSize();
    return true;
}

bool CGUIComponent::WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) {
    if (!m_model.WriteText(prefix, output, context)) return false;
    const auto view = m_view;
    if (!view.IsValid()) return false;
    CTextLineWriter writer(prefix, output);
    writer.WriteLine(common::Cp932("種類別情報"));
    writer.WriteLine(
        common::FormatString(common::Cp932("*\tパーツタイプ = \"%s\""), GetPartsTypeName(view->GetType())));
    return view->WriteText(prefix + "*\t", output, context);
}

bool CGUIComponent::ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                           const IActivityContext* context) {
    ReplaceView(nullptr);
    if (!m_model.ReadEX(reader, context)) {
        EnsureSomeView();
        return false;
    }
    if (m_model.alphaClipperLink != 0 && m_registry) m_registry->IncrementAlphaClipperUse(m_model.alphaClipperLink);
    const common::CEXTreeReader kindData(reader.GetTree(common::Cp932("種類別情報")));
    // An absent sub-tree reads as an empty one: no type name (no kind), or the integer 0.
    const int32_t kind = kindData.Get()
                             ? KindFromActivityEntry(kindData, common::Cp932("パーツタイプ"), activityVersion)
                             : (activityVersion > 3 ? kPartsKindCount : 0);
    CGUIView* view = nullptr;
    if (kind >= 0 && kind <= kLastWidgetKind) {
        view = GetWidgetView(kind);
        if (view) view->GetSubject().SetCreatedLatch();
    } else if (kind == kKindLLParts) {
        view = GetPartsView();
    }
    if (!view) {
        EnsureSomeView();
        return false;
    }
    if (!view->ReadEX(partsVersion, activityVersion, kindData, context)) return false;
    if (kind == kKindSpinBox) view->OnRecordRead();
    CacheContainerSize();
    return true;
}

}  // namespace partsengine
