// The input state of one low-level part: whether the cursor is over it, whether it is pressed or
// has the focus, its drags, drops and swipe, its held keys, and the subject on which its input
// events are raised. Its parts view makes it, observes it and relays its events to the part. The
// layer's input controller drives it; coordinates given to it are view pixels (hit-test space),
// the events carry them divided by the window scale.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "partsengine/gui/events.h"
#include "partsengine/gui/inputkeys.h"

namespace partsengine {

class CGUIComponent;
class CGUIPartsView;
class CLLParts;
struct SPartsServices;

class CPartsController : public IEventSender {
public:
    // Inertia: the velocity decays by this factor per millisecond; the travel after release
    // approaches velocity × −kInertiaScale.
    static constexpr float kInertiaDecay = 0.997f;
    static constexpr float kInertiaScale = -333.331f;
    // Swipe samples kept while the button is held.
    static constexpr size_t kMaxSwipeSamples = 5;

    explicit CPartsController(CGUIPartsView* owner) : m_owner(owner) {}
    virtual ~CPartsController() = default;
    CPartsController(const CPartsController&) = delete;
    CPartsController& operator=(const CPartsController&) = delete;

    // Back to the state of a new controller, without events (the layer stopped taking input).
    void Reset();

    // Null once the view is gone (the input controller may hold the controller longer).
    CGUIPartsView* GetOwnerView() const { return m_owner; }
    // The part behind the view; null once the view is gone.
    CGUIComponent* GetComponent() const;
    void DetachOwner() { m_owner = nullptr; }
    CEventSubject& GetSubject() { return m_subject; }

    // ---- Hover

    // The cursor is over the part this frame: MouseEnter (deferred) and the on-cursor sound when
    // it was not, the hover or pressed look, MouseOnCursor, MouseMove when the cursor moved.
    void OnCursor();
    // The cursor is not over the part this frame: MouseLeave when it was, the normal look. Nothing
    // while a dragged part is over it (the drop side ends that).
    void OnMouseLeave();

    // ---- Drags (button 1 left, 2 right, 4 middle)

    // DragBegin when this button's drag has not begun, then Draging from the press point to the
    // current point.
    void Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t button, bool isFinal, uint8_t reason);
    bool IsDragBegun(int32_t button) const;
    // DragEnd and the button's drag no longer begun.
    void EndDrag(int32_t button, bool cancelled, uint8_t reason);
    // The drop-target side of a left drag; `dragged` may be null.
    void DropOver(int32_t x, int32_t y, CPartsController* dragged);
    void Drop(int32_t x, int32_t y, CPartsController* dragged);
    void DropLeave(CPartsController* dragged);
    bool IsDropEntered() const { return m_dropEntered; }

    // ---- Swipes

    // One frame of a swipe; false when it is over (the caller then ends it).
    bool Swipe(int32_t elapsed, int32_t pressX, int32_t pressY, int32_t x, int32_t y, bool leftHeld, bool moved);
    void BeginSwipe();
    bool UpdateInertia(int32_t elapsed, int32_t pressX, int32_t pressY);
    // SwipeEnd when a swipe is active; also the script library's stop.
    void EndSwipe();
    bool IsSwipeActive() const { return m_swipeActive; }
    bool IsInertiaRunning() const { return m_inertiaTime >= 0; }
    float GetVelocityX() const { return m_velocityX; }
    float GetVelocityY() const { return m_velocityY; }

    // ---- Keys and focus

    // The focused part's keys, once per frame.
    void UpdateKeys();
    // Every key still held comes up (the part lost the keys to another).
    void ReleaseHeldKeys();
    void OnKeyUp(int32_t key);
    // Focus or LostFocus when the flag changes.
    void SetFocus();
    void KillFocus();
    bool HasFocus() const { return m_focus; }

    // ---- Timers (the input controller's per-frame advance)

    void AdvanceTimers(int32_t elapsed);

    bool IsInside() const { return m_inside; }
    void SetInside(bool inside) { m_inside = inside; }
    bool IsPressed() const { return m_pressed; }
    bool IsClicked() const { return m_clicked; }
    void SetClicked(bool clicked) { m_clicked = clicked; }
    int32_t GetHoverTime() const { return m_hoverTime; }
    int32_t GetDoubleClickCounter() const { return m_doubleClick.GetCounter(); }

    // The owner part's number, resolved to the outermost owner; 0 without one.
    int32_t GetRootPartsNumber() const;

private:
    struct SSample {
        int32_t elapsed, x, y;
    };

    void SetViewState(int32_t state);
    bool& DragBegan(int32_t button);

    CGUIPartsView* m_owner;
    bool m_pressed = false;
    bool m_clicked = false;
    CKey m_keys;
    bool m_inside = false;
    int32_t m_hoverTime = 0;
    bool m_focus = false;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    bool m_swipeActive = false;
    int32_t m_releaseX = 0;
    int32_t m_releaseY = 0;
    std::vector<SSample> m_samples;
    float m_velocityX = 0.0f;
    float m_velocityY = 0.0f;
    int32_t m_inertiaTime = -1;
    bool m_leftDragBegan = false;
    bool m_middleDragBegan = false;
    bool m_rightDragBegan = false;
    bool m_dropEntered = false;
    CEventSubject m_subject{this};
    CPartsDoubleClickWorker m_doubleClick{m_subject};
    // The frame's key lists, kept so that a frame allocates nothing.
    std::vector<int32_t> m_triggered, m_released, m_held, m_press;
};

// A new low-level part for the component, with the engine's flat-animation and construction
// services (none without a services record).
common::CInterfacePtr<CLLParts> MakeLowLevelParts(const SPartsServices* services, CGUIComponent* component);

}  // namespace partsengine
