// The small services the main window answers by GUID (foundation/shellapi/guids.h), as engines and
// script libraries call them. None is reference counted: each lives inside the window, so callers
// never keep one past the window's life.
#pragma once

#include <cstdint>

// IWindowSetting: the player's window settings by id (0 keep the desktop's display mode in full
// screen, 1 stretch filter mode, 2 minimise on deactivation in full screen, 3 confirm returning
// to the title, 4 confirm quitting). Both answer false for another id; Get gives bools as 0 or 1.
class IWindowSetting {
public:
    virtual bool Set(int32_t id, int32_t value) = 0;
    virtual bool Get(int32_t id, int32_t* value) = 0;
    virtual ~IWindowSetting() = default;
};

// IInputDevice: the cursor in view coordinates. False (outs untouched) for a null out; otherwise
// the outs get the point (0, 0 while the window is inactive) and the answer says whether it lies
// inside the view.
class IInputDevice {
public:
    virtual bool GetCursorPos(int32_t* x, int32_t* y) = 0;
    virtual ~IInputDevice() = default;
};

// IMouseWheel: whole wheel notches counted since the last Reset, forward and backward.
class IMouseWheel {
public:
    virtual void Reset() = 0;
    virtual int32_t GetForward() = 0;
    virtual int32_t GetBackward() = 0;
    virtual ~IMouseWheel() = default;
};

// IMouseCursorPos: moves the cursor to a view point; false when the window is inactive or the
// point maps outside the client area.
class IMouseCursorPos {
public:
    virtual bool SetCursorPos(int32_t x, int32_t y) = 0;
    virtual ~IMouseCursorPos() = default;
};

// IMouseCursorConfig: the cursor-hiding options 0..2 (0 hide when idle, 1 on key input, 2 on the
// script's input report), as bools; false for another id or without a mouse-cursor object.
class IMouseCursorConfig {
public:
    virtual bool Set(int32_t id, int32_t value) = 0;
    virtual bool Get(int32_t id, int32_t* value) = 0;
    virtual ~IMouseCursorConfig() = default;
};

// IHideMouseCursorByGame: the game's own request to hide the cursor (false, and Set does
// nothing, without a mouse-cursor object).
class IHideMouseCursorByGame {
public:
    virtual void Set(bool hide) = 0;
    virtual bool Get() = 0;
    virtual ~IHideMouseCursorByGame() = default;
};

// IDisableScreensaver: holds the screensaver off for 30 s after each Set(true).
class IDisableScreensaver {
public:
    virtual void Set(bool on) = 0;
    virtual bool IsActive() = 0;
    virtual ~IDisableScreensaver() = default;
};
