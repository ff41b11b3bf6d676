// Which backend the platform layer runs on: headless (deterministic, for tests and machines
// without a display) or the real one (window, sound and input through SDL2).
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class Backend { Headless, Real };

// Headless when TAMSEL_HEADLESS is set to anything but "0", when forced by the caller
// (the -headless option), or when there is no display (no DISPLAY and no WAYLAND_DISPLAY).
Backend ChooseBackend(bool forceHeadless);
Backend CurrentBackend();
void SetBackend(Backend b);

// The one way engine code reads the environment.
std::optional<std::string> GetEnvironment(const char* name);

}  // namespace platform
