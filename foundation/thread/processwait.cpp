#include "foundation/thread/processwait.h"

#include "platform/clock.h"
#include "platform/namedobjects.h"

namespace thread {

bool WaitForProcessExit(uint32_t processId, const std::function<void()>& pump) {
    const int process = platform::process::OpenProcess(processId);
    if (process < 0) return true;
    while (platform::process::IsProcessRunning(process)) {
        if (pump)
            pump();
        else
            platform::Sleep(1);
    }
    platform::process::CloseProcess(process);
    return true;
}

}  // namespace thread
