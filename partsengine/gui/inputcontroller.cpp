/*
 * Turns the cursor, buttons, wheel and keys, read once per Update, into calls on the parts'
 * controllers and events on the controller's own subject. Update first rebuilds the candidate list
 * and drops slots whose part has left it, then sends keys and raw mouse events to the subject, and
 * only after that settles cancelled drags, the swipe, focus, hover and drops. What is going on
 * between frames lives in the slots: the part pressed by each button, the swiped part and the drop
 * target. A background part stands in where no other part is concerned. Start and Stop bracket a
 * period of input; Save and Load carry only the active flag and the cursor.
 */
#include "partsengine/gui/inputcontroller.h"

#include <algorithm>
#include <cstdlib>

#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"

namespace partsengine {

namespace {

// The main EX file's swipe start width; the default when absent or below 1.
int32_t ReadSwipeStartWidth() {
    // The list stays held while its tree face is read.
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    const common::CEXTreeReader ex(GetEXTreeFace(list.Get()));
    const int32_t width = ex.GetInt(common::Cp932("Ｅ＿スワイプ開始幅"), CGUIInputController::kDefaultSwipeStartWidth);
    // A width of 0 would count as reached by a press without any travel, since the thresholds
    // compare with >=.
    return width < 1 ? CGUIInputController::kDefaultSwipeStartWidth : width;
}

// ---- What the dispatch asks of a part

bool IsDrawn(const CPartsController& target) {
    const CGUIComponent* component = target.GetComponent();
    if (!component) return false;
    const CDrawState& state = component->GetDrawState();
    // Taken from the computed draw state, not the model: a visible part faded to alpha 0 takes no
    // hits.
    return state.visible && state.alpha > 0;
}

// The point is the cursor position as read, not converted to view coordinates as the subject's
// events are. The normal state's area is tested whatever state is shown.
bool IsHit(const CPartsController& target, int32_t x, int32_t y) {
    CGUIPartsView* view = target.GetOwnerView();
    return view && view->HitTest(x, y, kStateNormal);
}

const CGUIModel* ModelOf(const CPartsController& target) {
    const CGUIComponent* component = target.GetComponent();
    return component ? &component->GetModel() : nullptr;
}

// Clicks and hover pass through it to the parts below (not while its inertia runs).
bool IsSeeThrough(const CPartsController& target) {
    const CGUIModel* model = ModelOf(target);
    return model && !model->clickAllowed && model->onCursorTransparent && !target.IsInertiaRunning();
}

// A hit chain goes on below it.
bool IsSeeThroughForChains(const CPartsController& target) {
    // Unlike IsSeeThrough this leaves clickAllowed out: a cursor-transparent part that allows
    // clicks ends FindTopHit, yet the parts below it still get hover and drop calls.
    const CGUIModel* model = ModelOf(target);
    return model && model->onCursorTransparent && !target.IsInertiaRunning();
}

// 0 when the part does not swipe or has no component. UpdateSwipe lets 1 and 4 go in either
// direction, 2 only vertically and 3 only horizontally.
uint8_t SwipeMode(const CPartsController& target) {
    const CGUIModel* model = ModelOf(target);
    return model ? model->swipe : 0;
}

namespace inputcontroller {

// The sum of both travels, not the straight line: 3 and -4 give 7. Widened first, because the
// absolute value of INT32_MIN does not fit in 32 bits.
int64_t Distance(int32_t dx, int32_t dy) { return std::llabs(int64_t{dx}) + std::llabs(int64_t{dy}); }

}  // namespace inputcontroller

}  // namespace

CGUIInputController::CGUIInputController(std::shared_ptr<CGUIComponent> background)
    : m_background(std::move(background)), m_subject(nullptr) {
    // Only mouse moves, wheel turns, clicks, double clicks, Dragged, the four key events and
    // Closing ever leave this subject.
    for (int32_t type : {kEventMouseEnter, kEventMouseLeave, kEventMouseOnCursor, kEventDragBegin, kEventDraging})
        m_subject.Block(type);
    // These two loops rely on the order of the event numbers: a type added inside either range is
    // blocked as well.
    for (int32_t type = kEventDragEnd; type <= kEventDropLeave; ++type) m_subject.Block(type);
    for (int32_t type = kEventFocus; type <= kEventSwipeEnd; ++type) m_subject.Block(type);
    // The background target is not bound yet, so this fills the slots with an empty one;
    // BindBackgroundPart fills them again once it has the real one.
    Reset();
    BindBackgroundPart();
}

// An idle slot holds the background target rather than null. It is null only when no background
// could be bound, which is why users of a slot check the pointer too.
void CGUIInputController::ClearSlots() { m_slots.fill(m_backgroundTarget); }

// Leaves the three WasDown flags alone, as Start and Stop each give them their own values.
void CGUIInputController::ClearPointerState() {
    m_clickedPartsNumber = 0;
    m_lastX = 0;
    m_lastY = 0;
    m_leftPress = m_middlePress = m_rightPress = m_swipePress = SPoint();
    m_hadPosition = false;
    m_waitForRelease = false;
    m_dragThresholdReached = false;
    m_leftStartX = 0.0f;
    m_leftStartY = 0.0f;
    m_doubleClick.Reset();
}

// Sends nothing to the parts in the slots; Stop is the call that resets them. The start width is
// read again here, so a changed EX value takes effect at the next Reset or Load.
void CGUIInputController::Reset() {
    ClearSlots();
    ClearPointerState();
    m_active = false;
    m_swipeStartWidth = ReadSwipeStartWidth();
}

void CGUIInputController::BindBackgroundPart() {
    if (!m_background) return;
    CGUIPartsView* view = m_background->GetPartsView();
    if (!view) return;
    m_backgroundTarget = view->GetPartsController();
    m_background->GetModel().z = 0;
    // Makes UpdateClickedPart leave the clicked number at 0 when it is the background that was
    // clicked.
    view->SetClickReported(false);
    // Keeps IsSeeThrough false for the background, so FindTopHit can end on it.
    m_background->GetModel().clickAllowed = true;
    RefreshBackground();
    ClearSlots();
}

void CGUIInputController::RefreshBackground() {
    if (!m_background) return;
    FitBackgroundToView();
    // Updated like any part, so that what its model holds (the layer's click sound) reaches its
    // low-level part; no layer tree updates it.
    m_background->Update(0, 0, nullptr, 0, 0);
}

// Runs every active frame through RefreshBackground, so a changed view size is followed at the
// next Update.
void CGUIInputController::FitBackgroundToView() {
    if (!m_background) return;
    CGUIPartsView* view = m_background->GetPartsView();
    const SDisplayInfo info = GetDisplayInfo();
    if (view)
        view->SetRectangleDetection(ToViewCoordinate(info.viewWidth), ToViewCoordinate(info.viewHeight), kStateNormal);
}

// The last position goes back to 0, 0, so a cursor anywhere else counts as a move in the first
// frame. A button held since before the start still gives an up edge when it is let go.
void CGUIInputController::Start() {
    ClearSlots();
    ClearPointerState();
    // A button already down when input starts gives no down edge.
    m_leftWasDown = guiinput::IsKeyDown(1);
    m_rightWasDown = guiinput::IsKeyDown(2);
    m_middleWasDown = guiinput::IsKeyDown(4);
}

void CGUIInputController::Stop() {
    ReleaseHeldKeys();
    m_leftWasDown = m_rightWasDown = m_middleWasDown = false;
    // Must come before ClearSlots, which would forget which parts were held. A part found in
    // several slots is reset once for each.
    for (const auto& slot : m_slots)
        if (slot) slot->Reset();
    ClearSlots();
    ClearPointerState();
}

// ---- The frame

void CGUIInputController::CollectTargets(const std::vector<CPartsSortEntry*>& components) {
    // The list runs from bottom to top and is searched from its end. With A and B among the
    // candidates and T put in m_back, it becomes background, A, B, T: T is asked first and the
    // background last.
    m_candidates.clear();
    m_back.clear();
    if (m_backgroundTarget) m_candidates.push_back(m_backgroundTarget);
    for (const CPartsSortEntry* entry : components) {
        CGUIComponent* component = entry->component;
        // A part whose input is switched off during a drag or swipe is missing from the new list,
        // and DropLostTargets then takes its slots away.
        if (!component || !component->GetModel().inputEnabled) continue;
        if (CGUIView* view = component->GetViewPointer()) view->CollectInputTargets(m_candidates, m_back, false);
    }
    m_candidates.insert(m_candidates.end(), m_back.begin(), m_back.end());
    m_back.clear();
}

// Needs this frame's candidates, so it follows CollectTargets. Without it a slot would go on
// sending events to a part that was removed or no longer takes input.
void CGUIInputController::DropLostTargets() {
    for (Target& slot : m_slots)
        if (!IsEmpty(slot) && std::find(m_candidates.begin(), m_candidates.end(), slot) == m_candidates.end())
            slot = m_backgroundTarget;
}

void CGUIInputController::AdvanceControllerTimers(int32_t elapsed) {
    for (const Target& target : m_candidates) target->AdvanceTimers(elapsed);
    // Comes before the click handling in Update, so the time since the previous click already
    // includes this frame when OnClick is called.
    m_doubleClick.Advance(elapsed);
}

void CGUIInputController::UpdateKeys(int32_t elapsed) {
    m_keys.AddHoldTime(elapsed);
    m_triggered.clear();
    m_released.clear();
    m_held.clear();
    m_press.clear();
    m_keys.Update(m_triggered, m_released, m_held, m_press);
    // The lists go out in a fixed order: a key present in several of them gives trigger, down,
    // press and then up.
    for (int32_t key : m_triggered) {
        const SKeyTriggerEventArgs args(key);
        m_subject.Notify(&args, this);
    }
    for (int32_t key : m_held) {
        const SKeyDownEventArgs args(key);
        m_subject.Notify(&args, this);
    }
    for (int32_t key : m_press) {
        const SKeyPressEventArgs args(key);
        m_subject.Notify(&args, this);
    }
    for (int32_t key : m_released) {
        const SKeyUpEventArgs args(key);
        m_subject.Notify(&args, this);
    }
}

// Listeners of the subject get an up event for each key still held, so none stays pressed for them
// after Stop.
void CGUIInputController::ReleaseHeldKeys() {
    m_released.clear();
    m_keys.TakeHeldKeys(m_released);
    for (int32_t key : m_released) {
        const SKeyUpEventArgs args(key);
        m_subject.Notify(&args, this);
    }
}

// The focus is kept by the targets themselves, not here. When the part that had it is no longer a
// candidate, the background counts as focused.
CGUIInputController::Target CGUIInputController::FindFocusedTarget() const {
    for (const Target& target : m_candidates)
        if (target->HasFocus()) return target;
    return m_backgroundTarget;
}

CGUIInputController::Target CGUIInputController::FindTopHit(int32_t x, int32_t y) const {
    for (auto it = m_candidates.rbegin(); it != m_candidates.rend(); ++it) {
        const CPartsController& target = **it;
        if (IsDrawn(target) && IsHit(target, x, y) && !IsSeeThrough(target)) return *it;
    }
    return nullptr;
}

int32_t CGUIInputController::GetCursorPartsNumber() const {
    if (!m_active || !m_hadPosition) return 0;
    for (auto it = m_candidates.rbegin(); it != m_candidates.rend(); ++it) {
        const CPartsController& target = **it;
        // No see-through test here, unlike FindTopHit: a cursor-transparent part still gives its
        // number. The background gives 0, like no part at all.
        if (!IsDrawn(target) || !IsHit(target, m_lastX, m_lastY)) continue;
        return *it == m_backgroundTarget ? 0 : target.GetRootPartsNumber();
    }
    return 0;
}

// Goes from top to bottom and calls exactly one of the two functions for each candidate but the
// excluded one. onHit runs down to and including the first hit part that chains cannot pass; below
// it even parts under the point get onMiss. With a transparent T over an opaque P over Q, all
// under the cursor, T and P are hits and Q is a miss.
template <class OnHit, class OnMiss>
void CGUIInputController::WalkHitChain(int32_t x, int32_t y, const CPartsController* excluded, OnHit&& onHit,
                                       OnMiss&& onMiss) {
    bool ended = false;
    for (size_t i = m_candidates.size(); i-- > 0;) {
        // The candidates hold their parts for the whole frame, whatever the events reach, and only
        // the next frame's collection changes them: no hold of its own per part.
        const Target& target = m_candidates[i];
        // The excluded part neither gets a call nor ends the chain, so the parts beneath a dragged
        // one can be reached.
        if (target.get() == excluded) continue;
        if (!ended && IsDrawn(*target) && IsHit(*target, x, y)) {
            onHit(target);
            if (!IsSeeThroughForChains(*target)) ended = true;
        } else {
            onMiss(target);
        }
    }
}

void CGUIInputController::Update(int32_t elapsed, const std::vector<CPartsSortEntry*>& components) {
    if (!m_active) return;
    RefreshBackground();
    CollectTargets(components);
    DropLostTargets();
    AdvanceControllerTimers(elapsed);
    UpdateKeys(elapsed);

    m_clickedPartsNumber = 0;
    int32_t x = m_lastX, y = m_lastY;
    const bool available = guiinput::ReadCursor(x, y);
    // With the last seen position back in place, moved stays false and the wheel still has a point
    // to be delivered at.
    if (!available) x = m_lastX, y = m_lastY;
    const bool moved = x != m_lastX || y != m_lastY;
    m_leftHeld = guiinput::IsKeyDown(1);
    m_rightHeld = guiinput::IsKeyDown(2);
    m_middleHeld = guiinput::IsKeyDown(4);
    m_leftDown = m_leftHeld && !m_leftWasDown;
    m_leftUp = !m_leftHeld && m_leftWasDown;
    m_rightDown = m_rightHeld && !m_rightWasDown;
    m_rightUp = !m_rightHeld && m_rightWasDown;
    m_middleDown = m_middleHeld && !m_middleWasDown;
    m_middleUp = !m_middleHeld && m_middleWasDown;
    // Stored even when the cursor cannot be read, so each edge lasts exactly one frame.
    m_leftWasDown = m_leftHeld;
    m_rightWasDown = m_rightHeld;
    m_middleWasDown = m_middleHeld;

    int32_t first = 0, second = 0;
    if (!guiinput::ReadWheel(first, second)) first = second = 0;
    const bool wheelTurned = first != 0 || second != 0;
    // The subject hears the wheel first, with or without a cursor; the one part that gets it is
    // chosen by DeliverWheel after the focus is settled.
    if (wheelTurned) {
        const SMouseWheelEventArgs args(first, second);
        m_subject.Notify(&args, this);
    }

    if (available) {
        const int32_t vx = ToViewCoordinate(x), vy = ToViewCoordinate(y);
        if (moved) {
            const SMouseMoveEventArgs args(vx, vy);
            m_subject.Notify(&args, this);
        }
        // For the subject a click is a button coming up, wherever the press was and whatever part
        // lies there. Buttons are numbered 1 left, 2 right, 4 middle.
        if (m_leftUp) {
            const SMouseClickEventArgs args(vx, vy, 1);
            m_subject.Notify(&args, this);
            m_doubleClick.OnClick(vx, vy);
        }
        if (m_rightUp) {
            const SMouseClickEventArgs args(vx, vy, 2);
            m_subject.Notify(&args, this);
        }
        if (m_middleUp) {
            const SMouseClickEventArgs args(vx, vy, 4);
            m_subject.Notify(&args, this);
        }
    }

    // Kept until the end of the frame, to tell whether the focus moved and who must let go of its
    // keys.
    const Target focusedBefore = FindFocusedTarget();
    Target focused = focusedBefore;

    // Another button cancels a drag.
    if ((m_rightDown || m_middleDown) && !IsEmpty(m_slots[kSlotLeft])) CancelLeftDrag(0);
    if ((m_leftDown || m_rightDown) && !IsEmpty(m_slots[kSlotMiddle]))
        CancelOtherDrag(kSlotMiddle, 4, m_middlePress, 0);
    if ((m_leftDown || m_middleDown) && !IsEmpty(m_slots[kSlotRight])) CancelOtherDrag(kSlotRight, 2, m_rightPress, 0);
    // A button that came up where the cursor could not be seen ends its drag as cancelled.
    if (!available) {
        if (m_leftUp && !IsEmpty(m_slots[kSlotLeft])) CancelLeftDrag(1);
        if (m_middleUp && !IsEmpty(m_slots[kSlotMiddle])) CancelOtherDrag(kSlotMiddle, 4, m_middlePress, 1);
        if (m_rightUp && !IsEmpty(m_slots[kSlotRight])) CancelOtherDrag(kSlotRight, 2, m_rightPress, 1);
    }
    // A cancelled drag keeps the mouse from the parts until all three buttons are up. If a right
    // press cancels a left drag, letting go of the left button alone changes nothing; once the
    // right one is up too, dispatch resumes in that same frame.
    if (!m_leftHeld && !m_middleHeld && !m_rightHeld) m_waitForRelease = false;

    if (UpdateSwipe(elapsed, x, y, m_leftHeld, moved)) {
        const Target swipe = m_slots[kSlotSwipe];
        if (swipe && !swipe->HasFocus()) {
            if (focused) focused->KillFocus();
            swipe->SetFocus();
            focused = swipe;
        }
    }

    const Target& swipe = m_slots[kSlotSwipe];
    // While a swipe follows the held button, the normal mouse dispatch is skipped. During inertia
    // it runs, so that a new press can reach a part and stop the swipe.
    const bool swipeHeld = !IsEmpty(swipe) && swipe->IsSwipeActive() && !swipe->IsInertiaRunning();
    if (!m_waitForRelease && !swipeHeld) {
        if (available) {
            focused = UpdateMouseTargets(x, y, focused, moved);
        } else {
            // The drag itself is kept while the cursor is out of sight: it goes on when the cursor
            // returns, or is cancelled if the button comes up first. Only the hover and drop marks
            // are taken back.
            const Target left = m_slots[kSlotLeft];
            if (const Target drop = m_slots[kSlotDrop]) drop->DropLeave(left.get());
            if (focused && focused == left) focused->OnMouseLeave();
        }
    }

    if (wheelTurned) DeliverWheel(x, y, first, second, focused);

    if (focused) focused->UpdateKeys();
    // A key held when the focus moved away would otherwise stay down in the part that lost it.
    if (focused != focusedBefore && focusedBefore) focusedBefore->ReleaseHeldKeys();

    // The position is kept whenever it was seen: a cursor that comes back is one move, not two.
    if (available) {
        m_lastX = x;
        m_lastY = y;
    }
    m_hadPosition = available;
    UpdateClickedPart();
}

// Returns the target that has the focus afterwards. A frame with a new press sets up slots and
// focus; a frame without one ends whatever belongs to buttons that are up. Drags and hover follow
// in both cases.
CGUIInputController::Target CGUIInputController::UpdateMouseTargets(int32_t x, int32_t y, const Target& focused,
                                                                    bool moved) {
    Target newFocused = focused;
    if (!m_leftDown && !m_middleDown && !m_rightDown) {
        if (!m_leftHeld) {
            ReleaseLeft(x, y);
            m_dragThresholdReached = false;
        }
        if (!m_middleHeld) ReleaseOther(kSlotMiddle, 4, m_middlePress);
        if (!m_rightHeld) ReleaseOther(kSlotRight, 2, m_rightPress);
    } else {
        // The focus moves only when a button goes down: to the part under the cursor, or to the
        // background.
        m_slots[kSlotLeft] = m_slots[kSlotMiddle] = m_slots[kSlotRight] = m_backgroundTarget;
        newFocused = m_backgroundTarget;
        if (const Target hit = FindTopHit(x, y)) {
            // When several buttons go down in one frame, the left one wins, then the middle one.
            if (m_leftDown) {
                m_slots[kSlotLeft] = hit;
                if (const CGUIComponent* component = hit->GetComponent()) {
                    // The part's position at the press: dragging adds the travel to it, and a
                    // cancelled drag puts the part back there.
                    m_leftStartX = component->GetPositionX();
                    m_leftStartY = component->GetPositionY();
                }
                m_leftPress = {x, y};
            } else if (m_middleDown) {
                m_slots[kSlotMiddle] = hit;
                m_middlePress = {x, y};
            } else {
                m_slots[kSlotRight] = hit;
                m_rightPress = {x, y};
            }
            newFocused = hit;
            // Pressing on a part ends a swipe still running on inertia, whichever part it belongs
            // to.
            if (const Target swipe = m_slots[kSlotSwipe]) swipe->EndSwipe();
            m_slots[kSlotSwipe] = m_backgroundTarget;
        }
        if (newFocused != focused) {
            if (focused) focused->KillFocus();
            if (newFocused) newFocused->SetFocus();
        }
    }

    // The swipe candidate: the last part of the chain under the cursor that swipes at all.
    if (m_leftDown) {
        Target candidate;
        WalkHitChain(
            x, y, nullptr,
            [&](const Target& target) {
                if (SwipeMode(*target) != 0) candidate = target;
            },
            [](const Target&) {});
        Target& swipe = m_slots[kSlotSwipe];
        if (candidate && candidate != swipe) {
            if (!IsEmpty(swipe)) {
                if (swipe) swipe->EndSwipe();
                swipe = m_backgroundTarget;
            }
            // A press does not arm a mode 4 part. UpdateSwipe can still choose one, when a swipe
            // armed on another part passes the start width above it.
            if (SwipeMode(*candidate) != 4) {
                swipe = candidate;
                m_swipePress = {x, y};
            }
        }
    } else if (!m_leftHeld) {
        Target& swipe = m_slots[kSlotSwipe];
        // Armed but never started: the button came up before the start width was reached. A swipe
        // that is already active stays in its slot.
        if (swipe && !swipe->IsSwipeActive()) swipe = m_backgroundTarget;
    }

    // Subtracted in 64 bits and clamped: from -2000000000 to 2000000000 is 4000000000, which
    // becomes 2147483647 instead of overflowing.
    const int32_t dx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} - m_leftPress.x, INT32_MIN, INT32_MAX));
    const int32_t dy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} - m_leftPress.y, INT32_MIN, INT32_MAX));
    // Stays set until the left button is up or the drag is cancelled. With a start width of 10, 6
    // across and 4 down start the drag, and moving back to the press point still drags the part.
    if (!m_dragThresholdReached && m_leftHeld)
        m_dragThresholdReached = inputcontroller::Distance(dx, dy) >= m_swipeStartWidth;

    const Target left = m_slots[kSlotLeft];
    // The pressed part is dragged only while it also has the focus, and only in frames where the
    // cursor moved.
    if (!IsEmpty(left) && left && left == newFocused && moved && m_dragThresholdReached) {
        if (CGUIComponent* component = left->GetComponent(); component && component->GetModel().drag) {
            // The part follows the cursor: the travel in the part's own (view) coordinates.
            component->SetPosition(m_leftStartX + ToViewCoordinateF(static_cast<float>(dx)),
                                   m_leftStartY + ToViewCoordinateF(static_cast<float>(dy)));
        }
        // Sent whether or not the model lets the part move; the drag flag decides only about its
        // position.
        left->Drag(m_leftPress.x, m_leftPress.y, x, y, 1, false, 0);
        // Several parts of the chain may get DropOver, but each hit overwrites the slot, so the
        // lowest one reached is the part that will get the Drop.
        m_slots[kSlotDrop] = m_backgroundTarget;
        WalkHitChain(
            x, y, left.get(),
            [&](const Target& target) {
                target->DropOver(x, y, left.get());
                m_slots[kSlotDrop] = target;
            },
            [&](const Target& target) { target->DropLeave(left.get()); });
    }
    // The middle and right buttons have no start width, move no part and look for no drop target.
    if (const Target middle = m_slots[kSlotMiddle]; !IsEmpty(middle) && middle && moved)
        middle->Drag(m_middlePress.x, m_middlePress.y, x, y, 4, false, 0);
    if (const Target right = m_slots[kSlotRight]; !IsEmpty(right) && right && moved)
        right->Drag(m_rightPress.x, m_rightPress.y, x, y, 2, false, 0);

    // Repeated every frame this method runs, moved or not, so a part that slides under a resting
    // cursor, or away from it, is noticed too.
    WalkHitChain(
        x, y, nullptr, [](const Target& target) { target->OnCursor(); },
        [](const Target& target) { target->OnMouseLeave(); });
    return newFocused;
}

void CGUIInputController::ReleaseLeft(int32_t x, int32_t y) {
    const Target left = m_slots[kSlotLeft];
    // Drop comes before EndDrag, so the receiving part is told while the dragged one is still in
    // its drag.
    if (const Target drop = m_slots[kSlotDrop]) {
        drop->Drop(x, y, left.get());
        drop->DropLeave(left.get());
    }
    // The slot remembers only one of the parts that may have had DropOver, so each candidate is
    // told that the dragged part has left.
    if (!IsEmpty(left))
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            const Target target = m_candidates[i];
            target->DropLeave(left.get());
        }
    // This also runs after a plain click, where no drag had begun and there is none to end.
    if (left && left->IsDragBegun(1)) left->EndDrag(1, false, 0);
    m_slots[kSlotLeft] = m_slots[kSlotDrop] = m_backgroundTarget;
}

void CGUIInputController::ReleaseOther(Slot slot, int32_t button, SPoint& press) {
    const Target target = m_slots[slot];
    if (target && target->IsDragBegun(button)) target->EndDrag(button, false, 0);
    m_slots[slot] = m_backgroundTarget;
    press = SPoint();
}

// Puts the part back, then reports a last Drag at the press point marked as cancelled, and the end
// of the drag; no Drop is sent. The reason is 0 when another button went down and 1 when the
// button came up out of the cursor's sight.
void CGUIInputController::CancelLeftDrag(uint8_t reason) {
    const Target left = m_slots[kSlotLeft];
    if (left) {
        if (CGUIComponent* component = left->GetComponent(); component && component->GetModel().drag)
            component->SetPosition(m_leftStartX, m_leftStartY);
        left->Drag(m_leftPress.x, m_leftPress.y, m_leftPress.x, m_leftPress.y, 1, true, reason);
        left->EndDrag(1, true, reason);
    }
    if (const Target drop = m_slots[kSlotDrop]) drop->DropLeave(left.get());
    m_slots[kSlotLeft] = m_slots[kSlotDrop] = m_backgroundTarget;
    // Cleared only now, as the cancelled Drag above still needs the press point.
    m_leftPress = SPoint();
    m_leftStartX = m_leftStartY = 0.0f;
    m_waitForRelease = true;
    m_dragThresholdReached = false;
}

// Unlike the left button's cancel there is no position to restore and no drop target to leave.
void CGUIInputController::CancelOtherDrag(Slot slot, int32_t button, SPoint& press, uint8_t reason) {
    if (const Target target = m_slots[slot]) {
        target->Drag(press.x, press.y, press.x, press.y, button, true, reason);
        target->EndDrag(button, true, reason);
    }
    m_slots[slot] = m_backgroundTarget;
    press = SPoint();
    m_waitForRelease = true;
}

// True while the part in the swipe slot is being swiped. Until the travel reaches the start width
// it returns false and leaves the slot armed.
bool CGUIInputController::UpdateSwipe(int32_t elapsed, int32_t x, int32_t y, bool leftHeld, bool moved) {
    Target& swipe = m_slots[kSlotSwipe];
    if (IsEmpty(swipe) || !swipe) return false;
    if (!swipe->IsSwipeActive()) {
        const int64_t dx = std::llabs(int64_t{x} - m_swipePress.x);
        const int64_t dy = std::llabs(int64_t{y} - m_swipePress.y);
        if (dx + dy < m_swipeStartWidth) return false;
        // A tie counts as vertical. With a start width of 10, 3 across and 8 down make 11: the
        // swipe starts, mode 2 accepts it and mode 3 does not.
        const bool vertical = dy >= dx;
        // The armed part only opened the way: the one to swipe is chosen again from the chain
        // under the cursor now, the lowest that accepts the direction. If none does, the swipe is
        // given up until the next press.
        swipe = m_backgroundTarget;
        WalkHitChain(
            x, y, nullptr,
            [&](const Target& target) {
                const uint8_t mode = SwipeMode(*target);
                if (mode == 1 || mode == 4 || (mode == 2 && vertical) || (mode == 3 && !vertical)) swipe = target;
            },
            [](const Target&) {});
        if (IsEmpty(swipe) || !swipe) return false;
    }
    const Target target = swipe;
    // False means the swipe is over; the slot is freed so that the next press can arm a new one.
    if (!target->Swipe(elapsed, m_leftPress.x, m_leftPress.y, x, y, leftHeld, moved)) {
        target->EndSwipe();
        m_slots[kSlotSwipe] = m_backgroundTarget;
        return false;
    }
    // A part swiped with the button held takes the cursor from every other part.
    if (!target->HasFocus() && target->IsSwipeActive() && !target->IsInertiaRunning())
        for (size_t i = m_candidates.size(); i-- > 0;) {
            const Target other = m_candidates[i];
            if (other != target) other->OnMouseLeave();
        }
    return true;
}

void CGUIInputController::DeliverWheel(int32_t x, int32_t y, int32_t first, int32_t second, const Target& focused) {
    const SMouseWheelEventArgs args(first, second);
    for (size_t i = m_candidates.size(); i-- > 0;) {
        const Target target = m_candidates[i];
        const CGUIComponent* component = target->GetComponent();
        // The topmost accepting part under the cursor takes the wheel alone, even beneath parts
        // that do not accept it. Without one it goes to the focused target.
        if (component && component->AcceptsWheel() && IsDrawn(*target) && IsHit(*target, x, y)) {
            target->GetSubject().Notify(&args);
            return;
        }
    }
    if (focused) focused->GetSubject().Notify(&args);
}

void CGUIInputController::UpdateClickedPart() {
    for (const Target& target : m_candidates) {
        if (!target->IsClicked()) continue;
        CGUIPartsView* view = target->GetOwnerView();
        if (view && view->IsClickReported()) m_clickedPartsNumber = target->GetRootPartsNumber();
        // The search ends at the first clicked target even if its clicks are not reported; the
        // number then keeps the 0 set at the start of the frame.
        return;
    }
}

// Ten bytes: two flags and two 32-bit coordinates. Drags, swipes, focus and held buttons are not
// part of the record.
bool CGUIInputController::Save(fileimage::CFileImageMaker& out) const {
    out.WriteByte(m_active ? 1 : 0);
    out.WriteByte(m_hadPosition ? 1 : 0);
    out.WriteInt32(m_lastX);
    out.WriteInt32(m_lastY);
    return true;
}

bool CGUIInputController::Load(fileimage::CFileImageAnalyser& in) {
    Reset();
    uint8_t active = 0, hadPosition = 0;
    int32_t x = 0, y = 0;
    // Read into locals first: data that ends early leaves the controller reset and inactive, not
    // half loaded.
    if (!in.ReadByte(active) || !in.ReadByte(hadPosition) || !in.ReadInt32(x) || !in.ReadInt32(y)) return false;
    m_active = active == 1;
    m_hadPosition = hadPosition == 1;
    m_lastX = x;
    m_lastY = y;
    return true;
}

void CGUIInputController::EndSwipe() {
    Target& swipe = m_slots[kSlotSwipe];
    if (IsEmpty(swipe)) return;
    // The copy holds the part while its EndSwipe runs, whatever that does to the slot.
    if (const Target held = swipe) held->EndSwipe();
    swipe = m_backgroundTarget;
}

}  // namespace partsengine
