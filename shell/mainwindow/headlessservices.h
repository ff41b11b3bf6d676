// The window services the headless window answers until the real window replaces it: window
// and mouse-cursor settings kept in memory, the screensaver lock, the anti-alias option, and the
// opener of local documents. Nothing here is saved.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/shellapi/services.h"

namespace mainwindow {

// Settings 0-4; 0, 2, 3 and 4 are switches (stored as 0 or 1), 1 an int.
class CHeadlessWindowSetting final : public IWindowSetting {
public:
    bool Set(int32_t number, int32_t value) override;
    bool Get(int32_t number, int32_t* value) override;

private:
    int32_t m_values[5] = {0, 0, 0, 1, 1};
};

// Options 0-2, stored as switches.
class CHeadlessMouseCursorConfig final : public IMouseCursorConfig {
public:
    bool Set(int32_t number, int32_t value) override;
    bool Get(int32_t number, int32_t* value) override;

private:
    bool m_values[3] = {false, false, false};
};

// Holds for 30000 ms of the installed clock after each Set(true).
class CHeadlessScreensaverLock final : public IDisableScreensaver {
public:
    void Set(bool disable) override;
    bool IsDisabled() override;

private:
    bool m_disabled = false;
    uint32_t m_since = 0;
};

// Option 0, the anti-alias level: without a device there is nothing to rebuild.
class CHeadlessDXOption final : public IDXOption {
public:
    bool Set(int32_t id, int32_t value) override;
    bool Get(int32_t id, int32_t* value) override;

private:
    int32_t m_antialias = 0;
};

// Addresses need the player's consent in a window: without one they are not opened (a trace
// line says so). Local .html/.htm documents go to the desktop's opener after 200 ms (the pause
// the window takes to leave full screen); other paths are ignored.
class CHeadlessOpenWeb final : public IOpenWeb {
public:
    void OpenURL(const char* address) override;
    void OpenFile(const char* path) override;
};

struct SHeadlessServices {
    CHeadlessWindowSetting windowSetting;
    CHeadlessMouseCursorConfig mouseCursor;
    CHeadlessScreensaverLock screensaver;
    CHeadlessDXOption dxOption;
    CHeadlessOpenWeb openWeb;

    // The service of that GUID, or null.
    void* QueryInterface(const common::GUID& iid);
};

}  // namespace mainwindow
