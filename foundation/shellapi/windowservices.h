// The small services the main window answers by GUID (foundation/shellapi/guids.h), as engines and
// script libraries call them. None but the joystick is reference counted: each lives inside the
// window, so callers never keep one past the window's life.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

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

// IJoystick (answered by the main window, with a new reference): the game controllers. Update
// reads every device once; the queries answer from that read. Buttons: 0 never set, 1..4 the X
// axis left and right and the Y axis up and down (by thirds of the range), 5..36 the device's
// buttons 1..32; axes 0 X, 1 Y, 2 Z, 5 Rz in -1.0 .. just below 1.0, any other 0.0.
class IJoystick : public IInterface {
public:
    virtual bool Update() = 0;
    virtual int32_t GetDeviceCount() = 0;
    virtual bool IsButtonDown(int32_t device, int32_t button) = 0;
    virtual float GetAxis(int32_t device, int32_t axis) = 0;

protected:
    ~IJoystick() = default;
};

// IInputString (answered by the main window): text typed through the input method, collected
// while enabled (Begin .. End), and the input method's place, font and open state. Texts are
// cp932; positions are view coordinates.
class IInputString {
public:
    virtual void AppendText(const char* text) = 0;
    // The view's place in the client area: its top-left corner and displayed size ÷ drawn size.
    virtual void SetViewTransform(int32_t offsetX, int32_t offsetY, float scaleX, float scaleY) = 0;
    virtual void SetFont(int32_t size, const char* face, int32_t weight) = 0;
    virtual void SetCompositionPos(int32_t x, int32_t y) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void OpenIME() = 0;
    virtual void CloseIME() = 0;
    virtual bool IsIMEOpen() = 0;
    virtual const char* GetText() = 0;
    virtual void Clear() = 0;
    virtual bool IsComposing() = 0;
    virtual bool HasCandidates() = 0;
    virtual ~IInputString() = default;
};
