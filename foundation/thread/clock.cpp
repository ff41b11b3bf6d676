#include "foundation/thread/clock.h"

#include "foundation/thread/critical.h"
#include "platform/clock.h"

namespace common {
namespace {

struct MonotonicState {
    thread::CCriticalSection section;
    bool valid = false;
    uint32_t generation = 0;
    uint32_t last = 0;
};

// Never destroyed, so threads still reading the clock during exit find it intact.
MonotonicState& Monotonic() {
    static MonotonicState* state = new MonotonicState();
    return *state;
}

struct TimerPeriodState {
    thread::CCriticalSection section;
    bool active = false;
    uint32_t period = 0;
};

TimerPeriodState& TimerPeriod() {
    static TimerPeriodState* state = new TimerPeriodState();
    return *state;
}

// Ends the period in force, if any. The caller holds s.section.
void EndHeldPeriod(TimerPeriodState& s) {
    if (!s.active) return;
    platform::EndTimerPeriod(s.period);
    s.active = false;
}

}  // namespace

uint32_t GetMonotonicTime() {
    // Generation before reading: a clock installed in between costs at most one stale result.
    uint32_t generation = platform::ClockGeneration();
    uint32_t reading = platform::GetMilliseconds();
    MonotonicState& s = Monotonic();
    thread::CCriticalLock lock(s.section);
    if (!s.valid || s.generation != generation || reading - s.last < 0x80000000u) {
        s.valid = true;
        s.generation = generation;
        s.last = reading;
    }
    return s.last;
}

bool SetTimerResolution() {
    TimerPeriodState& s = TimerPeriod();
    thread::CCriticalLock lock(s.section);
    EndHeldPeriod(s);
    uint32_t minimum = 0;
    if (platform::GetTimerMinimumPeriod(&minimum) && platform::BeginTimerPeriod(minimum)) {
        s.period = minimum;
        s.active = true;
    }
    return s.active;
}

void EndTimerResolution() {
    TimerPeriodState& s = TimerPeriod();
    thread::CCriticalLock lock(s.section);
    EndHeldPeriod(s);
}

uint64_t GetPerformanceCounter() { return platform::GetPerformanceCounter(); }

uint64_t GetPerformanceFrequency() { return platform::GetPerformanceFrequency(); }

}  // namespace common
