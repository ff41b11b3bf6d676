// The input controller of one layer: while its layer takes input it turns the frame's mouse and
// keys into events, on its own subject (background events, part number 0) and through the input
// state machines of the parts concerned (which part is under the cursor, which part each button
// acts on, which part has the focus and takes the keys, which part is dragged, dropped on or
// swiped). The layer's auxiliary part is its background target: hit everywhere in the view, the
// bottom of every hit test and the empty value of every target slot.
//
// Coordinates: the input engine answers the cursor in pixels of the letterboxed view; hit tests
// and distance thresholds (drag start, swipe start) use those pixels, every event carries them
// divided by the window scale (truncated toward zero). The two agree at scale 1. When the engine
// answers false (outside the view, window inactive) the cursor is unavailable: the last position
// serves, buttons and keys read as up, and drags end or are left as the frame step describes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/events.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputkeys.h"

namespace partsengine {

class CPartsController;

class CGUIInputController final : public IEventSender {
public:
    // The target slots: left, middle and right button, drop target, swipe target.
    static constexpr size_t kSlotCount = 5;
    enum Slot : size_t { kSlotLeft = 0, kSlotMiddle = 1, kSlotRight = 2, kSlotDrop = 3, kSlotSwipe = 4 };
    // The swipe start width when "Ｅ＿スワイプ開始幅" is absent or below 1.
    static constexpr int32_t kDefaultSwipeStartWidth = 10;
    // The double-click counter of no recent click.
    static constexpr int32_t kNoRecentClick = CPartsDoubleClickWorker::kNoRecentClick;

    // Blocks the event types its subject never delivers, resets, and binds the background part
    // (which may be null: the controller of a layer loaded without its auxiliary part).
    explicit CGUIInputController(std::shared_ptr<CGUIComponent> background);
    virtual ~CGUIInputController() = default;
    CGUIInputController(const CGUIInputController&) = delete;
    CGUIInputController& operator=(const CGUIInputController&) = delete;

    // Everything back to its first state, the active flag cleared; the swipe start width read
    // again from the main EX file.
    void Reset();
    // The background target becomes the background part's parts controller; the part is placed
    // under every other (Z 0), never reported as clicked, takes clicks, covers the view and is
    // updated once.
    void BindBackgroundPart();
    // The background part's hit area: a rectangle detection of the view's size in state 1.
    void FitBackgroundToView();
    // Fitted to the view and updated (no time passes, a default parent draw state), as when bound.
    void RefreshBackground();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // The layer starts taking input: slots and pointer state cleared; a button already down gives
    // no down edge.
    void Start();
    // The layer stops taking input: KeyUp for every background key still held, the parts
    // controllers in the slots reset without events, the slots back to the background.
    void Stop();
    // The per-frame dispatch over the layer's parts in draw order (bottom first). Nothing while
    // not active.
    void Update(int32_t elapsed, const std::vector<CPartsSortEntry*>& components);
    // The script's stop of the layer's swipe: the swiped part ends it and the slot goes back to
    // the background.
    void EndSwipe();

    // Active, had-position (one byte each), last x and y (int32).
    bool Save(fileimage::CFileImageMaker& out) const;
    // Resets first; a byte counts as true only when it is 1. False when the record is short.
    bool Load(fileimage::CFileImageAnalyser& in);

    CEventSubject& GetSubject() { return m_subject; }
    const std::shared_ptr<CGUIComponent>& GetBackgroundPart() const { return m_background; }
    const std::shared_ptr<CPartsController>& GetBackgroundTarget() const { return m_backgroundTarget; }
    const std::shared_ptr<CPartsController>& GetSlot(size_t index) const { return m_slots[index]; }
    int32_t GetSwipeStartWidth() const { return m_swipeStartWidth; }
    int32_t GetDoubleClickCounter() const { return m_doubleClick.GetCounter(); }
    bool HadPosition() const { return m_hadPosition; }
    int32_t GetLastX() const { return m_lastX; }
    int32_t GetLastY() const { return m_lastY; }
    // The part clicked with the left button this frame (its outermost owner), 0 when none.
    int32_t GetClickedPartsNumber() const { return m_clickedPartsNumber; }
    // The outermost owner of the topmost drawn part under the cursor where the last frame's pass
    // saw it, among that pass's candidates; 0 for none (the cursor unseen, over no part, or over
    // the layer's background only). Found when asked: the frame pays nothing for it.
    int32_t GetCursorPartsNumber() const;
    bool IsWaitingForRelease() const { return m_waitForRelease; }

    // Background events carry no part.
    SEventSource GetEventSource() override { return SEventSource{0, -1, -1}; }

private:
    using Target = std::shared_ptr<CPartsController>;

    struct SPoint {
        int32_t x = 0, y = 0;
    };

    void ClearPointerState();
    void ClearSlots();
    bool IsEmpty(const Target& slot) const { return slot == m_backgroundTarget; }
    Target& SlotRef(Slot slot) { return m_slots[slot]; }

    void CollectTargets(const std::vector<CPartsSortEntry*>& components);
    void DropLostTargets();
    void AdvanceControllerTimers(int32_t elapsed);
    void UpdateKeys(int32_t elapsed);
    void ReleaseHeldKeys();
    Target FindFocusedTarget() const;
    Target FindTopHit(int32_t x, int32_t y) const;
    template <class OnHit, class OnMiss>
    void WalkHitChain(int32_t x, int32_t y, const CPartsController* excluded, OnHit&& onHit, OnMiss&& onMiss);
    Target UpdateMouseTargets(int32_t x, int32_t y, const Target& focused, bool moved);
    bool UpdateSwipe(int32_t elapsed, int32_t x, int32_t y, bool leftHeld, bool moved);
    void DeliverWheel(int32_t x, int32_t y, int32_t first, int32_t second, const Target& focused);
    void UpdateClickedPart();
    void ReleaseLeft(int32_t x, int32_t y);
    void ReleaseOther(Slot slot, int32_t button, SPoint& press);
    void CancelLeftDrag(uint8_t reason);
    void CancelOtherDrag(Slot slot, int32_t button, SPoint& press, uint8_t reason);

    std::shared_ptr<CGUIComponent> m_background;
    Target m_backgroundTarget;
    int32_t m_clickedPartsNumber = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    SPoint m_leftPress, m_middlePress, m_rightPress, m_swipePress;
    bool m_leftWasDown = false;
    bool m_rightWasDown = false;
    bool m_middleWasDown = false;
    bool m_hadPosition = false;
    bool m_dragThresholdReached = false;
    CKey m_keys;
    float m_leftStartX = 0.0f;
    float m_leftStartY = 0.0f;
    bool m_waitForRelease = false;
    std::array<Target, kSlotCount> m_slots;
    int32_t m_swipeStartWidth = kDefaultSwipeStartWidth;
    bool m_active = false;
    CEventSubject m_subject;
    CPartsDoubleClickWorker m_doubleClick{m_subject};

    // This frame's edges and button states.
    bool m_leftDown = false, m_middleDown = false, m_rightDown = false;
    bool m_leftUp = false, m_middleUp = false, m_rightUp = false;
    bool m_leftHeld = false, m_middleHeld = false, m_rightHeld = false;
    // The frame's candidates, bottom (the background target) first, and the lists a frame fills;
    // kept as members so that a frame allocates nothing.
    std::vector<Target> m_candidates;
    std::vector<Target> m_back;
    std::vector<int32_t> m_triggered, m_released, m_held, m_press;
};

}  // namespace partsengine
