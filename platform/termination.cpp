#include "platform/termination.h"

#include <atomic>
#include <csignal>

#include <SDL.h>

namespace platform {
namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_received{0};

void OnSignal(int signal) {
    if (g_received.fetch_add(1) > 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_pending.store(signal);
}

}  // namespace

void CatchTerminationSignals() {
    static const bool installed = [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        return true;
    }();
    (void)installed;
}

const char* TakeTerminationRequest() {
    switch (g_pending.exchange(0)) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return nullptr;
    }
}

}  // namespace platform
