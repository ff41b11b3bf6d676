#include "platform/backend.h"

#include <atomic>
#include <cstdlib>

#include <SDL.h>

#include "platform/window_internal.h"

namespace platform {
namespace {
std::atomic<Backend> g_backend{Backend::Headless};
}

std::optional<std::string> GetEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

Backend ChooseBackend(bool forceHeadless) {
    if (forceHeadless) return Backend::Headless;
    if (auto h = GetEnvironment("TAMSEL_HEADLESS"); h && *h != "0") return Backend::Headless;
    bool display = false;
    if (auto d = GetEnvironment("DISPLAY"); d && !d->empty()) display = true;
    if (auto w = GetEnvironment("WAYLAND_DISPLAY"); w && !w->empty()) display = true;
    return display ? Backend::Real : Backend::Headless;
}

Backend CurrentBackend() { return g_backend.load(); }
void SetBackend(Backend b) {
    // Unless the player names a driver, only a desktop will do, for the window and every box or
    // clipboard that starts SDL's video part first: SDL would fall back to its offscreen driver
    // when no desktop answers, and the game ran on in a window nobody could see or close (a
    // notice box waited there for a click that could never come).
    if (b == Backend::Real) {
        const auto asked = GetEnvironment("SDL_VIDEODRIVER");
        if (!asked || asked->empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        window::sdl::WatchConnection();
    }
    g_backend.store(b);
}

}  // namespace platform
