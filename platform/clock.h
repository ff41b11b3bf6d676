// The process-wide clock: a 32-bit millisecond count (wraps after about 49.7 days, like the
// multimedia timer it stands in for), a 64-bit performance counter, and Sleep.
//
// Everything reads time through the installed clock, so tests can install a VirtualClock whose
// time moves only when told. Waits on events and threads are not clock reads: their time-outs
// always run in real time.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary origin, wrapping modulo 2^32.
    virtual uint32_t Milliseconds() = 0;
    virtual uint64_t PerformanceCounter() = 0;
    // Counts per second of PerformanceCounter; never 0.
    virtual uint64_t PerformanceFrequency() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// CLOCK_MONOTONIC: milliseconds since boot, nanosecond performance counter.
class SystemClock final : public IClock {
public:
    uint32_t Milliseconds() override;
    uint64_t PerformanceCounter() override;
    uint64_t PerformanceFrequency() override;
    void Sleep(uint32_t ms) override;  // Sleep(0) yields
};

// Time advances only through Advance/Set and Sleep (which advances by the time slept and
// returns at once). The performance counter counts microseconds. Safe from any thread.
class VirtualClock final : public IClock {
public:
    static constexpr uint64_t kFrequency = 1000000;

    explicit VirtualClock(uint32_t startMs = 0);

    void Advance(uint32_t ms);
    void AdvanceMicroseconds(uint64_t us);
    // Jumps to a millisecond reading (also backwards, to test readers that must not follow).
    void Set(uint32_t ms);

    uint32_t Milliseconds() override;
    uint64_t PerformanceCounter() override;
    uint64_t PerformanceFrequency() override;
    void Sleep(uint32_t ms) override;

private:
    std::atomic<uint64_t> m_micros;
};

// Installs a clock for the whole process and returns the one it replaces (null for the system
// clock). Null reinstalls the system clock. The caller keeps the clock alive while installed
// and installs before the threads that read it start.
IClock* InstallClock(IClock* clock);
IClock& CurrentClock();
// Changes on every InstallClock, so readers that keep a last value know a new timeline began.
uint32_t ClockGeneration();

uint32_t GetMilliseconds();
uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();
void Sleep(uint32_t ms);

// Installs a clock for a scope and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) : m_previous(InstallClock(&clock)) {}
    ~ScopedClock() { InstallClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_previous;
};

// The processor time the calling thread has used, in nanoseconds; false where the system cannot
// say. Not a reading of the installed clock: for budgets of work, which a busy machine (a thread
// waiting for a processor) should not shorten. A system call: read it seldom.
bool GetThreadProcessorNanoseconds(uint64_t& ns);

// Timer periods, shaped like the multimedia timer's. Linux timers need no period; these keep
// count of the active periods so that begin and end stay paired.
bool GetTimerMinimumPeriod(uint32_t* ms);
bool BeginTimerPeriod(uint32_t ms);
bool EndTimerPeriod(uint32_t ms);
int ActiveTimerPeriods();

// ---- Wall clock ---------------------------------------------------------------------------
// The local date and time of day, apart from the clock above (which only measures intervals).

struct SLocalDateTime {
    int32_t year = 0;     // four digits
    int32_t month = 0;    // 1-12
    int32_t day = 0;      // 1-31
    int32_t weekday = 0;  // 0 Sunday .. 6 Saturday
    int32_t hour = 0;     // 0-23
    int32_t minute = 0;   // 0-59
    int32_t second = 0;   // 0-60 (60 in a leap second)
};

// Now, in the local time zone; false (fields as they were) when the system cannot say.
bool GetLocalDateTime(SLocalDateTime& now);
// Tests: while set, GetLocalDateTime answers this value; nullopt goes back to the system's time.
void SetLocalDateTimeForTests(std::optional<SLocalDateTime> fixed);

}  // namespace platform
