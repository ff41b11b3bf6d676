/*
 * Routes time reads and sleeps through one atomic clock pointer, which is the system clock until
 * another is installed. The virtual clock keeps a single atomic count of microseconds and derives
 * both its readings from it, so they cannot drift apart. Timer periods and the fixed date for
 * tests are separate state, each under its own mutex, and neither affects the installed clock.
 */
#include "platform/clock.h"

#include <mutex>
#include <thread>

#include <time.h>

namespace platform {
namespace {

SystemClock g_systemClock;
// Never null, because InstallClock stores the system clock in place of null; CurrentClock relies
// on this.
std::atomic<IClock*> g_clock{&g_systemClock};
std::atomic<uint32_t> g_generation{0};

std::mutex g_periodMutex;
int g_activePeriods = 0;

std::mutex g_fixedTimeMutex;
std::optional<SLocalDateTime> g_fixedTime;

uint64_t MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

// The cast drops the high bits, which gives the wrap modulo 2^32.
uint32_t SystemClock::Milliseconds() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000ull); }

uint64_t SystemClock::PerformanceCounter() { return MonotonicNanoseconds(); }

uint64_t SystemClock::PerformanceFrequency() { return 1000000000ull; }

void SystemClock::Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock(uint32_t startMs) : m_micros(static_cast<uint64_t>(startMs) * 1000) {}

void VirtualClock::Advance(uint32_t ms) { AdvanceMicroseconds(static_cast<uint64_t>(ms) * 1000); }

void VirtualClock::AdvanceMicroseconds(uint64_t us) { m_micros.fetch_add(us); }

void VirtualClock::Set(uint32_t ms) {
    // Keep the wrap count so the performance counter only moves by the change of the reading.
    uint64_t cur = m_micros.load();
    for (;;) {
        // The division comes before the shift, so this counts whole 2^32 ms rounds. From 2^32 + 5
        // ms, Set(100) leads to 2^32 + 100 ms.
        uint64_t wraps = cur / 1000 >> 32;
        uint64_t next = ((wraps << 32) + ms) * 1000;
        // On failure cur holds the newer value and the loop works from that, so a round completed
        // by another thread's Advance is kept.
        if (m_micros.compare_exchange_weak(cur, next)) return;
    }
}

uint32_t VirtualClock::Milliseconds() { return static_cast<uint32_t>(m_micros.load() / 1000); }

uint64_t VirtualClock::PerformanceCounter() { return m_micros.load(); }

uint64_t VirtualClock::PerformanceFrequency() { return kFrequency; }

void VirtualClock::Sleep(uint32_t ms) {
    Advance(ms);
    // Let the thread that drives the test run; virtual time never waits.
    std::this_thread::yield();
}

IClock* InstallClock(IClock* clock) {
    // The system clock is reported as null, so the result can be passed straight back to restore
    // it, as ScopedClock does.
    IClock* previous = g_clock.exchange(clock ? clock : &g_systemClock);
    // Raised after the exchange, so a reader that sees the new generation also gets the new clock.
    g_generation.fetch_add(1);
    return previous == &g_systemClock ? nullptr : previous;
}

IClock& CurrentClock() { return *g_clock.load(); }

uint32_t ClockGeneration() { return g_generation.load(); }

uint32_t GetMilliseconds() { return CurrentClock().Milliseconds(); }
uint64_t GetPerformanceCounter() { return CurrentClock().PerformanceCounter(); }
uint64_t GetPerformanceFrequency() { return CurrentClock().PerformanceFrequency(); }
void Sleep(uint32_t ms) { CurrentClock().Sleep(ms); }

bool GetThreadProcessorNanoseconds(uint64_t& ns) {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return false;
    ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
    return true;
}

bool GetTimerMinimumPeriod(uint32_t* ms) {
    if (!ms) return false;
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return false;
    uint64_t ns = static_cast<uint64_t>(res.tv_sec) * 1000000000ull + static_cast<uint64_t>(res.tv_nsec);
    // Rounds up to whole milliseconds: 1 ns gives 1 and 1000001 ns gives 2. The next line raises 0
    // to 1.
    uint64_t period = (ns + 999999) / 1000000;
    *ms = static_cast<uint32_t>(period < 1 ? 1 : period);
    return true;
}

// The length is checked only for 0 and not remembered, so a begin may be paired with an end of
// another length.
bool BeginTimerPeriod(uint32_t ms) {
    if (ms == 0) return false;
    std::lock_guard lk(g_periodMutex);
    ++g_activePeriods;
    return true;
}

bool EndTimerPeriod(uint32_t ms) {
    if (ms == 0) return false;
    std::lock_guard lk(g_periodMutex);
    // Refusing an end without a begin keeps the count from going below 0.
    if (g_activePeriods == 0) return false;
    --g_activePeriods;
    return true;
}

int ActiveTimerPeriods() {
    std::lock_guard lk(g_periodMutex);
    return g_activePeriods;
}

bool GetLocalDateTime(SLocalDateTime& now) {
    {
        std::lock_guard lk(g_fixedTimeMutex);
        if (g_fixedTime) {
            now = *g_fixedTime;
            return true;
        }
    }
    const time_t t = time(nullptr);
    tm local{};
    // localtime_r fills the caller's own buffer, so threads do not share a result. The fields of
    // now are written only after both calls succeed.
    if (t == static_cast<time_t>(-1) || !localtime_r(&t, &local)) return false;
    // The C library counts years from 1900 and months from 0, while its weekday already starts at
    // Sunday as 0.
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.weekday = local.tm_wday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec;
    return true;
}

void SetLocalDateTimeForTests(std::optional<SLocalDateTime> fixed) {
    std::lock_guard lk(g_fixedTimeMutex);
    g_fixedTime = fixed;
}

}  // namespace platform
