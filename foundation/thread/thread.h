// A thread handle, the wait for another process, and Sleep on the process-wide clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Thread;
}

namespace thread {

// The exit code of a thread whose body an exception escaped.
inline constexpr uint32_t kEscapedExitCode = 0xFFFFFFFEu;

class CThread {
public:
    using Procedure = uint32_t (*)(void* argument);

    CThread();
    // Waits without time-out for the thread to end.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Waits without time-out for a previous thread and closes it, then starts a new one at
    // once; false when it cannot be created. An exception escaping the body ends the game
    // (fatalend.h), `where` naming the thread; the thread itself then ends with kEscapedExitCode.
    bool Start(Procedure procedure, void* argument, std::string_view where = "a thread");
    bool Start(std::function<uint32_t()> body, std::string_view where = "a thread");

    // A handle is held (from Start until Close).
    bool IsValid() const { return m_handle != nullptr; }
    // A handle is held and the thread has not ended.
    bool IsRunning() const;
    // True when the thread has ended within the time-out, or no handle is held. On the thread
    // itself only a zero time-out is answered (false); it cannot wait for its own end.
    bool Wait(uint32_t timeoutMs);
    // Waits without time-out and closes the handle (on the thread itself: closes without waiting).
    void Close();
    // False while running or without a handle.
    bool GetExitCode(uint32_t* code) const;
    bool IsCurrentThread() const;

private:
    std::unique_ptr<platform::Thread> m_handle;
};

// True once the process has ended or when it cannot be opened (no such process); false when
// asking about it fails, or the end of this process came first (platform/termination.h). While it
// waits it keeps handling the calling thread's messages.
bool WaitForProcessExit(uint32_t processId);

// Sleeps on the installed clock (a virtual clock just advances).
void Sleep(uint32_t ms);

}  // namespace thread
