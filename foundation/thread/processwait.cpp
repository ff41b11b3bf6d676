/*
 * Polls another process on the calling thread and looks for this process's own end before each
 * pause.
 */
#include "foundation/thread/processwait.h"

#include "platform/clock.h"
#include "platform/namedobjects.h"
#include "platform/termination.h"

namespace thread {

bool WaitForProcessExit(uint32_t processId, const std::function<void()>& pump) {
    const int process = platform::process::OpenProcess(processId);
    if (process < 0) return true;
    bool ended = true;
    while (platform::process::IsProcessRunning(process)) {
        // The end of this process does not wait for another one.
        if (platform::EndPending()) {
            // Leaves by break, not return, so the process opened above is still closed below.
            ended = false;
            break;
        }
        // A given pump replaces the sleep, so its own duration sets how often the process is
        // polled.
        if (pump)
            pump();
        else
            platform::SleepUnlessEndPending(1);
    }
    platform::process::CloseProcess(process);
    return ended;
}

}  // namespace thread
