// The events GUI objects raise to their observers: the 31 event types with their names and
// argument records, the observer and sender interfaces, and the subject every event source owns.
// Delivery is synchronous, on the main thread, in registration order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "partsengine/gui/messagevariable.h"

namespace partsengine {

enum EventType : int32_t {
    kEventMouseEnter = 0,
    kEventMouseMove = 1,
    kEventMouseLeave = 2,
    kEventMouseWheel = 3,
    kEventMouseClick = 4,
    kEventMouseDoubleClick = 5,
    kEventMouseOnCursor = 6,
    kEventDragBegin = 7,
    kEventDraging = 8,
    kEventDragged = 9,
    kEventDragEnd = 10,
    kEventDropEnter = 11,
    kEventDropOn = 12,
    kEventDropped = 13,
    kEventDropLeave = 14,
    kEventKeyTrigger = 15,
    kEventKeyDown = 16,
    kEventKeyPress = 17,
    kEventKeyUp = 18,
    kEventFocus = 19,
    kEventLostFocus = 20,
    kEventScroll = 21,
    kEventChanged = 22,
    kEventChangedFlg = 23,
    kEventCreated = 24,
    kEventSelected = 25,
    kEventFixed = 26,
    kEventSwipeBegin = 27,
    kEventSwiping = 28,
    kEventSwipeEnd = 29,
    kEventClosing = 30,
    kEventTypeCount = 31,
};

// The 31 names ("MouseEnter" ... "Closing"), index = type.
const std::vector<std::string>& GetEventNames();
// "不明なイベント" (cp932) for a type outside 0..30.
std::string GetEventName(int32_t type);

// An event record: built on the stack by the sender and never kept after the call.
class IEventArgs {
public:
    // The values handed to scripts, in order: numbers as int variables, bools as bool variables.
    virtual std::vector<CGUIMessageVariable> GetVariables() const = 0;
    virtual int32_t GetType() const = 0;

protected:
    ~IEventArgs() = default;
};

// The part behind an event, as the message list stamps it on a message.
struct SEventSource {
    int32_t partsNumber = 0;
    int32_t tagA = -1;
    int32_t tagB = -1;
};

// Marks an event source (component, view, component set, input controller, part controller).
class IEventSender {
public:
    // The numbered part that sends, with its model's tags at this moment. Only a component is a
    // part: every other sender answers 0, -1, -1.
    virtual SEventSource GetEventSource() { return SEventSource(); }

protected:
    ~IEventSender() = default;
};

class IEventObserver {
public:
    // The sender is the subject's default sender when the notifier named none (null only for a
    // subject without one).
    virtual void Notify(IEventSender* sender, const IEventArgs* args) = 0;

protected:
    ~IEventObserver() = default;
};

// One per event source, held as a member. Observers are not owned and must outlive their
// registration; they are not told when the subject goes.
class CEventSubject {
public:
    explicit CEventSubject(IEventSender* defaultSender = nullptr) : m_defaultSender(defaultSender) {}
    CEventSubject(const CEventSubject&) = delete;
    CEventSubject& operator=(const CEventSubject&) = delete;

    // Appended unless null or already registered.
    void AddObserver(IEventObserver* observer);
    // Takes out the first occurrence; nothing when absent.
    void RemoveObserver(IEventObserver* observer);
    bool HasObserver(const IEventObserver* observer) const;
    size_t GetObserverCount() const { return m_observers.size(); }
    void RemoveAllObservers() { m_observers.clear(); }

    // Drops a blocked type; delivers Created once in the subject's life; otherwise calls every
    // observer registered when the call starts, in order, even when one of them adds or removes
    // observers meanwhile. A null sender becomes the default sender.
    void Notify(const IEventArgs* args, IEventSender* sender = nullptr);

    // Set by the owner while it is built; a type outside 0..30 is ignored.
    void Block(int32_t type);
    bool IsBlocked(int32_t type) const;
    // A view restored from saved data is past its Created: it never announces itself.
    void SetCreatedLatch() { m_created = true; }
    bool IsCreatedLatched() const { return m_created; }
    IEventSender* GetDefaultSender() const { return m_defaultSender; }

private:
    std::vector<IEventObserver*> m_observers;
    IEventSender* m_defaultSender;
    bool m_created = false;
    std::array<bool, kEventTypeCount> m_blocked{};
};

// The 31 argument records. Coordinates are view coordinates; buttons and keys virtual-key codes
// (1 left, 2 right, 4 middle); part numbers in drop events are those of the outermost numbered
// owner.
template <int32_t Type>
struct TEventArgs : IEventArgs {
    static constexpr int32_t kType = Type;
    int32_t GetType() const override { return Type; }
    std::vector<CGUIMessageVariable> GetVariables() const override { return {}; }
};

struct SMouseEnterEventArgs final : TEventArgs<kEventMouseEnter> {
    SMouseEnterEventArgs(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y;
};

struct SMouseMoveEventArgs final : TEventArgs<kEventMouseMove> {
    SMouseMoveEventArgs(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y;
};

struct SMouseLeaveEventArgs final : TEventArgs<kEventMouseLeave> {
    SMouseLeaveEventArgs(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y;
};

// The two counts as the wheel service reports them for the frame.
struct SMouseWheelEventArgs final : TEventArgs<kEventMouseWheel> {
    SMouseWheelEventArgs(int32_t first_, int32_t second_) : first(first_), second(second_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t first, second;
};

struct SMouseClickEventArgs final : TEventArgs<kEventMouseClick> {
    SMouseClickEventArgs(int32_t x_, int32_t y_, int32_t button_) : x(x_), y(y_), button(button_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y, button;
};

struct SMouseDoubleClickEventArgs final : TEventArgs<kEventMouseDoubleClick> {
    SMouseDoubleClickEventArgs(int32_t x_, int32_t y_, int32_t button_ = 1) : x(x_), y(y_), button(button_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y, button;
};

struct SMouseOnCursorEventArgs final : TEventArgs<kEventMouseOnCursor> {
    SMouseOnCursorEventArgs(int32_t x_, int32_t y_, int32_t time_) : x(x_), y(y_), time(time_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t x, y, time;  // hover time in ms
};

struct SDragBeginEventArgs final : TEventArgs<kEventDragBegin> {
    explicit SDragBeginEventArgs(int32_t button_) : button(button_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t button;
};

// final: the drag ends with this event; reason: why a drag was cancelled (0 another button was
// pressed, 1 the button came up while the cursor was unavailable). Neither goes to scripts.
struct SDragingEventArgs final : TEventArgs<kEventDraging> {
    SDragingEventArgs(int32_t startX_, int32_t startY_, int32_t x_, int32_t y_, int32_t button_, bool final_ = false,
                      uint8_t reason_ = 0)
        : startX(startX_), startY(startY_), x(x_), y(y_), button(button_), isFinal(final_), reason(reason_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t startX, startY, x, y, button;
    bool isFinal;
    uint8_t reason;
};

struct SDraggedEventArgs final : TEventArgs<kEventDragged> {
    SDraggedEventArgs(int32_t target_, int32_t x_, int32_t y_) : target(target_), x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t target, x, y;  // the drop target's part number
};

struct SDragEndEventArgs final : TEventArgs<kEventDragEnd> {
    SDragEndEventArgs(int32_t button_, bool cancelled_, uint8_t reason_ = 0)
        : button(button_), cancelled(cancelled_), reason(reason_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t button;
    bool cancelled;
    uint8_t reason;  // not for scripts
};

struct SDropEnterEventArgs final : TEventArgs<kEventDropEnter> {
    explicit SDropEnterEventArgs(int32_t dragged_) : dragged(dragged_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t dragged;
};

struct SDropOnEventArgs final : TEventArgs<kEventDropOn> {
    SDropOnEventArgs(int32_t dragged_, int32_t x_, int32_t y_) : dragged(dragged_), x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t dragged, x, y;
};

struct SDroppedEventArgs final : TEventArgs<kEventDropped> {
    SDroppedEventArgs(int32_t dragged_, int32_t x_, int32_t y_) : dragged(dragged_), x(x_), y(y_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t dragged, x, y;
};

struct SDropLeaveEventArgs final : TEventArgs<kEventDropLeave> {
    explicit SDropLeaveEventArgs(int32_t dragged_) : dragged(dragged_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t dragged;
};

template <int32_t Type>
struct TKeyEventArgs : TEventArgs<Type> {
    explicit TKeyEventArgs(int32_t key_) : key(key_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override { return {CGUIMessageVariable::Int(key)}; }
    int32_t key;
};
struct SKeyTriggerEventArgs final : TKeyEventArgs<kEventKeyTrigger> {
    using TKeyEventArgs::TKeyEventArgs;
};
struct SKeyDownEventArgs final : TKeyEventArgs<kEventKeyDown> {
    using TKeyEventArgs::TKeyEventArgs;
};
struct SKeyPressEventArgs final : TKeyEventArgs<kEventKeyPress> {
    using TKeyEventArgs::TKeyEventArgs;
};
struct SKeyUpEventArgs final : TKeyEventArgs<kEventKeyUp> {
    using TKeyEventArgs::TKeyEventArgs;
};

struct SFocusEventArgs final : TEventArgs<kEventFocus> {};
struct SLostFocusEventArgs final : TEventArgs<kEventLostFocus> {};

struct SScrollEventArgs final : TEventArgs<kEventScroll> {
    SScrollEventArgs(int32_t first_, int32_t second_) : first(first_), second(second_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t first, second;
};

struct SChangedEventArgs final : TEventArgs<kEventChanged> {};

struct SChangedFlgEventArgs final : TEventArgs<kEventChangedFlg> {
    explicit SChangedFlgEventArgs(bool value_) : value(value_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    bool value;
};

struct SCreatedEventArgs final : TEventArgs<kEventCreated> {};

struct SSelectedEventArgs final : TEventArgs<kEventSelected> {
    explicit SSelectedEventArgs(int32_t value_) : value(value_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t value;
};

struct SFixedEventArgs final : TEventArgs<kEventFixed> {};
struct SSwipeBeginEventArgs final : TEventArgs<kEventSwipeBegin> {};

struct SSwipingEventArgs final : TEventArgs<kEventSwiping> {
    SSwipingEventArgs(int32_t startX_, int32_t startY_, int32_t x_, int32_t y_, bool inertia_)
        : startX(startX_), startY(startY_), x(x_), y(y_), inertia(inertia_) {}
    std::vector<CGUIMessageVariable> GetVariables() const override;
    int32_t startX, startY, x, y;
    bool inertia;
};

struct SSwipeEndEventArgs final : TEventArgs<kEventSwipeEnd> {};
struct SClosingEventArgs final : TEventArgs<kEventClosing> {};

}  // namespace partsengine
