// A GUI part: the node of every parts tree. A numbered part lives in its scene's registry and
// names its parent and children by number; a widget's sub-part has number 1 and an owner
// component instead. Each carries the common properties (its model), exactly one view that gives
// it its kind, this frame's draw state, its event subject and the links to its registry, owner and
// layer. Always held by shared pointer.
//
// The view is only ever replaced here (SetViewType and the record readers): a part becomes a
// widget of another kind by getting a fresh view, its model, links and observers staying. A view
// replaced while a call scope is open (callscope.h) may still be running: it is freed, with the
// part kept beside it, when the scope closes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exfile/exreaderwrap.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/activitycontext.h"
#include "partsengine/gui/events.h"
#include "partsengine/gui/guimemo.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/gui/partsrelation.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUIComponent;
class CGUIPartsView;
class CPartsRegistry;
class ILayerController;
struct SPartsServices;

// A part's place in its layer's draw order: its absolute Z, then the screen y and x of its origin
// in view coordinates, truncated. Each part owns one; its layer refreshes and sorts them every
// frame.
class CPartsSortEntry {
public:
    int32_t z = 0;
    int32_t y = 0;
    int32_t x = 0;
    CGUIComponent* component = nullptr;
    // The part's place in the walk that collected it: equal keys keep tree order.
    int32_t treeIndex = 0;
};

class CGUIComponent final : public std::enable_shared_from_this<CGUIComponent>,
                            public IEventObserver,
                            public IEventSender,
                            public ILLPartsComponent,
                            public IAlphaClipSource {
public:
    // A part without owner is a numbered part of the registry; with one, a widget's sub-part.
    // Starts as a low-level part (parts view, kind 16, state 1).
    CGUIComponent(int32_t partsNumber, CPartsRegistry* registry, SPartsServices* context, CGUIComponent* owner);
    ~CGUIComponent() override;
    CGUIComponent(const CGUIComponent&) = delete;
    CGUIComponent& operator=(const CGUIComponent&) = delete;

    int32_t GetPartsNumber() const { return m_number; }
    // Set once the registry let the part go: it lives on only while something still stands in it
    // (a walk, a call scope) and takes part in nothing any more.
    bool IsDeleted() const { return m_deleted; }
    // The registry's delete: the focus and the alpha-clip use go now, not with the memory.
    void OnDeleted();
    CGUIModel& GetModel() { return m_model; }
    const CGUIModel& GetModel() const { return m_model; }
    CPartsRegistry* GetRegistry() const { return m_registry; }
    CGUIComponent* GetOwner() const { return m_owner; }
    SPartsServices* GetContext() const { return m_context; }
    CPartsRelation& GetRelation() { return m_relation; }
    CEventSubject& GetSubject() { return m_subject; }

    // ---- Views

    // The view, with a reference of its own for the length of the caller's use; empty only while
    // a record reader replaces it.
    common::CInterfacePtr<CGUIView> GetView() const { return m_view; }
    // The view without a reference of its own, for a call that cannot replace it. Views are
    // replaced on the main thread only, so this read, on that thread, takes no lock.
    CGUIView* GetViewPointer() const { return m_view.GetOnOwnerThread(); }
    // The parts view when the part shows one, else null.
    CGUIPartsView* GetPartsViewIfAny() const;
    // Nothing when the part already is of that kind in that state. A sprite kind (above 15) on a
    // parts view only changes that state's sprite; otherwise a fresh view of the kind replaces the
    // old one. A widget kind without a registered view keeps the current view and traces. A
    // negative type keeps the view.
    void SetViewType(int32_t type, int32_t state);
    bool IsViewOf(int32_t type, int32_t state) const;
    // -1 without a view.
    int32_t GetSpriteType(int32_t state) const;
    // The view after making it of the widget kind (0..15) as SetViewType(kind, 1) does; null when
    // the kind has no view yet. The widgets' typed getters cast it.
    CGUIView* GetWidgetView(int32_t kind);
    // Makes the part a low-level part (kind 16) unless it is one, keeping an existing parts view.
    CGUIPartsView* GetPartsView();

    bool IsContainerKind() const;
    bool IsSizedKind() const;
    int32_t GetVerticalScrollPosition() const;
    int32_t GetHorizontalScrollPosition() const;
    float GetVerticalScrollRate() const;
    float GetHorizontalScrollRate() const;
    bool IsChecked() const;
    bool AcceptsWheel() const;
    // A radio box's bind after an activity read: listed parts are made check boxes, numbers
    // without a part leave the list.
    void RebindRadioBox();
    // A radio box after a load: it observes the listed parts that are check boxes; no part changes
    // kind and the list stays as read.
    void ObserveGroupedCheckBoxes();

    // ---- The tree

    std::shared_ptr<CGUIComponent> GetParent() const;
    // Itself when a layer's controller holds it, else its owner's, else the nearest ancestor's.
    CGUIComponent* GetLayerRootComponent();
    // The number of the top of the owner chain.
    int32_t GetRootPartsNumber() const;
    int32_t GetChildIndex(int32_t partsNumber) const;
    int32_t GetAbsoluteZ() const;
    int32_t GetMaxZInTree() const;
    // One entry per part from this one up, following the owner when set, else the parent.
    void CollectPlacementChain(std::vector<STransformEntry>& chain) const override;
    // Every existing descendant, pre-order (the part itself not included).
    void CollectTreePartsNumbers(std::vector<int32_t>& numbers) const;
    void CollectTreeTags(std::vector<int32_t>& tags) const;
    void RebuildChildLinks();
    bool IsAlphaClipperInTree() const;
    // The part as a layer's own (root or auxiliary) part, set by the layer's controller.
    void SetLayerController(ILayerController* controller);
    ILayerController* GetLayerController() const { return m_layerController; }
    bool IsLayerPart() const { return m_layerPart; }

    // ---- Positions (view pixels; x and y are stored as fractions while coordinates-as-rate is set)

    void SetPosition(float x, float y);
    float GetPositionX() const;
    float GetPositionY() const;
    float GetScrolledX() const;
    float GetScrolledY() const;
    int32_t GetLinkedScrollPosition(int32_t link) const;
    float GetLinkedScrollRate(int32_t link) const;
    void GetScreenPosition(float* x, float* y) const;
    float GetScreenX() const;
    float GetScreenY() const;
    // The top-left corner of a state's sprite at the part's origin mode, through the draw state.
    void GetScreenTopLeft(float* x, float* y, const CDrawState* state, int32_t spriteState) const;
    // Top-left, top-right, bottom-left, bottom-right, x then y each.
    void GetScreenQuad(float quad[8], int32_t spriteState) const;
    void SetClipArea(int32_t x, int32_t y, int32_t w, int32_t h);
    bool HitTest(int32_t x, int32_t y, int32_t spriteState);
    int32_t GetDisplayStateIndex() const;
    // The same with the parent already found.
    int32_t GetDisplayStateIndexUnder(const CGUIComponent& parent) const;

    void SetLayoutOffset(float x, float y) { m_layoutOffsetX = x, m_layoutOffsetY = y; }
    void SetScriptOffset(float x, float y) { m_scriptOffsetX = x, m_scriptOffsetY = y; }
    float GetScriptOffsetX() const { return m_scriptOffsetX; }
    float GetScriptOffsetY() const { return m_scriptOffsetY; }
    void SetClipInheritance(bool on) { m_clipInheritance = on; }
    bool GetClipInheritance() const { return m_clipInheritance; }
    // Writing through this reference must be done before the next update: it marks the state as
    // changed when taken.
    CDrawState& GetDrawState() {
        m_drawStateStamp = 0;
        return m_drawState;
    }
    const CDrawState& GetDrawState() const { return m_drawState; }
    int32_t GetOnCursorFadeDuration() const { return m_fadeDuration; }

    // ---- Links used by drawing

    // The alpha-clip part when it exists and is shown in the editor.
    std::shared_ptr<CGUIComponent> GetAlphaClipper() const;
    common::CInterfacePtr<ISurface> GetClipSurface() const;
    bool IsCheckBoxLinkShown() const;

    // ---- Focus and events

    void NotifyFocus();
    void NotifyLostFocus();
    // The events of the part's own view: sent on to its observers, then up the tree.
    void Notify(IEventSender* sender, const IEventArgs* args) override;
    // Every ancestor's view hears the event with the child it came through; their observers do not.
    void BubbleEvent(const IEventArgs* args);
    void AddObserver(IEventObserver* observer) { m_subject.AddObserver(observer); }
    void RemoveObserver(IEventObserver* observer) { m_subject.RemoveObserver(observer); }
    void ClearFocusInTree();
    std::shared_ptr<CGUIComponent> FindFocusedInTree();
    void SetInputEnabled(bool enabled);
    SEventSource GetEventSource() override;

    // ---- Other properties

    // "" outside 0..3.
    std::string GetSoundName(int32_t index) const;
    void SetComment(const std::string& text) { m_model.SetComment(text); }
    void CacheContainerSize();
    int32_t GetLastContainerWidth() const { return m_lastContainerWidth; }
    int32_t GetLastContainerHeight() const { return m_lastContainerHeight; }
    bool IsTextureSuspended() override;
    uint8_t GetTextureOption() override;
    std::shared_ptr<quabbit::CSprite> GetAlphaClipSprite() override;

    // The per-frame update of the part and its subtree, parents before their children, children
    // in list order: links resolved, anchors applied to the parent's size change, the draw state
    // composed from the parent's and handed to the view. A part whose update lock is 2 keeps its
    // whole subtree as it was. A caller that keeps the parent state stamps it (see guimemo.h); 0
    // has it compared field by field.
    void Update(int32_t elapsed, int32_t speedUpElapsed, const CDrawState* parentState, int32_t widthChange,
                int32_t heightChange, uint64_t parentStamp = 0);
    // The on-cursor show link's fade: towards 1 while the linked part is under the cursor,
    // towards 0 otherwise, over the fade duration; 1 at once without a live link.
    void UpdateOnCursorFade(int32_t elapsed);

    // ---- Draw order

    // Refreshes the part's own sort entry, then appends every existing descendant's (refreshed),
    // parent before its children, children in list order; the part's own is not appended. The
    // parts are also appended to the holds, when given, so that the entries outlive a deletion.
    void CollectSortEntries(std::vector<CPartsSortEntry*>& entries,
                            std::vector<std::shared_ptr<CGUIComponent>>* holds = nullptr);
    const CPartsSortEntry& GetSortEntry() const { return m_sortEntry; }
    // Whether the part hangs in the layer that is topmost in the GUI engine's main scene.
    bool IsInTopLayer();

    // ---- Records

    bool SaveImage(fileimage::CFileImageMaker& out);
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context);
    bool ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                const IActivityContext* context);

private:
    // Replaces the view by the new one (or by nothing), under the pointer's own lock.
    void ReplaceView(CGUIView* view);
    // A fresh view of the kind; null for a widget kind nobody registered.
    CGUIView* MakeView(int32_t type);
    // What a record reader leaves when it fails before its view was made.
    void EnsureSomeView();
    // Shared by the typed getters and SetViewType: a fresh view of a widget kind.
    bool ReplaceByWidget(int32_t kind);
    std::shared_ptr<CGUIComponent> Find(int32_t partsNumber) const;
    template <class F>
    void ForEachChild(F&& f) const;
    // Steps of Update for this part alone; false when its update lock holds it (and its subtree).
    // The change its children get is left in the two outputs.
    bool UpdateSelf(int32_t elapsed, int32_t speedUpElapsed, const CDrawState* parentState, uint64_t parentStamp,
                    int32_t widthChange, int32_t heightChange, int32_t& childWidthChange, int32_t& childHeightChange);
    void RefreshSortEntry(int32_t absoluteZ, float windowScale);
    // UpdateSelf's compose from the model's properties.
    void ComposeFromModel(const CDrawState& parent, uint64_t parentStamp, const SDrawInputs* inputs);
    // The draw state from the parent's and the part's own properties; last frame's again when all
    // of them compare equal bit for bit. The stamp and the inputs, when given, are kept for the
    // next frame's check.
    void ComposeDrawState(const CDrawState& parent, uint64_t parentStamp, const SDrawInputs* inputs, float x, float y,
                          float scaleX, const SPartsDrawProperties& p);

    CEventSubject m_subject;
    int32_t m_number;
    int32_t m_fadeDuration = 100;
    CPartsRelation m_relation;
    common::CInterfacePtr<CGUIView> m_view;
    CPartsRegistry* m_registry;
    CGUIComponent* m_owner;
    SPartsServices* m_context;
    CGUIModel m_model;
    bool m_layerPart = false;
    ILayerController* m_layerController = nullptr;
    float m_layoutOffsetX = 0.0f;
    float m_layoutOffsetY = 0.0f;
    float m_scriptOffsetX = 0.0f;
    float m_scriptOffsetY = 0.0f;
    bool m_clipInheritance = true;
    CDrawState m_drawState;
    // m_drawState's stamp: the result's while it holds the kept result untouched, a fresh one after
    // a write of its own, 0 after a write from outside.
    uint64_t m_drawStateStamp = 0;
    SPlacementMemo m_placementMemo;
    CComposeMemo m_composeMemo;
    int32_t m_lastContainerWidth = 0;
    int32_t m_lastContainerHeight = 0;
    CPartsSortEntry m_sortEntry;
    CSortMemo m_sortMemo;
    // The walk that last reached the part: a part met twice in one walk (looping or shared child
    // numbers in damaged data) is not entered again.
    uint32_t m_walkMark = 0;
    bool m_deleted = false;
};

}  // namespace partsengine
