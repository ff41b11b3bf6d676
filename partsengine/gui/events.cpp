/*
 * Delivers GUI events to registered observers and turns event records into the values scripts
 * receive. A source notifies through its CEventSubject, which drops blocked types and repeated
 * Created events, fills in a missing sender and then calls the observers one after another before
 * returning. The record's type number indexes both the name table and the subject's block flags,
 * so the table must keep the order of the EventType enum.
 */
#include "partsengine/gui/events.h"

#include <algorithm>

#include "foundation/common/codepage.h"

namespace partsengine {

namespace {

using V = CGUIMessageVariable;

}  // namespace

const std::vector<std::string>& GetEventNames() {
    // The position is the type number: "MouseEnter" is 0 and "Closing" 30. A name inserted or
    // moved here without the enum would shift the names of the types after it.
    static const std::vector<std::string> names = {
        "MouseEnter",    "MouseMove", "MouseLeave", "MouseWheel", "MouseClick", "MouseDoubleClick",
        "MouseOnCursor", "DragBegin", "Draging",    "Dragged",    "DragEnd",    "DropEnter",
        "DropOn",        "Dropped",   "DropLeave",  "KeyTrigger", "KeyDown",    "KeyPress",
        "KeyUp",         "Focus",     "LostFocus",  "Scroll",     "Changed",    "ChangedFlg",
        "Created",       "Selected",  "Fixed",      "SwipeBegin", "Swiping",    "SwipeEnd",
        "Closing"};
    return names;
}

std::string GetEventName(int32_t type) {
    if (type < 0 || type >= kEventTypeCount) {
        static const std::string unknown = common::Cp932("不明なイベント");
        return unknown;
    }
    return GetEventNames()[static_cast<size_t>(type)];
}

void CEventSubject::AddObserver(IEventObserver* observer) {
    // Since a second registration is ignored, one RemoveObserver undoes any number of adds.
    if (!observer || HasObserver(observer)) return;
    m_observers.push_back(observer);
}

void CEventSubject::RemoveObserver(IEventObserver* observer) {
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) m_observers.erase(it);
}

bool CEventSubject::HasObserver(const IEventObserver* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void CEventSubject::Notify(const IEventArgs* args, IEventSender* sender) {
    if (!args) return;
    const int32_t type = args->GetType();
    // Tested before the Created latch, so a blocked Created does not use the latch up.
    if (IsBlocked(type)) return;
    if (type == kEventCreated) {
        if (m_created) return;
        // Set before the observer check and the calls: a Created raised with nobody registered is
        // spent, and one raised again from inside an observer is dropped.
        m_created = true;
    }
    if (m_observers.empty()) return;
    if (!sender) sender = m_defaultSender;
    // Observers may add or remove observers while they are called: the ones registered at the
    // start are each called once, whatever happens to the list.
    const std::vector<IEventObserver*> observers = m_observers;
    // An observer removed during this loop is still called from the copy, so it must stay alive
    // until Notify returns.
    for (IEventObserver* observer : observers) observer->Notify(sender, args);
}

void CEventSubject::Block(int32_t type) {
    if (type >= 0 && type < kEventTypeCount) m_blocked[static_cast<size_t>(type)] = true;
}

bool CEventSubject::IsBlocked(int32_t type) const {
    // A type outside the range counts as not blocked.
    return type >= 0 && type < kEventTypeCount && m_blocked[static_cast<size_t>(type)];
}

std::vector<V> SMouseEnterEventArgs::GetVariables() const { return {V::Int(x), V::Int(y)}; }
std::vector<V> SMouseMoveEventArgs::GetVariables() const { return {V::Int(x), V::Int(y)}; }
std::vector<V> SMouseLeaveEventArgs::GetVariables() const { return {V::Int(x), V::Int(y)}; }
std::vector<V> SMouseWheelEventArgs::GetVariables() const { return {V::Int(first), V::Int(second)}; }
// A left click at (10, 20) gives the ints 10, 20, 1; scripts read by position, so the order
// matters.
std::vector<V> SMouseClickEventArgs::GetVariables() const { return {V::Int(x), V::Int(y), V::Int(button)}; }
std::vector<V> SMouseDoubleClickEventArgs::GetVariables() const { return {V::Int(x), V::Int(y), V::Int(button)}; }
std::vector<V> SMouseOnCursorEventArgs::GetVariables() const { return {V::Int(x), V::Int(y), V::Int(time)}; }
std::vector<V> SDragBeginEventArgs::GetVariables() const { return {V::Int(button)}; }
std::vector<V> SDragingEventArgs::GetVariables() const {
    return {V::Int(startX), V::Int(startY), V::Int(x), V::Int(y), V::Int(button)};
}
// The first value is the drop target here, but the dragged part in the Drop events below.
std::vector<V> SDraggedEventArgs::GetVariables() const { return {V::Int(target), V::Int(x), V::Int(y)}; }
std::vector<V> SDragEndEventArgs::GetVariables() const { return {V::Int(button), V::Bool(cancelled)}; }
std::vector<V> SDropEnterEventArgs::GetVariables() const { return {V::Int(dragged)}; }
std::vector<V> SDropOnEventArgs::GetVariables() const { return {V::Int(dragged), V::Int(x), V::Int(y)}; }
std::vector<V> SDroppedEventArgs::GetVariables() const { return {V::Int(dragged), V::Int(x), V::Int(y)}; }
std::vector<V> SDropLeaveEventArgs::GetVariables() const { return {V::Int(dragged)}; }
std::vector<V> SScrollEventArgs::GetVariables() const { return {V::Int(first), V::Int(second)}; }
std::vector<V> SChangedFlgEventArgs::GetVariables() const { return {V::Bool(value)}; }
std::vector<V> SSelectedEventArgs::GetVariables() const { return {V::Int(value)}; }
std::vector<V> SSwipingEventArgs::GetVariables() const {
    return {V::Int(startX), V::Int(startY), V::Int(x), V::Int(y), V::Bool(inertia)};
}

}  // namespace partsengine
