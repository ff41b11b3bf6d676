// Waiting for another process to end (start-up switch P).
#pragma once

#include <cstdint>
#include <functional>

namespace thread {

// Waits while the process with that id runs, calling `pump` between polls (the window's message
// pump once there is one; without one, a 1 ms sleep of the program clock). True when the process
// cannot be watched (no such process) or has ended; false when the end of this process came first
// (platform/termination.h).
bool WaitForProcessExit(uint32_t processId, const std::function<void()>& pump = {});

}  // namespace thread
