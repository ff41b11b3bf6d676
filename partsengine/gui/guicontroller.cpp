#include "partsengine/gui/guicontroller.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>

#include "foundation/common/codepage.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/sprites/displayinfo.h"

namespace partsengine {

CGUIController::CGUIController(std::shared_ptr<CGUIComponent> auxiliary, std::shared_ptr<CGUIComponent> root,
                               CPartsRegistry* registry, IEventObserver* observer)
    : m_root(std::move(root)), m_registry(registry), m_auxiliary(std::move(auxiliary)), m_input(m_auxiliary) {
    if (m_root) m_root->SetLayerController(this);
    if (m_auxiliary) m_auxiliary->SetLayerController(this);
    if (observer) m_input.GetSubject().AddObserver(observer);
}

CGUIController::~CGUIController() { Close(); }

void CGUIController::Close() {
    if (m_closed) return;
    m_closed = true;
    m_order.clear();
    m_treeOrder.clear();
    m_orderHolds.clear();
    if (m_registry) {
        if (m_root) {
            std::vector<int32_t> numbers;
            m_root->CollectTreePartsNumbers(numbers);
            m_registry->DeleteNumbers(numbers);
        }
        // Only while the registry still holds them as this layer's: a cleared registry may
        // already hold other parts under their numbers.
        for (const auto* part : {m_root.get(), m_auxiliary.get()})
            if (part && m_registry->FindComponentPointer(part->GetPartsNumber()) == part)
                m_registry->DeleteComponent(part->GetPartsNumber());
    }
    m_focused.reset();
    // Whoever still holds a layer part holds a plain part from now on.
    if (m_root) m_root->SetLayerController(nullptr);
    if (m_auxiliary) m_auxiliary->SetLayerController(nullptr);
}

void CGUIController::LabelLayerParts() {
    const bool debug = IsGUIDebugMode();
    if (m_root) m_root->SetComment(debug ? common::Cp932("[Emvo] レイヤルートパーツ") : std::string());
    if (m_auxiliary) m_auxiliary->SetComment(debug ? common::Cp932("[Emvo] レイヤ補助パーツ") : std::string());
}

void CGUIController::Update(const SLayerFrame& frame, bool takesInput, const std::string& layerClickSound) {
    m_order.clear();
    m_orderHolds.clear();
    if (m_root) m_root->CollectSortEntries(m_order, &m_orderHolds);
    m_treeOrder = m_order;
    // Equal keys keep tree order, so that such parts do not swap from frame to frame.
    std::sort(m_order.begin(), m_order.end(), [](const CPartsSortEntry* a, const CPartsSortEntry* b) {
        return std::tie(a->z, a->y, a->x, a->treeIndex) < std::tie(b->z, b->y, b->x, b->treeIndex);
    });
    if (takesInput) {
        if (m_auxiliary) m_auxiliary->GetModel().soundNames[3] = layerClickSound;
        m_input.Update(frame.elapsed, m_order);
    }
    UpdateFocus(m_treeOrder);
    UpdateTree(frame);
    // Script code the tree's update ran may have closed the layer (its lists are empty then) or
    // deleted parts of it: those queue nothing.
    DeferredPartsList none;
    for (const CPartsSortEntry* entry : m_order) {
        if (entry->component->IsDeleted()) continue;
        const CGUIModel& model = entry->component->GetModel();
        if (!model.show || !model.shownInEditor || model.alpha == 0) continue;
        if (CGUIView* view = entry->component->GetViewPointer()) view->UpdateSprites(none, false);
    }
    m_order.clear();
    m_treeOrder.clear();
    m_orderHolds.clear();
}

void CGUIController::UpdateTree(const SLayerFrame& frame) {
    if (!m_root || m_closed) return;
    CDrawState& state = m_layerState;
    const CProjection* const before = state.projection.get();
    state.SetProjection(m_root->GetModel().projection);
    // A new stamp when any field differs, by its bits as the root's kept state compares them.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const bool changed = m_layerStateStamp == 0 || state.projection.get() != before ||
                         state.messageWindowLink != frame.messageWindowShown ||
                         bits(state.messageWindowColourFactor) != bits(frame.colourFactor) ||
                         bits(state.messageWindowAlphaFactor) != bits(frame.alphaFactor);
    state.messageWindowLink = frame.messageWindowShown;
    state.messageWindowColourFactor = frame.colourFactor;
    state.messageWindowAlphaFactor = frame.alphaFactor;
    if (changed) m_layerStateStamp = NextDrawStateStamp();
    // The whole layer follows the window's size.
    const float scale = GetDisplayInfo().scale;
    m_root->GetModel().scaleX = scale;
    m_root->GetModel().scaleY = scale;
    m_root->Update(frame.elapsed, frame.speedUpElapsed, &state, 0, 0, m_layerStateStamp);
}

namespace {

// The part as its registry still holds it; null once it was deleted, even if it lives on.
std::shared_ptr<CGUIComponent> Registered(const CPartsRegistry* registry, const std::shared_ptr<CGUIComponent>& part) {
    if (!part || !registry) return nullptr;
    return registry->FindComponent(part->GetPartsNumber()) == part ? part : nullptr;
}

}  // namespace

void CGUIController::UpdateFocus() { MoveFocusTo(m_root ? m_root->FindFocusedInTree() : nullptr); }

void CGUIController::UpdateFocus(const std::vector<CPartsSortEntry*>& treeOrder) {
    std::shared_ptr<CGUIComponent> found;
    if (CGUIView* view = m_root ? m_root->GetViewPointer() : nullptr; view && view->HasFocus()) {
        found = m_root;
    } else {
        for (const CPartsSortEntry* entry : treeOrder) {
            CGUIView* part = entry->component->GetViewPointer();
            if (part && part->HasFocus()) {
                found = entry->component->shared_from_this();
                break;
            }
        }
    }
    // No focus before or after (most layers, most frames): no events, nothing to look up.
    if (!found && m_focused.expired()) {
        m_focused.reset();
        return;
    }
    MoveFocusTo(std::move(found));
}

void CGUIController::MoveFocusTo(std::shared_ptr<CGUIComponent> found) {
    const auto stored = Registered(m_registry, m_focused.lock());
    if (found == stored) {
        m_focused = found;
        return;
    }
    if (stored) stored->NotifyLostFocus();
    if (found) found->NotifyFocus();
    m_focused = found;
}

int32_t CGUIController::GetFocusedPartsNumber() const {
    const auto stored = Registered(m_registry, m_focused.lock());
    return stored ? stored->GetPartsNumber() : 0;
}

void CGUIController::ClearLayerFocus() {
    if (m_root) m_root->ClearFocusInTree();
    if (m_auxiliary) m_auxiliary->ClearFocusInTree();
}

void CGUIController::ReleaseFocusOf(CGUIComponent& component) {
    // A part in its destructor is no longer shared, a deleted one is going: either loses the focus
    // without an event.
    const bool dying = component.weak_from_this().expired() || component.IsDeleted();
    if (const auto view = component.GetView(); view.IsValid() && view->HasFocus()) {
        component.ClearFocusInTree();
        if (!dying) component.NotifyLostFocus();
    }
    const auto stored = m_focused.lock();
    if (stored.get() == &component || (dying && !stored)) m_focused.reset();
}

bool CGUIController::LoadInput(fileimage::CFileImageAnalyser& in) {
    if (!m_input.Load(in)) return false;
    if (m_root) m_root->RebuildChildLinks();
    return true;
}

bool CGUIController::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_auxiliary ? m_auxiliary->GetPartsNumber() : 0);
    out.WriteInt32(m_root ? m_root->GetPartsNumber() : 0);
    return m_input.Save(out);
}

}  // namespace partsengine
