// The game controllers, owned by the main window and read by the input engine at most once a
// frame: each device's 37 button states (0 unused, 1..4 the stick's directions by thirds of the
// axis range, 5..36 its 32 buttons) and four axes X, Y, Z and Rz scaled to -1.0 .. just below
// 1.0. A read that sees input holds the screensaver off and may hide the mouse cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/shellapi/windowservices.h"
#include "platform/joystick.h"

namespace suvo {

class CMouseCursor;

class CJoystickDevice {
public:
    static constexpr int32_t kStates = 37;
    // Directions: below the first third of the range is left (up), above the second right (down).
    static constexpr int32_t kLowThird = 21845;
    static constexpr int32_t kHighThird = 43690;
    // An axis outside ±kInputDeadZone counts as input.
    static constexpr float kInputDeadZone = 0.2f;

    explicit CJoystickDevice(platform::joystick::Handle handle) : m_handle(handle) {}
    virtual ~CJoystickDevice();
    CJoystickDevice(const CJoystickDevice&) = delete;
    CJoystickDevice& operator=(const CJoystickDevice&) = delete;

    // Reads the device; false (every state zeroed) when it cannot be taken or read. `input` is
    // set when a state is on or an axis lies outside the dead zone.
    bool Poll(bool& input);
    void SetAcquired(bool on);
    int32_t GetState(int32_t index) const { return m_states[index]; }
    // 0 X, 1 Y, 2 Z, 3 Rz.
    float GetAxisValue(int32_t index) const { return m_axes[index]; }
    // The state of a read, as Poll keeps it.
    void Take(const platform::joystick::State& state);

private:
    void Zero();

    platform::joystick::Handle m_handle;
    int32_t m_states[kStates] = {};
    float m_axes[4] = {};
};

class CJoystick final : public common::SuicideRefCounter<IJoystick> {
public:
    CJoystick() = default;
    ~CJoystick() override;

    // The start-up ini's UseJoypad: off, Initialize finds no devices and Update reads nothing.
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    // Opens every attached game controller (a device that cannot be opened is left out). True
    // when disabled or done.
    bool Initialize(std::uintptr_t window, std::uintptr_t instance);
    // The window's activation: takes the devices or gives them back.
    void SetActive(bool active);
    // Lets go of every device.
    void Clear();
    void SetScreensaver(IDisableScreensaver* screensaver) { m_screensaver = screensaver; }
    void SetMouseCursor(std::shared_ptr<CMouseCursor> cursor) { m_cursor = std::move(cursor); }

    // ---- IJoystick
    bool Update() override;
    int32_t GetDeviceCount() override { return static_cast<int32_t>(m_devices.size()); }
    bool IsButtonDown(int32_t device, int32_t button) override;
    float GetAxis(int32_t device, int32_t axis) override;

private:
    bool m_enabled = true;
    std::vector<std::unique_ptr<CJoystickDevice>> m_devices;
    IDisableScreensaver* m_screensaver = nullptr;
    std::shared_ptr<CMouseCursor> m_cursor;
};

}  // namespace suvo
