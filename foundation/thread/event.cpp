/*
 * Forwards setting, resetting and waiting to a platform event held in a unique_ptr, answering
 * false or kWaitFailed while none is held.
 */
#include "foundation/thread/event.h"

#include <new>
#include <vector>

namespace thread {

CEvent::~CEvent() { Close(); }

bool CEvent::Create(bool manualReset) {
    Close();
    // Short memory gives null here, not an exception; the old event is gone by then.
    m_handle.reset(new (std::nothrow) platform::Event(manualReset, false));
    if (!m_handle) return false;
    m_handle->Reset();
    return true;
}

void CEvent::Close() {
    if (!m_handle) return;
    m_handle->Reset();
    m_handle.reset();
}

bool CEvent::Set() {
    if (!m_handle) return false;
    m_handle->Set();
    return true;
}

bool CEvent::Reset() {
    if (!m_handle) return false;
    m_handle->Reset();
    return true;
}

bool CEvent::Wait(uint32_t timeoutMs) { return m_handle && m_handle->Wait(timeoutMs); }

int CEvent::WaitAny(CEvent* const* events, size_t count, uint32_t timeoutMs) {
    if (!events || count == 0) return kWaitFailed;
    std::vector<platform::Event*> handles(count);
    for (size_t i = 0; i < count; ++i) {
        // One bad entry fails the call before any wait: {set, closed} returns kWaitFailed at i =
        // 1.
        if (!events[i] || !events[i]->m_handle) return kWaitFailed;
        handles[i] = events[i]->m_handle.get();
    }
    // Handles keep the caller's order, so the index fits both lists.
    return platform::Event::WaitAny(handles.data(), count, timeoutMs);
}

int CEvent::WaitAny(std::initializer_list<CEvent*> events, uint32_t timeoutMs) {
    return WaitAny(events.begin(), events.size(), timeoutMs);
}

}  // namespace thread
