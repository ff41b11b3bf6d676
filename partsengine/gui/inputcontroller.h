// The input controller of one layer: while its layer takes input it turns the frame's mouse and
// keys into events, on its own subject (background events, part number 0) and through the input
// state machines of the parts concerned. The layer's auxiliary part is its background target:
// hit everywhere in the view, the bottom of every hit test and the empty value of every target
// slot.
//
// Built so far: the active flag the controller stack sets and clears, Start and Stop (the target
// slots back to the background, the parts controllers they held reset silently), the save record
// (active, had-position, last cursor position) and the background part's binding. The per-frame
// dispatch is not built yet: Update traces once per controller and does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/events.h"
#include "partsengine/gui/guicomponent.h"

namespace partsengine {

class CPartsController;

class CGUIInputController final : public IEventSender {
public:
    // The target slots: left, middle and right button, drop target, swipe target.
    static constexpr size_t kSlotCount = 5;
    // The swipe start width when "Ｅ＿スワイプ開始幅" is absent or below 1.
    static constexpr int32_t kDefaultSwipeStartWidth = 10;
    // The double-click counter of no recent click.
    static constexpr int32_t kNoRecentClick = 501;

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

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // The layer starts taking input: slots and pointer state cleared.
    void Start();
    // The layer stops taking input: the parts controllers in the slots are reset without events,
    // the slots go back to the background.
    void Stop();
    // The per-frame dispatch over the layer's parts in draw order (not built yet).
    void Update(int32_t elapsed, const std::vector<CPartsSortEntry*>& components);

    // Active, had-position (one byte each), last x and y (int32).
    bool Save(fileimage::CFileImageMaker& out) const;
    // Resets first; a byte counts as true only when it is 1. False when the record is short.
    bool Load(fileimage::CFileImageAnalyser& in);

    CEventSubject& GetSubject() { return m_subject; }
    const std::shared_ptr<CGUIComponent>& GetBackgroundPart() const { return m_background; }
    const std::shared_ptr<CPartsController>& GetBackgroundTarget() const { return m_backgroundTarget; }
    const std::shared_ptr<CPartsController>& GetSlot(size_t index) const { return m_slots[index]; }
    int32_t GetSwipeStartWidth() const { return m_swipeStartWidth; }
    int32_t GetDoubleClickCounter() const { return m_doubleClickCounter; }
    bool HadPosition() const { return m_hadPosition; }
    int32_t GetLastX() const { return m_lastX; }
    int32_t GetLastY() const { return m_lastY; }

    // Background events carry no part.
    SEventSource GetEventSource() override { return SEventSource{0, -1, -1}; }

private:
    void ClearPointerState();
    void ClearSlots();

    std::shared_ptr<CGUIComponent> m_background;
    std::shared_ptr<CPartsController> m_backgroundTarget;
    int32_t m_clickedPartsNumber = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    bool m_hadPosition = false;
    bool m_waitForRelease = false;
    bool m_dragThresholdReached = false;
    float m_leftStartX = 0.0f;
    float m_leftStartY = 0.0f;
    std::array<std::shared_ptr<CPartsController>, kSlotCount> m_slots;
    int32_t m_swipeStartWidth = kDefaultSwipeStartWidth;
    bool m_active = false;
    CEventSubject m_subject;
    int32_t m_doubleClickCounter = kNoRecentClick;
    bool m_updateTraced = false;
};

}  // namespace partsengine
