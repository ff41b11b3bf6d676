// One layer of a scene: a root part under which the layer's parts hang, an auxiliary part that is
// the background target of the layer's input controller, and the layer's focus. Every frame the
// layer sorts its parts into draw order, lets its input controller dispatch along that order (when
// the layer takes input), moves the focus, updates its part tree from the root down and has every
// shown part queue its sprites in that order, which is the order the sprite engine draws them in.
//
// Both layer parts are the controller's own: they carry its pointer, scripts cannot delete them
// and the tree never re-parents them. They live exactly as long as the controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputcontroller.h"
#include "partsengine/gui/layerhooks.h"

namespace partsengine {

class CPartsRegistry;
class IEventObserver;

// What a frame hands every layer: the two elapsed times and the message window's state, which
// reaches the parts linked to the message window through the layer's root draw state.
struct SLayerFrame {
    int32_t elapsed = 0;
    int32_t speedUpElapsed = 0;
    bool messageWindowShown = true;
    float colourFactor = 1.0f;
    float alphaFactor = 1.0f;
};

class CGUIController final : public ILayerController {
public:
    // Either part may be null (a layer loaded without it). The observer (the scene's message
    // list) hears the input controller's background events.
    CGUIController(std::shared_ptr<CGUIComponent> auxiliary, std::shared_ptr<CGUIComponent> root,
                   CPartsRegistry* registry, IEventObserver* observer);
    // Closes the layer.
    ~CGUIController();
    CGUIController(const CGUIController&) = delete;
    CGUIController& operator=(const CGUIController&) = delete;

    // Deletes every part below the root, then the root and auxiliary parts themselves (the
    // auxiliary part's own children stay), and stops being their layer. Once only: a layer popped
    // or reset while its own frame runs is closed at once and freed when the call ends, its frame
    // stopping where it sees it closed.
    void Close();
    bool IsClosed() const { return m_closed; }

    // The comments "[Emvo] レイヤルートパーツ" and "[Emvo] レイヤ補助パーツ" in debug mode, else empty.
    void LabelLayerParts();

    // The frame: collect and sort the draw order, input (when the layer takes it: the click sound
    // goes to the auxiliary part first), focus, the tree, then the shown parts' sprites.
    void Update(const SLayerFrame& frame, bool takesInput, const std::string& layerClickSound);
    // The root draw state and the tree's update, alone (no input, sorting or sprites).
    void UpdateTree(const SLayerFrame& frame);
    // Notifies the focus moving to the part of the root's tree that has it now.
    void UpdateFocus();
    // The same over the tree as this frame collected it, root excluded (the same parts in the same
    // order as the root's search finds them, without walking the tree again).
    void UpdateFocus(const std::vector<CPartsSortEntry*>& treeOrder);
    // 0 when no part is focused or it is gone.
    int32_t GetFocusedPartsNumber() const;
    // Clears the focus in both layer parts' trees (input starts).
    void ClearLayerFocus();
    // A part that leaves the layer or moves inside it loses the focus (with LostFocus while it
    // lives on; a part being destroyed gets no event) and is forgotten as the focused part.
    void ReleaseFocusOf(CGUIComponent& component) override;

    // The input controller's record, then the root's child links rebuilt.
    bool LoadInput(fileimage::CFileImageAnalyser& in);
    // Auxiliary number, root number (0 for a missing part), input controller record.
    bool SaveImage(fileimage::CFileImageMaker& out) const;

    const std::shared_ptr<CGUIComponent>& GetRootPart() const { return m_root; }
    const std::shared_ptr<CGUIComponent>& GetAuxiliaryPart() const { return m_auxiliary; }
    int32_t GetRootPartsNumber() const { return m_root ? m_root->GetPartsNumber() : 0; }
    CGUIInputController& GetInputController() { return m_input; }

private:
    // The focus moves from the stored part to the found one, with their events.
    void MoveFocusTo(std::shared_ptr<CGUIComponent> found);

    std::shared_ptr<CGUIComponent> m_root;
    CPartsRegistry* m_registry;
    std::shared_ptr<CGUIComponent> m_auxiliary;
    CGUIInputController m_input;
    std::weak_ptr<CGUIComponent> m_focused;
    // The frame's draw order and the parts in it, emptied after the frame; kept as members so that
    // a frame allocates nothing.
    std::vector<CPartsSortEntry*> m_order;
    std::vector<CPartsSortEntry*> m_treeOrder;
    std::vector<std::shared_ptr<CGUIComponent>> m_orderHolds;
    // The root's parent state, kept from frame to frame: a frame writes only its projection (a
    // copy made only when the root's projection changed) and the message window's fields; the
    // rest stays the default state. Nothing else writes it. Its stamp changes with any of them.
    CDrawState m_layerState;
    uint64_t m_layerStateStamp = 0;
    bool m_closed = false;
};

}  // namespace partsengine
