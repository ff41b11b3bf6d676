/*
 * Turns per-frame cursor, drag, swipe and key input for one part into events raised on m_subject,
 * and into view states and sounds on the owner view. Hover, drop and key handling share m_inside
 * and m_pressed: a left press sets the pressed look that OnCursor keeps, and m_dropEntered holds
 * back OnMouseLeave until DropLeave clears it. A swipe gathers samples while the button is held,
 * takes a velocity from them on release, then coasts until Swipe returns false and the caller
 * calls EndSwipe. AdvanceTimers adds the frame's time to the hover, key and double-click counters
 * and drops the click flag.
 */
#include "partsengine/gui/partscontroller.h"

#include <cmath>
#include <limits>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/llparts.h"

namespace partsengine {

namespace {

bool IsMouseButton(int32_t key) { return key == 1 || key == 2 || key == 4; }

// A travel in pixels: truncated toward zero, kept inside the int32 range.
int32_t TruncatePixels(float value) {
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so those values
    // are caught before the cast.
    if (std::isnan(value)) return 0;
    // 2147483520 is the largest float below 2^31 (floats there are 128 apart), so whatever passes
    // both bounds fits an int32.
    if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483520.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

template <class Args>
void Raise(CEventSubject& subject, const Args& args) {
    subject.Notify(&args);
}

}  // namespace

CGUIComponent* CPartsController::GetComponent() const { return m_owner ? m_owner->GetComponent() : nullptr; }

int32_t CPartsController::GetRootPartsNumber() const {
    const CGUIComponent* component = GetComponent();
    return component ? component->GetRootPartsNumber() : 0;
}

// An inertia time of -1 means no inertia is running; 0 would make the next swipe start coasting at
// once. The per-frame key lists need no clearing here, since their users clear them before filling
// them.
void CPartsController::Reset() {
    m_pressed = false;
    m_clicked = false;
    m_keys.Reset();
    m_inside = false;
    m_hoverTime = 0;
    m_focus = false;
    m_lastX = 0;
    m_lastY = 0;
    m_swipeActive = false;
    m_releaseX = 0;
    m_releaseY = 0;
    m_samples.clear();
    m_velocityX = 0.0f;
    m_velocityY = 0.0f;
    m_inertiaTime = -1;
    m_leftDragBegan = false;
    m_middleDragBegan = false;
    m_rightDragBegan = false;
    m_dropEntered = false;
    m_doubleClick.Reset();
}

void CPartsController::SetViewState(int32_t state) {
    if (m_owner) m_owner->SetState(state);
}

// ---- Hover

void CPartsController::OnCursor() {
    int32_t x = 0, y = 0;
    // Without a readable cursor position the part still counts as inside, but no event, sound or
    // state change follows.
    if (!guiinput::ReadCursor(x, y)) {
        m_inside = true;
        return;
    }
    const int32_t vx = ToViewCoordinate(x), vy = ToViewCoordinate(y);
    if (!m_inside) {
        Raise(m_subject, SMouseEnterEventArgs(vx, vy));
        if (m_owner) m_owner->PlayOnCursorSound();
        // Zeroed before MouseOnCursor is raised, so the first one after an entry reports a hover
        // time of 0.
        m_hoverTime = 0;
    }
    SetViewState(m_pressed ? kStateKeyDown : kStateOnCursor);
    Raise(m_subject, SMouseOnCursorEventArgs(vx, vy, m_hoverTime));
    // The comparison uses the unscaled position, so a move too small to change the scaled
    // coordinates still raises MouseMove.
    if (x != m_lastX || y != m_lastY) Raise(m_subject, SMouseMoveEventArgs(vx, vy));
    m_lastX = x;
    m_lastY = y;
    m_inside = true;
}

void CPartsController::OnMouseLeave() {
    if (m_dropEntered) return;
    if (m_inside) {
        int32_t x = 0, y = 0;
        if (guiinput::ReadCursor(x, y))
            Raise(m_subject, SMouseLeaveEventArgs(ToViewCoordinate(x), ToViewCoordinate(y)));
        else
            Raise(m_subject, SMouseLeaveEventArgs(0, 0));
    }
    SetViewState(kStateNormal);
    m_inside = false;
}

// ---- Drags

bool& CPartsController::DragBegan(int32_t button) {
    // Any button other than 4 or 2 shares the left button's flag; IsDragBegun must keep the same
    // mapping.
    return button == 4 ? m_middleDragBegan : button == 2 ? m_rightDragBegan : m_leftDragBegan;
}

bool CPartsController::IsDragBegun(int32_t button) const {
    return button == 4 ? m_middleDragBegan : button == 2 ? m_rightDragBegan : m_leftDragBegan;
}

void CPartsController::Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t button, bool isFinal,
                            uint8_t reason) {
    bool& began = DragBegan(button);
    if (!began) Raise(m_subject, SDragBeginEventArgs(button));
    Raise(m_subject, SDragingEventArgs(ToViewCoordinate(x1), ToViewCoordinate(y1), ToViewCoordinate(x2),
                                       ToViewCoordinate(y2), button, isFinal, reason));
    began = true;
}

// Raises DragEnd without looking at the flag, so a caller that wants it only for a begun drag asks
// IsDragBegun first.
void CPartsController::EndDrag(int32_t button, bool cancelled, uint8_t reason) {
    Raise(m_subject, SDragEndEventArgs(button, cancelled, reason));
    DragBegan(button) = false;
}

// The first frame over the target raises DropEnter and later ones DropOn. With a null `dragged`
// neither is raised, yet the target is still marked as entered.
void CPartsController::DropOver(int32_t x, int32_t y, CPartsController* dragged) {
    if (dragged) {
        const int32_t n = dragged->GetRootPartsNumber();
        if (!m_dropEntered)
            Raise(m_subject, SDropEnterEventArgs(n));
        else
            Raise(m_subject, SDropOnEventArgs(n, ToViewCoordinate(x), ToViewCoordinate(y)));
    }
    m_dropEntered = true;
    OnCursor();
}

// Both sides hear of the drop: the target gets the dragged part's root number, the dragged part
// gets the target's. The entered flag stays set until DropLeave.
void CPartsController::Drop(int32_t x, int32_t y, CPartsController* dragged) {
    if (!m_dropEntered || !dragged) return;
    const int32_t vx = ToViewCoordinate(x), vy = ToViewCoordinate(y);
    Raise(m_subject, SDroppedEventArgs(dragged->GetRootPartsNumber(), vx, vy));
    Raise(dragged->m_subject, SDraggedEventArgs(GetRootPartsNumber(), vx, vy));
}

void CPartsController::DropLeave(CPartsController* dragged) {
    const bool entered = m_dropEntered;
    if (entered && dragged) Raise(m_subject, SDropLeaveEventArgs(dragged->GetRootPartsNumber()));
    if (!entered) return;
    // Must be cleared before OnMouseLeave, which returns at once while the flag is set and would
    // leave the part in its hover state.
    m_dropEntered = false;
    OnMouseLeave();
}

// ---- Swipes

bool CPartsController::Swipe(int32_t elapsed, int32_t pressX, int32_t pressY, int32_t x, int32_t y, bool leftHeld,
                             bool moved) {
    const CGUIComponent* component = GetComponent();
    const uint8_t mode = component ? component->GetModel().swipe : 0;
    if (mode == 0 || mode == 4) return false;
    if (!m_swipeActive) BeginSwipe();
    // Once the button has been released, held state and new positions no longer matter; the rest
    // of the swipe is computed from the release point.
    if (m_inertiaTime >= 0) return UpdateInertia(elapsed, pressX, pressY);
    if (moved)
        Raise(m_subject, SSwipingEventArgs(ToViewCoordinate(pressX), ToViewCoordinate(pressY), ToViewCoordinate(x),
                                           ToViewCoordinate(y), false));
    m_samples.push_back({elapsed, x, y});
    if (leftHeld) {
        // Trimmed only while held, so the release sample may be a sixth, giving up to five pairs
        // to measure.
        if (m_samples.size() > kMaxSwipeSamples) m_samples.erase(m_samples.begin());
        return true;
    }
    // Starts the coasting, whose first step is taken by the next call. With a single sample the
    // velocity stays 0 and that step reports the end.
    m_inertiaTime = 0;
    m_releaseX = x;
    m_releaseY = y;
    m_velocityX = 0.0f;
    m_velocityY = 0.0f;
    bool first = true;
    float largest = 0.0f;
    for (size_t i = 1; i < m_samples.size(); ++i) {
        const SSample& a = m_samples[i - 1];
        const SSample& b = m_samples[i];
        // Two samples of one instant give no speed: the pair is skipped.
        if (b.elapsed == 0) continue;
        // A sample's elapsed is the time since the one before it. Samples {16, 100, 50}, {16, 108,
        // 50}, {16, 124, 50} give 0.5 and then 1.0 pixels per millisecond, and 1.0 is kept. The
        // int64 step keeps the difference from overflowing.
        const float vx = static_cast<float>(int64_t{b.x} - a.x) / static_cast<float>(b.elapsed);
        const float vy = static_cast<float>(int64_t{b.y} - a.y) / static_cast<float>(b.elapsed);
        const float speed = vx * vx + vy * vy;
        // The fastest pair wins, and on a tie the newer one.
        if (first || speed >= largest) {
            largest = speed;
            m_velocityX = vx;
            m_velocityY = vy;
            first = false;
        }
    }
    return true;
}

void CPartsController::BeginSwipe() {
    Raise(m_subject, SSwipeBeginEventArgs());
    m_samples.clear();
    m_swipeActive = true;
}

bool CPartsController::UpdateInertia(int32_t elapsed, int32_t pressX, int32_t pressY) {
    // Sums the decaying velocity over t + 1 milliseconds: about 1 at t = 0, 16.6 at t = 16,
    // approaching 333.331. The int64 keeps t + 1 from overflowing when the time has saturated.
    const auto travel = [](int32_t t) {
        return (std::pow(kInertiaDecay, static_cast<float>(int64_t{t} + 1)) - 1.0f) * kInertiaScale;
    };
    const float f0 = travel(m_inertiaTime);
    m_inertiaTime = SaturatingAdd(m_inertiaTime, elapsed);
    const float f1 = travel(m_inertiaTime);
    // Offsets are measured from the release point rather than added up frame by frame, so
    // truncation does not accumulate. At 0.5 pixels per millisecond, a first step of 16 ms goes
    // from offset 0 to 8.
    const int32_t dx0 = TruncatePixels(m_velocityX * f0), dy0 = TruncatePixels(m_velocityY * f0);
    const int32_t dx1 = TruncatePixels(m_velocityX * f1), dy1 = TruncatePixels(m_velocityY * f1);
    const int32_t x = SaturatingAdd(m_releaseX, dx1), y = SaturatingAdd(m_releaseY, dy1);
    Raise(m_subject, SSwipingEventArgs(ToViewCoordinate(pressX), ToViewCoordinate(pressY), ToViewCoordinate(x),
                                       ToViewCoordinate(y), true));
    // The swipe is over when neither axis advances by a whole pixel in this step; its Swiping
    // event has been raised all the same.
    return dx1 != dx0 || dy1 != dy0;
}

void CPartsController::EndSwipe() {
    if (!m_swipeActive) return;
    Raise(m_subject, SSwipeEndEventArgs());
    m_samples.clear();
    m_releaseX = 0;
    m_releaseY = 0;
    // Without this the next swipe would go straight into inertia. The velocity is left alone and
    // stays readable until the next release or Reset.
    m_inertiaTime = -1;
    m_swipeActive = false;
}

// ---- Keys and focus

void CPartsController::UpdateKeys() {
    m_triggered.clear();
    m_released.clear();
    m_held.clear();
    m_press.clear();
    m_keys.Update(m_triggered, m_released, m_held, m_press);
    const CGUIComponent* component = GetComponent();
    const bool clickAllowed = component && component->GetModel().clickAllowed;
    for (int32_t key : m_triggered) {
        // The pressed look needs the cursor inside at the moment of the press, while KeyTrigger is
        // raised wherever the cursor is.
        if (key == 1 && m_inside && clickAllowed) {
            SetViewState(kStateKeyDown);
            m_pressed = true;
        }
        Raise(m_subject, SKeyTriggerEventArgs(key));
    }
    for (int32_t key : m_held) Raise(m_subject, SKeyDownEventArgs(key));
    // Mouse buttons raise KeyPress only with the cursor inside; other keys need no cursor.
    for (int32_t key : m_press)
        if (!IsMouseButton(key) || m_inside) Raise(m_subject, SKeyPressEventArgs(key));
    for (int32_t key : m_released) OnKeyUp(key);
}

// Goes through OnKeyUp like a real release, so a held left button can still produce a click when
// the cursor is inside.
void CPartsController::ReleaseHeldKeys() {
    m_released.clear();
    m_keys.TakeHeldKeys(m_released);
    for (int32_t key : m_released) OnKeyUp(key);
}

void CPartsController::OnKeyUp(int32_t key) {
    int32_t x = 0, y = 0;
    const bool available = guiinput::ReadCursor(x, y);
    const CGUIComponent* component = GetComponent();
    // A part that takes no clicks gets the bare KeyUp, with no click, sound or state change.
    if (!component || !component->GetModel().clickAllowed) {
        Raise(m_subject, SKeyUpEventArgs(key));
        return;
    }
    if (key == 1) {
        m_pressed = false;
        if (m_inside) {
            if (available) {
                const int32_t vx = ToViewCoordinate(x), vy = ToViewCoordinate(y);
                Raise(m_subject, SMouseClickEventArgs(vx, vy, 1));
                SetViewState(kStateOnCursor);
                if (m_owner) m_owner->PlayClickSound();
                m_clicked = true;
                // Receives the same scaled coordinates as the click event.
                m_doubleClick.OnClick(vx, vy);
            }
        } else {
            SetViewState(kStateNormal);
        }
    } else if ((key == 2 || key == 4) && m_inside && available) {
        // Right and middle clicks raise the event alone, without the sound, the state change or
        // the double-click count.
        Raise(m_subject, SMouseClickEventArgs(ToViewCoordinate(x), ToViewCoordinate(y), key));
    }
    Raise(m_subject, SKeyUpEventArgs(key));
}

void CPartsController::SetFocus() {
    if (m_focus) return;
    Raise(m_subject, SFocusEventArgs());
    m_focus = true;
}

void CPartsController::KillFocus() {
    if (!m_focus) return;
    Raise(m_subject, SLostFocusEventArgs());
    m_focus = false;
}

void CPartsController::AdvanceTimers(int32_t elapsed) {
    m_hoverTime = SaturatingAdd(m_hoverTime, elapsed);
    m_keys.AddHoldTime(elapsed);
    m_doubleClick.Advance(elapsed);
    // A click stays visible through IsClicked until this call, so code that asks for it must run
    // before the timers advance.
    m_clicked = false;
}

common::CInterfacePtr<CLLParts> MakeLowLevelParts(const SPartsServices* services, CGUIComponent* component) {
    // Stands in for a missing record, so the part is built with default services. It may be a
    // local because its members, not the record, are passed on.
    const SPartsServices none;
    const SPartsServices& s = services ? *services : none;
    return common::CInterfacePtr<CLLParts>(new CLLParts(component ? component->GetPartsNumber() : 0, component,
                                                        s.flatContext, s.flatEngine, s.constructionWorker));
}

}  // namespace partsengine
