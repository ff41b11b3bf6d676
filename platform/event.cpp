/*
 * Implements events on mutexes and condition variables, with every blocking wait going through
 * WaitAny. Each event holds its signal flag and a list of waiters; Set raises the flag, then pokes
 * each of them. A poke carries no result: the woken thread scans its events again and takes the
 * signal with TryConsume, so two threads cannot both consume one auto-reset signal.
 */
#include "platform/event.h"

#include <algorithm>
#include <chrono>

namespace platform {

Event::Event(bool manualReset, bool initiallySet) : m_signalled(initiallySet), m_manual(manualReset) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lk(m_mutex);
    m_signalled = true;
    // Poke under our own mutex: a waiter unregisters (under it) before it goes away.
    for (Waiter* w : m_waiters) {
        std::lock_guard wl(w->mutex);
        w->poked = true;
        w->cv.notify_one();
    }
}

void Event::Reset() {
    std::lock_guard lk(m_mutex);
    m_signalled = false;
}

bool Event::TryConsume() {
    std::lock_guard lk(m_mutex);
    if (!m_signalled) return false;
    if (!m_manual) m_signalled = false;
    return true;
}

void Event::AddWaiter(Waiter* w) {
    std::lock_guard lk(m_mutex);
    m_waiters.push_back(w);
}

void Event::RemoveWaiter(Waiter* w) {
    std::lock_guard lk(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

int Event::WaitAny(Event* const* events, size_t count, uint32_t timeoutMs) {
    if (!events || count == 0) return kWaitFailed;
    for (size_t i = 0; i < count; ++i)
        if (!events[i]) return kWaitFailed;

    auto scan = [&]() -> int {
        for (size_t i = 0; i < count; ++i)
            if (events[i]->TryConsume()) return static_cast<int>(i);
        return kWaitTimeout;
    };

    // Fast path: no registration when something is already set or the caller only polls.
    if (int hit = scan(); hit >= 0 || timeoutMs == 0) return hit;

    // The deadline is fixed once, so wake-ups that find nothing to consume do not lengthen the
    // wait.
    const bool infinite = timeoutMs == kInfinite;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    Waiter waiter;
    for (size_t i = 0; i < count; ++i) events[i]->AddWaiter(&waiter);

    int result = kWaitTimeout;
    for (;;) {
        // A Set after this scan pokes the waiter, so the wait below cannot miss it.
        result = scan();
        if (result >= 0) break;
        std::unique_lock wl(waiter.mutex);
        bool timedOut = false;
        if (infinite) {
            waiter.cv.wait(wl, [&] { return waiter.poked; });
        } else {
            timedOut = !waiter.cv.wait_until(wl, deadline, [&] { return waiter.poked; });
        }
        // Cleared before the next scan; a Set arriving from here on raises it again and the next
        // wait returns at once.
        waiter.poked = false;
        wl.unlock();
        if (timedOut) {
            // One last look, for an event set between the time-out and this point.
            result = scan();
            break;
        }
    }

    // The waiter lives on this stack frame, so each event must forget it before the return.
    for (size_t i = 0; i < count; ++i) events[i]->RemoveWaiter(&waiter);
    return result;
}

}  // namespace platform
