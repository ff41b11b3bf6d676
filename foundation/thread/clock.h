// The program-wide millisecond clock, the timer period and the performance counter.
#pragma once

#include <cstdint>

namespace common {

// Milliseconds, 32-bit and wrapping like the timer it reads, but never behind a value handed
// out before: a reading behind the last one (by less than half the range) returns the last one
// again; a reading ahead of it (by less than half the range, also across the wrap) becomes the
// new last one. Compare two results by unsigned difference (later - earlier). Installing a new
// process clock starts a new timeline. Safe from any thread.
uint32_t GetMonotonicTime();

// Ends a period set earlier, then begins one of the timer's minimum resolution; true when a
// period is active afterwards.
bool SetTimerResolution();
// Ends the active period, if any.
void EndTimerResolution();

uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();

}  // namespace common
