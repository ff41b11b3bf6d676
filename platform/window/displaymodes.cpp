// Display modes: the modes the screen offers, the desktop's, and changing and restoring the
// screen's mode for full screen.
#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

bool ListDisplayModes(std::vector<DisplayMode>& modes) {
    if (Real()) return sdl::ListModes(modes);
    const State& s = S();
    modes = s.modes.empty() ? std::vector<DisplayMode>{s.desktop} : s.modes;
    return true;
}

DisplayMode GetDesktopMode() {
    if (Real()) {
        DisplayMode m{0, 0, 32};
        sdl::ScreenSize(m.width, m.height);
        return m;
    }
    return S().desktop;
}

bool ChangeDisplayMode(const DisplayMode& mode) {
    if (Real()) return false;
    State& s = S();
    s.modeChanged = true;
    s.screenWidth = mode.width;
    s.screenHeight = mode.height;
    return true;
}

bool RestoreDisplayMode() {
    if (Real()) return true;
    State& s = S();
    if (!s.modeChanged) return true;
    s.modeChanged = false;
    s.screenWidth = s.desktop.width;
    s.screenHeight = s.desktop.height;
    return true;
}

}  // namespace platform::window
