// A thread handle that can be waited on with a time-out and asked whether it still runs, a
// handle on another process that can be waited on, and the hook through which a waiting thread
// keeps its window's messages moving.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Thread {
public:
    // Starts the body at once; null when the thread cannot be created.
    static std::unique_ptr<Thread> Start(std::function<uint32_t()> body);

    // Waits for the thread without time-out. On the thread itself it cannot wait and lets the
    // thread run on alone.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // True once the body has returned (time-out in milliseconds, kInfinite for none). Always
    // false when called on the thread itself with a non-zero time-out (it would wait forever).
    bool Wait(uint32_t timeoutMs);
    bool HasEnded() const;
    // The body's result; meaningful once HasEnded.
    uint32_t ExitCode() const;
    bool IsCurrent() const;

private:
    struct State;
    Thread() = default;
    std::shared_ptr<State> m_state;
};

// Another process, held from Open until the handle goes, so a reused process id is never
// mistaken for it.
class ProcessHandle {
public:
    enum class Status { Running, Exited, Failed };

    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // False when no such process exists (or the id cannot name one, like 0).
    bool Open(uint32_t processId);
    void Close();
    // Waits up to the time-out for the process to end; Failed when it cannot be asked.
    Status Wait(uint32_t timeoutMs);

private:
    int m_fd = -1;  // pidfd, when the kernel has them
    int m_pid = 0;  // otherwise the id and its start time from /proc
    uint64_t m_startTime = 0;
};

// The window system installs a function that handles one waiting message of the calling
// thread and returns true, or returns false when none is waiting. Without one, nothing is
// pumped.
using PumpOneMessageFn = bool (*)();
PumpOneMessageFn SetPumpOneMessage(PumpOneMessageFn fn);
bool PumpOneMessage();

// Sleeps while the word still holds `expected` (returns at once when it does not), until a wake
// on the same word or a spurious wake-up: callers check the word again. Only lock slow paths
// come here; uncontended locks never do.
void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t expected);
// Wakes every thread sleeping in WaitOnWord on this word.
void WakeAllOnWord(const std::atomic<uint32_t>& word);

}  // namespace platform
