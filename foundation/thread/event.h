// An event owned by its wrapper: created unnamed and not set (auto-reset unless asked
// otherwise), set, reset, waited on with a millisecond time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/event.h"

namespace thread {

inline constexpr uint32_t kInfinite = platform::kInfinite;
inline constexpr int kWaitTimeout = platform::kWaitTimeout;
inline constexpr int kWaitFailed = platform::kWaitFailed;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Closes any old event, then makes a new one that is not set; false when it cannot be made.
    bool Create(bool manualReset = false);
    // Resets and forgets the event. No thread may be waiting on it.
    void Close();
    bool IsValid() const { return m_handle != nullptr; }

    // All false without an event.
    bool Set();
    bool Reset();
    // True when set within the time-out (an auto-reset event is consumed); false on time-out.
    bool Wait(uint32_t timeoutMs = kInfinite);

    platform::Event* GetHandle() const { return m_handle.get(); }

    // Index of the first set event (the lowest index wins when several are), kWaitTimeout, or
    // kWaitFailed when the list is empty or holds a null or closed event.
    static int WaitAny(CEvent* const* events, size_t count, uint32_t timeoutMs);
    static int WaitAny(std::initializer_list<CEvent*> events, uint32_t timeoutMs);

private:
    std::unique_ptr<platform::Event> m_handle;
};

}  // namespace thread
