// Game controllers in the form the input engine reads them: four axes X, Y, Z and Rz in 0..65535
// (centre 32768, left and up low) and 32 buttons whose state byte has its high bit set while the
// button is down. The real backend reads SDL2 joysticks (see docs/formats.md for how a game
// controller's sticks, triggers and pad fill that form); the headless one reads scripted devices
// whose state the window's event script sets (window.h, Event::Kind::Joystick).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::joystick {

struct State {
    int32_t x = 32768;
    int32_t y = 32768;
    int32_t z = 32768;
    int32_t rz = 32768;
    uint8_t buttons[32] = {};
};

using DeviceId = int32_t;       // stable while the device stays attached
using Handle = std::uintptr_t;  // an opened device; 0 none

// The game controllers attached now, in the system's order.
std::vector<DeviceId> ListDevices();
// 0 when the device cannot be opened.
Handle Open(DeviceId device);
void Close(Handle device);
// Taking the device for reading (every read needs it) and giving it back; reading works in the
// background as well, whatever window is active.
bool Acquire(Handle device);
void Unacquire(Handle device);
// The device's state now; false when it is not acquired or cannot be read (unplugged).
bool Read(Handle device, State& state);

namespace headless {
// Scripted devices 0..count-1 are attached (all centred, no button down); 0 removes them.
void SetDeviceCount(int32_t count);
// The state a scripted device reports from now on; false for a device that is not attached.
bool SetState(int32_t device, const State& state);
// Reads of scripted devices since SetDeviceCount (tests count the polls).
int32_t ReadCount();
}  // namespace headless

}  // namespace platform::joystick
