// A performance-counter reading. The counter's frequency is read once for the whole run.
#pragma once

#include <cstdint>

namespace win32only {

class CHighResolutionTimer {
public:
    // The count starts at 0.
    CHighResolutionTimer();
    virtual ~CHighResolutionTimer() = default;

    // Stores the counter value now.
    void Start();
    int64_t GetCount() const { return m_count; }
    void SetCount(int64_t count) { m_count = count; }

    // The counter now and its frequency (counts per second, never 0).
    static int64_t Now();
    static int64_t Frequency();

private:
    int64_t m_count = 0;
};

}  // namespace win32only
