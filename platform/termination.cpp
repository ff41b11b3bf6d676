#include "platform/termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <SDL.h>
#include <semaphore.h>

namespace platform {
namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_first{0};
std::atomic<int> g_received{0};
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

void OnSignal(int signal) {
    if (g_received.fetch_add(1) > 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_first.store(signal);
    g_pending.store(signal);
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

const char* TakeTerminationRequest() { return Name(g_pending.exchange(0)); }

const char* WaitForTerminationSignal(uint32_t ms) {
    if (const char* name = Name(g_first.load())) return name;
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
    return Name(g_first.load());
}

void WakeTerminationWait() { sem_post(&Arrived()); }

}  // namespace platform
