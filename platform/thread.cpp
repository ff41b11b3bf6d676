/*
 * Runs a function on a thread of its own, watches another process until it ends, and provides the
 * futex calls and the message-pump hook that waiting code builds on. A thread's result travels
 * through a shared state block: the wrapper around the body writes the exit code and the done flag
 * under its mutex, and the handle's queries read them there. A process is watched through a pidfd
 * when the kernel gives one, otherwise by asking /proc for its state and start time once a
 * millisecond.
 */
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/event.h"

namespace platform {

// Owned jointly by the handle and the running body, so either may go first. The mutex guards the
// other fields; done becomes true once and is not reset.
struct Thread::State {
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    uint32_t exitCode = 0;
    std::thread::id id;
    std::thread thread;
};

std::unique_ptr<Thread> Thread::Start(std::function<uint32_t()> body) {
    if (!body) return nullptr;
    std::unique_ptr<Thread> t(new Thread());
    auto state = std::make_shared<State>();
    t->m_state = state;
    try {
        // The body keeps the state alive: a thread let run alone still has somewhere to report.
        std::thread th([state, body = std::move(body)]() {
            {
                std::lock_guard lk(state->mutex);
                state->id = std::this_thread::get_id();
            }
            uint32_t code = body();
            std::lock_guard lk(state->mutex);
            state->exitCode = code;
            state->done = true;
            state->cv.notify_all();
        });
        // The new thread and this one both store the id, since either may take the lock first. It
        // is read before the move, which leaves th with no id.
        std::lock_guard lk(state->mutex);
        state->id = th.get_id();
        state->thread = std::move(th);
    } catch (const std::system_error&) {
        return nullptr;
    }
    return t;
}

Thread::~Thread() {
    if (!m_state) return;
    std::thread th;
    {
        std::lock_guard lk(m_state->mutex);
        // Taken out under the lock but joined after it: the wrapper around the body needs the same
        // mutex to report its end, and a join that held it would wait forever.
        th = std::move(m_state->thread);
    }
    if (!th.joinable()) return;
    if (th.get_id() == std::this_thread::get_id()) {
        th.detach();
        return;
    }
    th.join();
}

bool Thread::Wait(uint32_t timeoutMs) {
    std::unique_lock lk(m_state->mutex);
    if (m_state->done) return true;
    if (timeoutMs == 0) return false;
    if (m_state->id == std::this_thread::get_id()) return false;
    if (timeoutMs == kInfinite) {
        m_state->cv.wait(lk, [&] { return m_state->done; });
        return true;
    }
    return m_state->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return m_state->done; });
}

bool Thread::HasEnded() const {
    std::lock_guard lk(m_state->mutex);
    return m_state->done;
}

uint32_t Thread::ExitCode() const {
    std::lock_guard lk(m_state->mutex);
    return m_state->exitCode;
}

bool Thread::IsCurrent() const {
    std::lock_guard lk(m_state->mutex);
    return m_state->id == std::this_thread::get_id();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Gone covers a zombie as well as a missing entry. Unknown means that /proc gave no usable answer,
// and the callers then ask kill with signal 0.
enum class ProcState { Running, Gone, Unknown };

// State letter and start time (clock ticks since boot) from /proc/<pid>/stat.
ProcState ReadProcStat(int pid, uint64_t* startTime) {
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ProcState::Gone : ProcState::Unknown;
    std::string text;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // The command name sits in parentheses and may hold anything; fields follow the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return ProcState::Unknown;
    char state = text[close + 2];
    // After the state come fields 4..; the start time is field 22.
    size_t pos = close + 2;
    // pos stands on field 3, the state. Each turn moves past one space to the next field, so 19
    // turns (3 to 21) leave it on the first digit of field 22.
    for (int field = 3; field < 22; ++field) {
        pos = text.find(' ', pos);
        if (pos == std::string::npos) return ProcState::Unknown;
        ++pos;
    }
    *startTime = std::strtoull(text.c_str() + pos, nullptr, 10);
    if (state == 'Z' || state == 'X' || state == 'x') return ProcState::Gone;
    return ProcState::Running;
}

int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

ProcessHandle::~ProcessHandle() { Close(); }

void ProcessHandle::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
    m_startTime = 0;
}

bool ProcessHandle::Open(uint32_t processId) {
    Close();
    // 0 and ids beyond pid_t would name process groups or nothing at all.
    if (processId == 0 || processId > static_cast<uint32_t>(INT_MAX)) return false;
    int pid = static_cast<int>(processId);
    int fd = OpenPidFd(pid);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        m_fd = fd;
        return true;
    }
    // Other errors, ENOSYS among them, mean only that there is no pidfd to be had, so the /proc
    // route below is tried.
    if (errno == ESRCH || errno == EINVAL) return false;
    uint64_t start = 0;
    if (ReadProcStat(pid, &start) != ProcState::Running) {
        // No /proc either: the process exists when it can be signalled or is not ours.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    }
    // A start of 0 means that /proc gave none; Wait then leaves out its check for a reused id.
    m_pid = pid;
    m_startTime = start;
    return true;
}

ProcessHandle::Status ProcessHandle::Wait(uint32_t timeoutMs) {
    if (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        // Capped because poll takes an int: 3000000000 ms would turn negative and wait without
        // end.
        int waitMs = timeoutMs == kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
        for (;;) {
            int r = ::poll(&p, 1, waitMs);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return Status::Failed;
            if (r == 0) return Status::Running;
            if (p.revents & (POLLERR | POLLNVAL)) return Status::Failed;
            return Status::Exited;
        }
    }
    if (m_pid == 0) return Status::Failed;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t start = 0;
        switch (ReadProcStat(m_pid, &start)) {
        case ProcState::Gone: return Status::Exited;
        case ProcState::Running:
            if (m_startTime != 0 && start != m_startTime) return Status::Exited;  // id reused
            break;
        case ProcState::Unknown:
            if (::kill(m_pid, 0) != 0 && errno == ESRCH) return Status::Exited;
            break;
        }
        if (timeoutMs != kInfinite && std::chrono::steady_clock::now() >= deadline) return Status::Running;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
std::atomic<PumpOneMessageFn> g_pump{nullptr};
}

PumpOneMessageFn SetPumpOneMessage(PumpOneMessageFn fn) { return g_pump.exchange(fn); }

bool PumpOneMessage() {
    // Loaded once: a second read could find the hook already removed by another thread between the
    // test and the call.
    PumpOneMessageFn fn = g_pump.load();
    return fn ? fn() : false;
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word is the atomic itself");

// The kernel compares the word with expected and goes to sleep as one step, so a change followed
// by a wake cannot slip in between. The result is dropped because callers look at the word again
// whatever ended the sleep.
void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t expected) {
    // Private futex: the word never lives in memory shared with another process.
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Change the word before calling this: a thread that still finds the old value goes back to sleep,
// or falls asleep after the wake has passed.
void WakeAllOnWord(const std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace platform
