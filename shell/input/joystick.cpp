/*
 * Reads game controllers and turns each raw state into on/off values and scaled axes. CJoystick
 * owns one CJoystickDevice per opened handle; Update polls them all, and IsButtonDown and GetAxis
 * then answer from the stored result without touching the hardware.
 */
#include "shell/input/joystick.h"

#include "shell/input/mousecursor.h"

namespace suvo {
namespace pj = platform::joystick;

namespace {

// 0..65535 to -1.0 .. just below 1.0.
float Scale(int32_t raw) { return static_cast<float>(raw - 32768) * (1.0f / 32768.0f); }

}  // namespace

CJoystickDevice::~CJoystickDevice() { pj::Close(m_handle); }

void CJoystickDevice::Zero() {
    for (int32_t& s : m_states) s = 0;
    for (float& a : m_axes) a = 0.0f;
}

void CJoystickDevice::SetAcquired(bool on) {
    if (on)
        pj::Acquire(m_handle);
    else
        pj::Unacquire(m_handle);
}

void CJoystickDevice::Take(const pj::State& s) {
    m_states[0] = 0;
    // Both comparisons are strict: 21844 is left, 21845 to 43690 is neither, and 43691 is right.
    m_states[1] = s.x < kLowThird ? 1 : 0;
    m_states[2] = s.x > kHighThird ? 1 : 0;
    m_states[3] = s.y < kLowThird ? 1 : 0;
    m_states[4] = s.y > kHighThird ? 1 : 0;
    // Bit 0x80 marks a pressed button. Button 0 lands in state 5 and button 31 in state 36, the
    // last slot.
    for (int32_t b = 0; b < 32; ++b) m_states[5 + b] = (s.buttons[b] & 0x80) ? 1 : 0;
    m_axes[0] = Scale(s.x);
    m_axes[1] = Scale(s.y);
    m_axes[2] = Scale(s.z);
    m_axes[3] = Scale(s.rz);
}

bool CJoystickDevice::Poll(bool& input) {
    input = false;
    pj::State state;
    // Acquired anew on each poll, so a device lost earlier can come back. On failure the states
    // are zeroed, or a button held at the last good read would seem stuck.
    if (!pj::Acquire(m_handle) || !pj::Read(m_handle, state)) {
        Zero();
        return false;
    }
    Take(state);
    for (int32_t s : m_states) input = input || s == 1;
    for (float a : m_axes) input = input || a < -kInputDeadZone || a > kInputDeadZone;
    return true;
}

CJoystick::~CJoystick() { Clear(); }

bool CJoystick::Initialize(std::uintptr_t, std::uintptr_t) {
    if (!m_enabled) return true;
    // Destroying the old devices closes their handles before the same controllers are opened
    // again.
    Clear();
    for (pj::DeviceId id : pj::ListDevices())
        if (const pj::Handle h = pj::Open(id)) m_devices.push_back(std::make_unique<CJoystickDevice>(h));
    return true;
}

void CJoystick::SetActive(bool active) {
    for (const auto& d : m_devices) d->SetAcquired(active);
}

void CJoystick::Clear() { m_devices.clear(); }

bool CJoystick::Update() {
    if (!m_enabled) return true;
    bool any = false;
    for (const auto& d : m_devices) {
        bool input = false;
        if (d->Poll(input)) any = any || input;
    }
    // Gathered over all devices, so the screensaver and the cursor are told at most once per
    // update.
    if (any) {
        if (m_screensaver) m_screensaver->Set(true);
        if (m_cursor) m_cursor->OnInput();
    }
    return true;
}

bool CJoystick::IsButtonDown(int32_t device, int32_t button) {
    if (device < 0 || device >= GetDeviceCount() || button < 0 || button >= CJoystickDevice::kStates) return false;
    return m_devices[device]->GetState(button) != 0;
}

float CJoystick::GetAxis(int32_t device, int32_t axis) {
    if (device < 0 || device >= GetDeviceCount()) return 0.0f;
    switch (axis) {
    case 0: return m_devices[device]->GetAxisValue(0);
    case 1: return m_devices[device]->GetAxisValue(1);
    case 2: return m_devices[device]->GetAxisValue(2);
    // The caller's axis 5 is stored in slot 3; axes 3 and 4 fall to the default and read 0.
    case 5: return m_devices[device]->GetAxisValue(3);
    default: return 0.0f;
    }
}

}  // namespace suvo
