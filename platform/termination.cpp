#include "platform/termination.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/clock.h"

namespace platform {
namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_first{0};
// The kinds of signal that came, one bit each, and the one that came twice.
std::atomic<unsigned> g_kinds{0};
std::atomic<int> g_repeated{0};
// A thread ends the process when a signal repeats (WaitForTerminationSignal's caller); without one
// a repeat ends it at once.
std::atomic<bool> g_watched{false};
// Posted by the handler (sem_post may be called there) and by WakeTerminationWait; made before
// the handlers are installed.
sem_t& Arrived() {
    static sem_t* arrived = [] {
        auto* s = new sem_t;
        sem_init(s, 0, 0);
        return s;
    }();
    return *arrived;
}

std::atomic<bool> g_endAsked{false};

// Readable while the end is pending; made before the handlers are installed, so that a handler
// only ever writes to a descriptor that exists.
int EndDescriptor() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Async-signal-safe: an atomic store and write(2).
void MarkEndPending(int fd) {
    if (fd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

std::atomic<int> g_endFd{-1};

unsigned Bit(int signal) { return signal == SIGTERM ? 1u : signal == SIGINT ? 2u : 4u; }

void OnSignal(int signal) {
    const unsigned before = g_kinds.fetch_or(Bit(signal));
    if (before & Bit(signal)) {
        // The same signal again: the end is not wanted to wait any longer. The watch finishes it
        // from its own thread, each store within its bound; with nobody watching it ends now. A
        // third time changes nothing: cut, the end would lose what the watch is still writing.
        if (!g_watched.load()) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            return;
        }
        int none = 0;
        if (g_repeated.compare_exchange_strong(none, signal)) sem_post(&Arrived());
        return;
    }
    // Another kind while the first is served (a logout sends SIGTERM and SIGHUP together): the same
    // end.
    if (before != 0) return;
    g_first.store(signal);
    g_pending.store(signal);
    MarkEndPending(g_endFd.load());
    sem_post(&Arrived());
}

const char* Name(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
    }
}

}  // namespace

void CatchTerminationSignals() {
    static const bool installed = [] {
        Arrived();
        g_endFd.store(EndDescriptor());
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
        return true;
    }();
    (void)installed;
}

namespace {

// Waits up to `ms` for a post of Arrived(), through interruptions.
void WaitForArrival(uint32_t ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&Arrived(), CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
}

}  // namespace

const char* TakeTerminationRequest() { return Name(g_pending.exchange(0)); }

const char* WaitForTerminationSignal(uint32_t ms) {
    if (const char* name = Name(g_first.load())) return name;
    WaitForArrival(ms);
    return Name(g_first.load());
}

void WakeTerminationWait() { sem_post(&Arrived()); }

void WatchTerminationRepeats(bool watched) { g_watched.store(watched); }

bool WaitForTerminationRepeat(uint32_t ms) {
    if (g_repeated.load() != 0) return true;
    WaitForArrival(ms);
    return g_repeated.load() != 0;
}

const char* RepeatedTerminationSignal() { return Name(g_repeated.load()); }

int RepeatedTerminationSignalNumber() { return g_repeated.load(); }

[[noreturn]] void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal);
}

bool EndPending() { return g_first.load() != 0 || g_endAsked.load(); }

void SetEndPending() {
    g_endAsked.store(true);
    MarkEndPending(EndDescriptor());
}

void ClearEndPending() {
    g_endAsked.store(false);
    if (g_first.load() != 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(EndDescriptor(), &count, sizeof count);
}

int EndPendingDescriptor() { return EndDescriptor(); }

bool SleepUnlessEndPending(uint32_t ms) {
    if (EndPending()) return false;
    IClock& clock = CurrentClock();
    // Virtual time never waits: its sleep only moves the clock.
    if (ms == 0 || !dynamic_cast<SystemClock*>(&clock)) {
        clock.Sleep(ms);
        return !EndPending();
    }
    pollfd end{EndDescriptor(), POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int r = poll(&end, 1, static_cast<int>(left.count()));
        if (r > 0 || EndPending()) return false;
        if (r < 0 && errno != EINTR) break;
    }
    return !EndPending();
}

}  // namespace platform
