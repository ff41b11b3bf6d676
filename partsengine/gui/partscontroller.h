// The input state of one low-level part: whether the cursor is over it, whether it is pressed or
// has the focus, and the subject on which its input events are raised. Its parts view makes it,
// observes it and relays its events to the part. The layer's input controller drives it.
#pragma once

#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "partsengine/gui/events.h"

namespace partsengine {

class CGUIComponent;
class CGUIPartsView;
class CLLParts;
struct SPartsServices;

class CPartsController : public IEventSender {
public:
    explicit CPartsController(CGUIPartsView* owner) : m_owner(owner) {}
    virtual ~CPartsController() = default;
    CPartsController(const CPartsController&) = delete;
    CPartsController& operator=(const CPartsController&) = delete;

    // Back to the state of a new controller, without events (the layer stopped taking input).
    void Reset();

    // Null once the view is gone (the input controller may hold the controller longer).
    CGUIPartsView* GetOwnerView() const { return m_owner; }
    void DetachOwner() { m_owner = nullptr; }
    CEventSubject& GetSubject() { return m_subject; }

    bool HasFocus() const { return m_focus; }
    void SetFocusFlag(bool focus) { m_focus = focus; }
    bool IsInside() const { return m_inside; }
    void SetInside(bool inside) { m_inside = inside; }
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }
    bool IsClicked() const { return m_clicked; }
    void SetClicked(bool clicked) { m_clicked = clicked; }
    int32_t GetHoverTime() const { return m_hoverTime; }
    void SetHoverTime(int32_t ms) { m_hoverTime = ms; }

private:
    CGUIPartsView* m_owner;
    bool m_pressed = false;
    bool m_clicked = false;
    bool m_inside = false;
    int32_t m_hoverTime = 0;
    bool m_focus = false;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    CEventSubject m_subject{this};
};

// A new low-level part for the component, with the engine's flat-animation and construction
// services (none without a services record).
common::CInterfacePtr<CLLParts> MakeLowLevelParts(const SPartsServices* services, CGUIComponent* component);

}  // namespace partsengine
