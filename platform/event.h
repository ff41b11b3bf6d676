// An event shaped like the Win32 one: manual- or auto-reset, set, reset, wait with a millisecond
// time-out (kInfinite for none), and a wait for the first of several events.
//
// Time-outs run in real time (steady clock), whatever clock is installed. An event must not be
// destroyed while a thread waits on it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// Results of Event::WaitAny besides an index.
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Auto-reset: one waiter (present or future) consumes the signal. Manual-reset: every
    // waiter passes until Reset.
    void Set();
    void Reset();
    // True when the event was (or became) set within the time-out; an auto-reset event is
    // consumed by the wait that returns true.
    bool Wait(uint32_t timeoutMs);
    bool IsManualReset() const { return m_manual; }

    // Waits until one of the events is set and returns its index; when several are set the
    // lowest index wins and only that one is consumed. kWaitTimeout on time-out, kWaitFailed
    // for no events or a null entry.
    static int WaitAny(Event* const* events, size_t count, uint32_t timeoutMs);

private:
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        bool poked = false;
    };

    bool TryConsume();
    void AddWaiter(Waiter* w);
    void RemoveWaiter(Waiter* w);

    // Lock order: an event's mutex before a waiter's mutex.
    std::mutex m_mutex;
    bool m_signalled;
    const bool m_manual;
    std::vector<Waiter*> m_waiters;
};

}  // namespace platform
