// The input engine: one process-wide object, made at component start-up, that finds the main
// window's input services by GUID on first use and serves the SuvoInputEngine library, the parts
// engine's GUI and the profiler's hot key. It also makes the shared mouse-cursor object the
// window attaches. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/windowservices.h"
#include "shell/input/mousecursor.h"

namespace suvo {

class CInputEngine {
public:
    CInputEngine() = default;
    ~CInputEngine() { Reset(); }
    CInputEngine(const CInputEngine&) = delete;
    CInputEngine& operator=(const CInputEngine&) = delete;

    // Finds the services through the process-wide main system; false (tried again next call) while
    // the cursor position or the active state is missing. The joystick, wheel, cursor placing and
    // the game's hide request are optional.
    bool Initialize();
    // The shared mouse cursor, made on first demand with a save-data service of its own.
    std::shared_ptr<CMouseCursor> GetMouseCursor();
    // Reads the joysticks once until ResetPoll; false without a joystick or when the read fails.
    bool PollOnce();
    void ResetPoll() { m_joystickPolled = false; }
    // A key held in the active window; F10 to F24 always answer false.
    bool IsKeyDown(int32_t virtualKey);
    // Drops the services, the joystick and the mouse cursor.
    void Reset();

    // Null before Initialize succeeded, or when the window does not offer them.
    IInputDevice* Device() const { return m_device; }
    IMouseWheel* Wheel() const { return m_wheel; }
    IMouseCursorPos* CursorPos() const { return m_cursorPos; }
    IHideMouseCursorByGame* HideByGame() const { return m_hideByGame; }
    IWindowActiveState* ActiveState() const { return m_activeState; }
    IJoystick* Joystick() const { return m_joystick.Get(); }

private:
    bool m_initialised = false;
    common::CInterfacePtr<IJoystick> m_joystick;
    IInputDevice* m_device = nullptr;
    IMouseWheel* m_wheel = nullptr;
    IMouseCursorPos* m_cursorPos = nullptr;
    IHideMouseCursorByGame* m_hideByGame = nullptr;
    IWindowActiveState* m_activeState = nullptr;
    std::shared_ptr<CMouseCursor> m_cursor;
    bool m_joystickPolled = false;
};

// The component registry's steps: a new engine replaces (and deletes) any previous one.
bool CreateInputEngine();
void DestroyInputEngine();
// Null before the component start and after teardown.
CInputEngine* GetInputEngine();

}  // namespace suvo
