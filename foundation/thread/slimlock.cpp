#include "foundation/thread/slimlock.h"

#include "platform/thread.h"

namespace thread {

namespace {

// A short spin before sleeping: most waits last only as long as a pointer copy.
constexpr int kSpins = 64;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

void CSlimRWLock::LockSharedSlow() const {
    int spins = 0;
    for (;;) {
        uint32_t s = m_word.load(std::memory_order_relaxed);
        if ((s & (kWriter | kWriterWaiting)) == 0 && (s & kReaderMask) != kReaderMask) {
            if (m_word.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
            continue;
        }
        if (spins < kSpins) {
            ++spins;
            CpuRelax();
            continue;
        }
        if ((s & kReaderWaiting) == 0) {
            if (!m_word.compare_exchange_weak(s, s | kReaderWaiting, std::memory_order_relaxed)) continue;
            s |= kReaderWaiting;
        }
        platform::WaitOnWord(m_word, s);
    }
}

void CSlimRWLock::LockSlow() {
    int spins = 0;
    for (;;) {
        uint32_t s = m_word.load(std::memory_order_relaxed);
        if ((s & (kWriter | kReaderMask)) == 0) {
            // Waiting bits stay: others may still sleep on them, and Unlock wakes them.
            if (m_word.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        // Announce the wait before anything else: from here no new reader enters.
        if ((s & kWriterWaiting) == 0) {
            if (!m_word.compare_exchange_weak(s, s | kWriterWaiting, std::memory_order_relaxed)) continue;
            s |= kWriterWaiting;
        }
        if (spins < kSpins) {
            ++spins;
            CpuRelax();
            continue;
        }
        platform::WaitOnWord(m_word, s);
    }
}

void CSlimRWLock::WakeAll() const { platform::WakeAllOnWord(m_word); }

}  // namespace thread
