#include "platform/backend.h"

#include <atomic>
#include <cstdlib>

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
void SetBackend(Backend b) { g_backend.store(b); }

}  // namespace platform
