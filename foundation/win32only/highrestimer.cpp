#include "foundation/win32only/highrestimer.h"

#include "foundation/thread/clock.h"

namespace win32only {

CHighResolutionTimer::CHighResolutionTimer() = default;

void CHighResolutionTimer::Start() { m_count = Now(); }

int64_t CHighResolutionTimer::Now() { return static_cast<int64_t>(common::GetPerformanceCounter()); }

// Asked of the installed clock each time rather than kept: a clock installed later (a test's
// virtual clock) counts at its own rate. The answer is a constant of the clock, so this is cheap.
int64_t CHighResolutionTimer::Frequency() {
    const int64_t f = static_cast<int64_t>(common::GetPerformanceFrequency());
    return f > 0 ? f : 1;
}

}  // namespace win32only
