// A slim reader-writer lock: one 32-bit word, not recursive. Uncontended, taking and leaving it
// is one atomic operation each and no call; threads sleep on the word (futex) only when they
// must wait. A waiting writer stops new readers from entering, so writers are not starved.
#pragma once

#include <atomic>
#include <cstdint>

namespace thread {

class CSlimRWLock {
public:
    CSlimRWLock() = default;
    CSlimRWLock(const CSlimRWLock&) = delete;
    CSlimRWLock& operator=(const CSlimRWLock&) = delete;

    void LockShared() const {
        uint32_t s = m_word.load(std::memory_order_relaxed);
        if ((s & (kWriter | kWriterWaiting)) == 0 && (s & kReaderMask) != kReaderMask &&
            m_word.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        LockSharedSlow();
    }
    bool TryLockShared() const {
        uint32_t s = m_word.load(std::memory_order_relaxed);
        while ((s & (kWriter | kWriterWaiting)) == 0 && (s & kReaderMask) != kReaderMask) {
            if (m_word.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    void UnlockShared() const {
        const uint32_t before = m_word.fetch_sub(1, std::memory_order_release);
        // The last reader out wakes the writer that is waiting for it.
        if ((before & kReaderMask) == 1 && (before & kWaiters) != 0) WakeAll();
    }

    void Lock() {
        uint32_t s = 0;
        if (m_word.compare_exchange_weak(s, kWriter, std::memory_order_acquire, std::memory_order_relaxed)) return;
        LockSlow();
    }
    bool TryLock() {
        uint32_t s = m_word.load(std::memory_order_relaxed);
        while ((s & (kWriter | kReaderMask)) == 0) {
            if (m_word.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    void Unlock() {
        // Waiting bits are cleared here and every sleeper woken; those that still cannot enter
        // set their bit again before they sleep.
        const uint32_t before = m_word.exchange(0, std::memory_order_release);
        if ((before & kWaiters) != 0) WakeAll();
    }

    // The standard SharedLockable spelling, for std::unique_lock and std::shared_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }
    void lock_shared() const { LockShared(); }
    void unlock_shared() const { UnlockShared(); }
    bool try_lock_shared() const { return TryLockShared(); }

    // The word itself, for tests and assertions only.
    uint32_t RawState() const { return m_word.load(std::memory_order_relaxed); }

    static constexpr uint32_t kWriter = 1u << 31;         // held exclusive
    static constexpr uint32_t kWriterWaiting = 1u << 30;  // a writer sleeps or is about to enter
    static constexpr uint32_t kReaderWaiting = 1u << 29;  // a reader sleeps
    static constexpr uint32_t kWaiters = kWriterWaiting | kReaderWaiting;
    static constexpr uint32_t kReaderMask = kReaderWaiting - 1;  // readers inside

private:
    void LockSharedSlow() const;
    void LockSlow();
    void WakeAll() const;

    mutable std::atomic<uint32_t> m_word{0};
};

}  // namespace thread
