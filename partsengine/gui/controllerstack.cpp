/*
 * Keeps a base layer and an ordered stack of layers over one parts registry, and drives their
 * input, frames and save images. Parts made while the stack is attached to the registry are hung
 * below the root of the current layer, or of the top one when none is current. A layer that leaves
 * is taken out of its place, closed and handed to ReleaseAfterCall, so code still standing in it
 * keeps valid memory until the outermost call scope ends. Loading restores the registry first and
 * then builds the layers on its parts.
 */
#include "partsengine/gui/controllerstack.h"

#include <algorithm>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/partsview.h"

namespace partsengine {

namespace {

// Set by Update alone, while g_frameDepth also counts refreshes: during RefreshDrawStates
// IsGUIUpdateRunning is false and IsPartsFrameRunning is true. Both are shared by all stacks, so a
// frame of one refuses a frame of another.
bool g_updateRunning = false;
int g_frameDepth = 0;

// Counts a frame or refresh for its length.
class CFrameRun {
public:
    CFrameRun() { ++g_frameDepth; }
    ~CFrameRun() { --g_frameDepth; }
    CFrameRun(const CFrameRun&) = delete;
    CFrameRun& operator=(const CFrameRun&) = delete;
};

// Clears the registry's stack pointer for a scope and puts back what was there.
class CDetachedStack {
public:
    // The old pointer is read in the initialiser list, before the body clears it. That lets scopes
    // nest: LoadImage detaches, MakeController detaches again inside it and puts back null, and
    // only the end of LoadImage brings the stack back.
    explicit CDetachedStack(CPartsRegistry& registry) : m_registry(registry), m_before(registry.GetControllerStack()) {
        registry.SetControllerStack(nullptr);
    }
    ~CDetachedStack() { m_registry.SetControllerStack(m_before); }
    CDetachedStack(const CDetachedStack&) = delete;
    CDetachedStack& operator=(const CDetachedStack&) = delete;

private:
    CPartsRegistry& m_registry;
    IMakeGUIComponent* m_before;
};

}  // namespace

bool IsGUIUpdateRunning() { return g_updateRunning; }

bool IsPartsFrameRunning() { return g_frameDepth > 0; }

void TraceNestedFrameRefused() { common::TraceOutputLine("parts frame refused: a frame is running"); }

CGUIControllerStack::CGUIControllerStack(IEventObserver* observer, SPartsServices* services)
    : m_registry(observer, services), m_observer(observer) {
    m_registry.SetControllerStack(this);
    MakeBaseController();
}

CGUIControllerStack::~CGUIControllerStack() {
    Reset();
    // The registry is a member and outlives this body, so it must not keep a pointer to a stack
    // that is going.
    m_registry.SetControllerStack(nullptr);
}

void CGUIControllerStack::MakeBaseController() {
    const int32_t root = m_registry.AllocateSystemNumber();
    const int32_t auxiliary = m_registry.AllocateSystemNumber();
    m_base = MakeController(auxiliary, root);
}

// Leaves neither base nor layers and makes no new ones; SaveImage fails until a base exists again.
// Input depth, input switch and click sound keep their values.
void CGUIControllerStack::Reset() {
    m_registry.Clear();
    // A bare pointer into the layers, so it is cleared before they go.
    m_current = nullptr;
    if (m_base) m_base->Close();
    ReleaseAfterCall(std::move(m_base));
    // One at a time: a layer going deletes its parts while the others still stand.
    while (!m_stack.empty()) {
        auto last = std::move(m_stack.back());
        m_stack.pop_back();
        last->Close();
        ReleaseAfterCall(std::move(last));
    }
}

void CGUIControllerStack::OnComponentMade(const std::shared_ptr<CGUIComponent>& component) {
    if (!component) return;
    // On an empty stack GetTopController pushes a layer first, so a new part normally finds a root
    // to hang from.
    CGUIController* layer = m_current ? m_current : GetTopController();
    const auto& root = layer ? layer->GetRootPart() : nullptr;
    if (!root) return;
    if (root->GetRelation().PrepareAttach(component->GetPartsNumber()))
        root->GetModel().AddChild(component->GetPartsNumber());
}

// ---- Layers

std::unique_ptr<CGUIController> CGUIControllerStack::MakeController(int32_t auxiliaryNumber, int32_t rootNumber) {
    // Detached, because a part made here would otherwise reach OnComponentMade and be hung below
    // another layer's root, or make it push a layer for the parts of a layer.
    const CDetachedStack detached(m_registry);
    auto auxiliary = m_registry.GetOrCreateComponent(auxiliaryNumber);
    auto root = m_registry.GetOrCreateComponent(rootNumber);
    return std::make_unique<CGUIController>(std::move(auxiliary), std::move(root), &m_registry, m_observer);
}

void CGUIControllerStack::StartInput(CGUIController& controller) {
    CGUIInputController& input = controller.GetInputController();
    // An input controller that is already active is not started a second time.
    if (input.IsActive()) return;
    input.SetActive(true);
    input.Start();
}

// A number without a part passes, since MakeController will create it. A part that exists must not
// serve a layer already nor have a parent. The pairs (0, 7) and (5, 5) fail at once.
bool CGUIControllerStack::CanBeLayerParts(int32_t auxiliaryNumber, int32_t rootNumber) const {
    if (auxiliaryNumber < 1 || rootNumber < 1 || auxiliaryNumber == rootNumber) return false;
    for (int32_t number : {auxiliaryNumber, rootNumber}) {
        const CGUIComponent* part = m_registry.FindComponentPointer(number);
        if (part && (part->IsLayerPart() || part->GetModel().parent != 0)) return false;
    }
    return true;
}

// Inserts a layer and makes it current. A negative index means directly above the current layer,
// or on top when none is current; an index at or past the count also means on top. With three
// layers and the lowest current, -1 becomes 1. At the layer limit it returns false before any part
// is made.
bool CGUIControllerStack::PushController(int32_t auxiliaryNumber, int32_t rootNumber, int32_t index) {
    if (m_stack.size() >= kMaxStackedLayers) return false;
    auto controller = MakeController(auxiliaryNumber, rootNumber);
    controller->LabelLayerParts();
    // BeginInput reached only the layers of its time, so one pushed during an open session has to
    // join here.
    if (m_inputDepth > 0) {
        controller->ClearLayerFocus();
        StartInput(*controller);
    }
    const auto count = static_cast<int32_t>(m_stack.size());
    if (index < 0) index = m_current ? GetCurrentIndex() + 1 : count;
    CGUIController* pushed = controller.get();
    if (index >= 0 && index < count)
        m_stack.insert(m_stack.begin() + index, std::move(controller));
    else
        m_stack.push_back(std::move(controller));
    m_current = pushed;
    return true;
}

bool CGUIControllerStack::PushControllerAbove(int32_t auxiliaryNumber, int32_t rootNumber, int32_t layerRootNumber) {
    // When no layer has that root, -1 is passed on and the new layer goes above the current one.
    const int32_t below = FindIndexByRoot(layerRootNumber);
    return PushController(auxiliaryNumber, rootNumber, below >= 0 ? below + 1 : -1);
}

// An empty stack gets a layer here, which also becomes the current one. Null is left only for a
// refused push.
CGUIController* CGUIControllerStack::GetTopController() {
    if (m_stack.empty()) {
        const int32_t root = m_registry.AllocateSystemNumber();
        const int32_t auxiliary = m_registry.AllocateSystemNumber();
        PushController(auxiliary, root, 0);
    }
    return m_stack.empty() ? nullptr : m_stack.back().get();
}

int32_t CGUIControllerStack::GetCurrentIndex() const {
    // Most often the top one.
    if (!m_stack.empty() && m_stack.back().get() == m_current) return static_cast<int32_t>(m_stack.size()) - 1;
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (m_stack[i].get() == m_current) return static_cast<int32_t>(i);
    // A current layer outside the stack, such as the base, counts as the top one; an empty stack
    // gives -1. PushController adds one to this, so both cases put the new layer on top.
    return static_cast<int32_t>(m_stack.size()) - 1;
}

// Searches the stacked layers only, from the bottom; the base is not among them, unlike in
// FindControllerByRoot.
int32_t CGUIControllerStack::FindIndexByRoot(int32_t rootNumber) const {
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (m_stack[i]->GetRootPartsNumber() == rootNumber && m_stack[i]->GetRootPart()) return static_cast<int32_t>(i);
    return -1;
}

int32_t CGUIControllerStack::GetIndexByRoot(int32_t rootNumber) const { return FindIndexByRoot(rootNumber); }

void CGUIControllerStack::PopController(std::vector<int32_t>& tags, int32_t index) {
    tags.clear();
    // The last stacked layer is not popped; the caller gets an empty tag list.
    if (m_stack.size() <= 1) return;
    const auto count = static_cast<int32_t>(m_stack.size());
    if (index < 0) index = GetCurrentIndex();
    if (index >= count) index = count - 1;
    auto removed = std::move(m_stack[static_cast<size_t>(index)]);
    m_stack.erase(m_stack.begin() + index);
    // Tags are collected before Close, while the layer's tree still stands.
    if (const auto& root = removed->GetRootPart()) root->CollectTreeTags(tags);
    if (removed.get() == m_current) {
        // The layer below takes over, or the new bottom one if the lowest went: popping index 2
        // makes index 1 current, popping 1 or 0 makes index 0 current. Popping a layer that is not
        // current leaves m_current alone.
        const size_t next = index <= 1 ? 0 : static_cast<size_t>(index - 1);
        m_current = next < m_stack.size() ? m_stack[next].get() : nullptr;
    }
    removed->Close();
    ReleaseAfterCall(std::move(removed));
}

void CGUIControllerStack::PopControllerByRoot(std::vector<int32_t>& tags, int32_t rootNumber) {
    // A root that no stacked layer has gives -1, which PopController takes as the current layer.
    PopController(tags, FindIndexByRoot(rootNumber));
}

void CGUIControllerStack::MoveController(int32_t rootNumber, int32_t index) {
    const int32_t from = FindIndexByRoot(rootNumber);
    if (from < 0) return;
    int32_t target = std::clamp(index, 0, static_cast<int32_t>(m_stack.size()));
    // The index counts places before the move, so taking the layer out from below it shifts the
    // target down by one. With A, B, C, moving A to 2 gives B, A, C and moving it to 3 gives B, C,
    // A; moving it to 1 changes nothing. m_current points at the layer itself and needs no update.
    if (from < target) --target;
    if (from == target) return;
    auto moved = std::move(m_stack[static_cast<size_t>(from)]);
    m_stack.erase(m_stack.begin() + from);
    m_stack.insert(m_stack.begin() + target, std::move(moved));
}

int32_t CGUIControllerStack::GetRootNumberAt(int32_t index) const {
    if (m_stack.empty()) return -1;
    const auto count = static_cast<int32_t>(m_stack.size());
    // Negative means the current layer and an index too large means the top one; only an empty
    // stack gives -1.
    if (index < 0) index = GetCurrentIndex();
    if (index >= count) index = count - 1;
    return m_stack[static_cast<size_t>(index)]->GetRootPartsNumber();
}

// The base is asked first, then the layers from the top down, so the uppermost wins if two share a
// root.
CGUIController* CGUIControllerStack::FindControllerByRoot(int32_t rootNumber) {
    if (m_base && m_base->GetRootPart() && m_base->GetRootPartsNumber() == rootNumber) return m_base.get();
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->GetRootPart() && (*it)->GetRootPartsNumber() == rootNumber) return it->get();
    return nullptr;
}

bool CGUIControllerStack::SetCurrentByRoot(int32_t rootNumber) {
    // An unknown root leaves no current layer, after which GetCurrentOrTopController falls back on
    // the top one.
    m_current = FindControllerByRoot(rootNumber);
    return m_current != nullptr;
}

CGUIController* CGUIControllerStack::GetCurrentOrTopController() { return m_current ? m_current : GetTopController(); }

// ---- Parts

bool CGUIControllerStack::IsAccessBlocked(int32_t number) const {
    if (!m_registry.IsBlocked(number)) return false;
    common::TraceOutput(common::FormatString(
        common::Cp932("パーツアクセスをブロックしました【%d】\n  このパーツはシステムでロックしています\n"), number));
    return true;
}

std::shared_ptr<CGUIComponent> CGUIControllerStack::GetUnblockedComponent(int32_t number) {
    return IsAccessBlocked(number) ? nullptr : m_registry.GetOrCreateComponent(number);
}

bool CGUIControllerStack::DeleteComponent(int32_t number) {
    return !IsAccessBlocked(number) && m_registry.DeleteComponent(number);
}

CGUIView* CGUIControllerStack::GetWidgetView(int32_t number, int32_t kind) {
    // A number below 1 makes no part; any other may create one in the registry, even if it then
    // has no view of that kind.
    const auto component = number < 1 ? nullptr : m_registry.GetOrCreateComponent(number);
    return component ? component->GetWidgetView(kind) : nullptr;
}

CGUIPartsView* CGUIControllerStack::GetPartsView(int32_t number) {
    if (number < 1) return nullptr;
    // The registry holds the part either way: one that exists is used without a reference of our own.
    if (CGUIComponent* found = m_registry.FindComponentPointer(number)) return found->GetPartsView();
    const auto component = m_registry.GetOrCreateComponent(number);
    return component ? component->GetPartsView() : nullptr;
}

// ---- Input

void CGUIControllerStack::BeginInput() {
    const auto begin = [](CGUIController& controller) {
        controller.ClearLayerFocus();
        StartInput(controller);
    };
    if (m_base) begin(*m_base);
    for (const auto& controller : m_stack) begin(*controller);
}

void CGUIControllerStack::EndInput() {
    const auto end = [](CGUIController& controller) {
        // StartInput skips controllers marked active, so without clearing the mark the next
        // BeginInput would start nothing.
        controller.GetInputController().SetActive(false);
        controller.GetInputController().Stop();
    };
    for (const auto& controller : m_stack) end(*controller);
    if (m_base) end(*m_base);
}

// Sessions nest by restarting: opening a second one ends the running input and begins it afresh,
// and closing it does so again for the outer one. Two opens followed by two closes take the depth
// through 1, 2, 1 and 0, and only the last close leaves input stopped.
void CGUIControllerStack::OpenInputSession() {
    if (m_inputDepth > 0) EndInput();
    BeginInput();
    ++m_inputDepth;
}

void CGUIControllerStack::CloseInputSession() {
    EndInput();
    // The depth still includes the session being closed, so more than 1 means an outer one
    // remains.
    if (m_inputDepth > 1) BeginInput();
    m_inputDepth = std::max(0, m_inputDepth - 1);
}

void CGUIControllerStack::SetInputEnabled(bool enabled) {
    if (enabled == m_inputEnabled) return;
    m_inputEnabled = enabled;
    if (enabled) return;
    // Stops input without clearing the active marks or the session depth. Switching on again
    // starts nothing here; it only lets Update pass input to the current layer once more.
    for (const auto& controller : m_stack) controller->GetInputController().Stop();
    if (m_base) m_base->GetInputController().Stop();
}

// ---- Frames

void CGUIControllerStack::Update(const SLayerFrame& frame) {
    if (IsPartsFrameRunning()) {
        TraceNestedFrameRefused();
        return;
    }
    const CEngineCallScope scope;
    // Declared after the call scope, so it ends first: when the scope frees what was kept, no
    // frame is counted as running.
    const CFrameRun run;
    g_updateRunning = true;
    // Taken before the layers are listed, because it may push one that belongs in this frame.
    // Input stays with this layer for the whole frame even if script code makes another one
    // current.
    CGUIController* current = GetCurrentOrTopController();
    // Script code run by a layer's update may push, pop or reset layers: the frame goes through
    // the layers it started with, skipping those closed meanwhile (they stay in memory until the
    // scope closes).
    m_frameLayers.clear();
    for (const auto& layer : m_stack) m_frameLayers.push_back(layer.get());
    if (m_base) m_frameLayers.push_back(m_base.get());
    for (CGUIController* layer : m_frameLayers)
        if (!layer->IsClosed()) layer->Update(frame, m_inputEnabled && layer == current, m_layerClickSound);
    m_frameLayers.clear();
    g_updateRunning = false;
}

// Walks the layers as Update does, but runs only UpdateTree on each, without input and without
// setting g_updateRunning.
void CGUIControllerStack::RefreshDrawStates(bool messageWindowShown, float colourFactor, float alphaFactor) {
    if (IsPartsFrameRunning()) {
        TraceNestedFrameRefused();
        return;
    }
    const CEngineCallScope scope;
    const CFrameRun run;
    SLayerFrame frame;
    frame.messageWindowShown = messageWindowShown;
    frame.colourFactor = colourFactor;
    frame.alphaFactor = alphaFactor;
    m_frameLayers.clear();
    for (const auto& layer : m_stack) m_frameLayers.push_back(layer.get());
    if (m_base) m_frameLayers.push_back(m_base.get());
    for (CGUIController* layer : m_frameLayers)
        if (!layer->IsClosed()) layer->UpdateTree(frame);
    m_frameLayers.clear();
}

// ---- Records

CGUIControllerStack::CLoad::CLoad(CGUIControllerStack& stack) : m_stack(&stack) {
    if (!stack.m_loading) {
        stack.m_loading = true;
        return;
    }
    common::TraceOutputLine("parts load refused: the scene is being loaded");
    // With a null pointer Refused can tell, and the destructor leaves the mark of the load already
    // running in place.
    m_stack = nullptr;
}

CGUIControllerStack::CLoad::~CLoad() {
    if (m_stack) m_stack->m_loading = false;
}

// The order written here is the order LoadImage reads. The registry comes before the layers, since
// they refer to their parts by number. A false from a later step leaves what was written so far in
// the output.
bool CGUIControllerStack::SaveImage(fileimage::CFileImageMaker& out, bool selected) {
    if (!m_base) return false;
    for (const auto& controller : m_stack)
        if (!controller) return false;
    out.WriteInt32(m_inputDepth);
    out.WriteByte(m_inputEnabled ? 1 : 0);
    out.WriteString(m_layerClickSound);
    if (!m_registry.SaveImage(out, selected)) return false;
    // The current layer is stored by root number, with 0 for none; LoadImage looks it up only
    // after all layers exist.
    out.WriteInt32(m_current ? m_current->GetRootPartsNumber() : 0);
    if (!m_base->SaveImage(out)) return false;
    out.WriteInt32(static_cast<int32_t>(m_stack.size()));
    for (const auto& controller : m_stack)
        if (!controller->SaveImage(out)) return false;
    return true;
}

void CGUIControllerStack::RestoreResetState(int32_t inputDepth, bool inputEnabled, std::string clickSound) {
    // Works only on a stack that Reset has emptied; otherwise nothing changes and the caller is
    // not told.
    if (m_base || !m_stack.empty()) return;
    m_inputDepth = inputDepth;
    m_inputEnabled = inputEnabled;
    m_layerClickSound = std::move(clickSound);
}

// Replaces the whole content. Reset runs before the first read, so a false return leaves the stack
// as far as it was loaded, with the former layers gone.
bool CGUIControllerStack::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    Reset();
    // Parts read or made while loading hang nowhere; the stack hears of new parts again after.
    const CDetachedStack detached(m_registry);
    // Data before version 38 has no input switch and loads as enabled; from 38 on only the byte 1
    // means enabled.
    m_inputEnabled = true;
    if (!in.ReadInt32(m_inputDepth)) return false;
    if (dataVersion >= 38) {
        uint8_t enabled = 0;
        if (!in.ReadByte(enabled)) return false;
        m_inputEnabled = enabled == 1;
    }
    if (!in.ReadString(m_layerClickSound)) return false;
    if (!m_registry.LoadImage(dataVersion, in)) return false;
    int32_t currentRoot = 0, auxiliary = 0, root = 0, count = 0;
    if (!in.ReadInt32(currentRoot) || !in.ReadInt32(auxiliary) || !in.ReadInt32(root)) return false;
    // Needs the registry loaded already, because it looks at the role and the parent each part has
    // there.
    if (!CanBeLayerParts(auxiliary, root)) return false;
    m_base = MakeController(auxiliary, root);
    m_base->LabelLayerParts();
    if (!m_base->LoadInput(in)) return false;
    // A stack saved without layers loads as one; a negative count is damage.
    if (!in.ReadInt32(count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!in.ReadInt32(auxiliary) || !in.ReadInt32(root)) return false;
        // Each push becomes current and -1 goes directly above the current layer, so the saved
        // order from bottom to top comes back and m_stack.back() is the layer just made.
        if (!CanBeLayerParts(auxiliary, root) || !PushController(auxiliary, root, -1)) return false;
        if (!m_stack.back()->LoadInput(in)) return false;
    }
    // A current layer the image does not hold is damage: the pushes' own current stays, as for 0,
    // so that the stack saves again as it loads.
    if (currentRoot != 0)
        if (CGUIController* current = FindControllerByRoot(currentRoot)) m_current = current;
    return true;
}

}  // namespace partsengine
