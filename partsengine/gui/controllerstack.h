// The layers of one scene. The stack owns the scene's parts registry, a base layer that always
// exists (drawn last, never in the stack) and up to 10000 stacked layers, bottom first, of which
// one is current: new parts hang under the current layer's root and only the current layer takes
// input. A stack without layers gets a default one as soon as a part is made or the top layer is
// asked for. The layers' own parts are blocked for scripts.
//
// Layer numbering: the base layer and the default layer take two numbers from the registry's
// system numbers, the first for the root part, the second for the auxiliary part.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/guicontroller.h"
#include "partsengine/gui/layerhooks.h"
#include "partsengine/gui/partsregistry.h"

namespace partsengine {

class CGUIPartsView;
class CGUIView;

inline constexpr size_t kMaxStackedLayers = 10000;

// Set while a controller stack runs its frame (the layout box tells changes made by the update
// from changes made outside it).
bool IsGUIUpdateRunning();
// Set while any stack runs its frame or refreshes its draw states: script code run from inside
// asks for no second one (it is refused with a trace line).
bool IsPartsFrameRunning();
// The trace line of a frame or refresh refused inside another.
void TraceNestedFrameRefused();

class CGUIControllerStack final : public IMakeGUIComponent {
public:
    // The observer (the scene's message list) hears every part's and every layer's events.
    CGUIControllerStack(IEventObserver* observer, SPartsServices* services);
    ~CGUIControllerStack();
    CGUIControllerStack(const CGUIControllerStack&) = delete;
    CGUIControllerStack& operator=(const CGUIControllerStack&) = delete;

    // Every part deleted, every layer with the base layer gone; nothing is remade. Layers whose
    // frame is running are closed now and freed when the call ends (callscope.h).
    void Reset();
    // A part the registry made hangs under the current layer (the top one when none is current).
    void OnComponentMade(const std::shared_ptr<CGUIComponent>& component) override;

    // ---- Layers

    // A controller over the two parts (made when missing, attached nowhere); the stack is not
    // changed.
    std::unique_ptr<CGUIController> MakeController(int32_t auxiliaryNumber, int32_t rootNumber);
    // Inserts a new layer at the index (below 0: just above the current layer, or the top; past
    // the end: the top) and makes it current; it starts taking input at once inside an input
    // session. False when the stack is full: nothing is made and the numbers stay the caller's.
    bool PushController(int32_t auxiliaryNumber, int32_t rootNumber, int32_t index);
    // Two distinct numbers of 1 or more whose parts, if they exist, belong to no layer and hang
    // under no part. Loading checks a record's layers so: damaged save data could otherwise make
    // one part two layers' own, or a layer without a root where new parts hang nowhere.
    bool CanBeLayerParts(int32_t auxiliaryNumber, int32_t rootNumber) const;
    // Just above the layer whose root has that number; above the current layer when none has.
    bool PushControllerAbove(int32_t auxiliaryNumber, int32_t rootNumber, int32_t layerRootNumber);
    // The last layer; an empty stack first gets the default layer.
    CGUIController* GetTopController();
    // The current layer's position; the last position when it is not in the stack.
    int32_t GetCurrentIndex() const;
    // Removes the layer at the index (below 0: the current one; past the end: the top) with its
    // parts, first collecting tag A of every part below its root. The last layer is never popped.
    void PopController(std::vector<int32_t>& tags, int32_t index);
    void PopControllerByRoot(std::vector<int32_t>& tags, int32_t rootNumber);
    // Moves the layer with that root to the index (clamped to 0..count; a layer below the target
    // takes the target one lower).
    void MoveController(int32_t rootNumber, int32_t index);
    // -1 for an empty stack; below 0 the current layer, past the end the top; 0 without a root.
    int32_t GetRootNumberAt(int32_t index) const;
    // The base layer when its root has that number, else the stacked layers from the top down.
    CGUIController* FindControllerByRoot(int32_t rootNumber);
    // The layer's position in the stack; -1 when no stacked layer has that root.
    int32_t GetIndexByRoot(int32_t rootNumber) const;
    // Makes the layer with that root current; false (and the top layer serving) when none has.
    bool SetCurrentByRoot(int32_t rootNumber);
    // The current layer, or the top one when none is current.
    CGUIController* GetCurrentOrTopController();
    CGUIController* GetCurrentController() const { return m_current; }
    CGUIController* GetBaseController() const { return m_base.get(); }
    int32_t GetBaseRootNumber() const { return m_base ? m_base->GetRootPartsNumber() : 0; }
    size_t GetLayerCount() const { return m_stack.size(); }
    CGUIController* GetLayerAt(size_t index) const { return index < m_stack.size() ? m_stack[index].get() : nullptr; }

    // ---- Parts

    std::shared_ptr<CGUIComponent> GetOrCreateComponent(int32_t number) {
        return m_registry.GetOrCreateComponent(number);
    }
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const { return m_registry.FindComponent(number); }
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const {
        m_registry.ForEachComponent(callback);
    }
    // A layer's own part: traces "パーツアクセスをブロックしました【n】…" and answers true.
    bool IsAccessBlocked(int32_t number) const;
    // Empty for a blocked part, else get-or-create.
    std::shared_ptr<CGUIComponent> GetUnblockedComponent(int32_t number);
    // The script's delete: nothing (false) for a blocked part or a number that names none.
    bool DeleteComponent(int32_t number);
    // The part's view after making it that widget kind (0..15); null below 1 or for a kind
    // without a view yet. The widgets' typed finders cast it.
    CGUIView* GetWidgetView(int32_t number, int32_t kind);
    // The part's parts view (kind 16), made when it shows another; null below 1.
    CGUIPartsView* GetPartsView(int32_t number);
    CPartsRegistry& GetRegistry() { return m_registry; }

    // ---- Input

    // Every layer, base first, has its focus cleared and its input started (unless active).
    void BeginInput();
    // Every layer, stacked first, base last, stops taking input.
    void EndInput();
    // The script's input sessions nest: opening one ends the enclosing session's input and begins
    // it again; closing ends it and begins the enclosing one again when there is one.
    void OpenInputSession();
    void CloseInputSession();
    int32_t GetInputDepth() const { return m_inputDepth; }
    // Off: no layer takes input, each layer's input is stopped (once, not again while off).
    void SetInputEnabled(bool enabled);
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetLayerClickSound(const std::string& name) { m_layerClickSound = name; }
    const std::string& GetLayerClickSound() const { return m_layerClickSound; }

    // ---- Frames

    // Stacked layers bottom first, then the base layer; the current layer (the top one when none
    // is current) takes input while input is enabled.
    void Update(const SLayerFrame& frame);
    // The trees alone with zero elapsed times (no input, sorting or sprites).
    void RefreshDrawStates(bool messageWindowShown, float colourFactor, float alphaFactor);

    // ---- Records

    // Depth, enabled byte, click sound, the registry (every part, or the selected ones), the
    // current root number, the base layer, the count and each stacked layer. False without a
    // base layer.
    bool SaveImage(fileimage::CFileImageMaker& out, bool selected);
    // Resets first; false when a record is short or refused (the stack then stays as far as it
    // was loaded). A count of 0 loads a stack without layers; below 0 is refused, as are layer
    // numbers that cannot serve (CanBeLayerParts).
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    // A stack without layers (reset) takes back what its reset kept: a refused load leaves a reset
    // scene so. Nothing for a stack with layers.
    void RestoreResetState(int32_t inputDepth, bool inputEnabled, std::string clickSound);

    // Set while a load (a parts image, a part's tree, an activity) fills the stack. Script code
    // that load runs (a restored message window builds its text) may change parts, but a second
    // load into the same stack is refused with a trace line: the first goes on as if it had not
    // been asked for.
    bool IsLoading() const { return m_loading; }
    class CLoad {
    public:
        explicit CLoad(CGUIControllerStack& stack);
        ~CLoad();
        CLoad(const CLoad&) = delete;
        CLoad& operator=(const CLoad&) = delete;
        // True (after the trace line) when another load was running: nothing may be loaded.
        bool Refused() const { return m_stack == nullptr; }

    private:
        CGUIControllerStack* m_stack;
    };

private:
    void MakeBaseController();
    // Input starts for a layer pushed inside an input session.
    static void StartInput(CGUIController& controller);
    int32_t FindIndexByRoot(int32_t rootNumber) const;

    CPartsRegistry m_registry;
    std::unique_ptr<CGUIController> m_base;
    std::vector<std::unique_ptr<CGUIController>> m_stack;
    CGUIController* m_current = nullptr;
    std::string m_layerClickSound;
    int32_t m_inputDepth = 0;
    bool m_inputEnabled = true;
    bool m_loading = false;
    IEventObserver* m_observer;
    // The layers a frame or refresh started with, base last; kept so that a frame allocates
    // nothing (frames do not nest).
    std::vector<CGUIController*> m_frameLayers;
};

}  // namespace partsengine
