/*
 * Reads game controllers into one State form, from SDL2 on the real backend and from scripted
 * devices otherwise; the device calls ask Real() each time which side to use. An id from
 * ListDevices goes to Open, which gives a handle; Acquire marks that handle, and Read refuses one
 * without the mark. Each side has its own handle map and counter, starting at 1 because 0 means no
 * device. The maps and counters are shared without a lock, so the calls must stay on one thread.
 */
#include "platform/joystick.h"

#include <algorithm>
#include <map>
#include <string>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/console.h"

namespace platform::joystick {
namespace {

bool Real() { return CurrentBackend() == Backend::Real; }

// ---- headless: scripted devices --------------------------------------------------------------

struct Scripted {
    // A device's id is its index here. A shorter list can leave open handles that point past its
    // end, which is why Acquire and Read check the index again.
    std::vector<State> devices;
    std::map<Handle, int32_t> open;  // handle -> device index
    std::map<Handle, bool> acquired;
    Handle next = 1;
    // Counts successful reads only; a refused Read leaves it alone.
    int32_t reads = 0;
};

Scripted& H() {
    static Scripted s;
    return s;
}

// ---- real: SDL2 ------------------------------------------------------------------------------

struct Opened {
    // Borrowed from the controller when that one is set, opened by itself otherwise. Close
    // therefore closes one of the two, not both.
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;  // set when SDL knows the device's layout
    bool acquired = false;
};

std::map<Handle, Opened> g_opened;
Handle g_next = 1;

bool SubsystemReady() {
    // Runs once. A failure is remembered too: later calls then find no devices, without a second
    // try or a second message.
    static const bool ready = [] {
        // Sticks are read whatever window has the focus, as the game expects.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            DebuggerWrite(std::string("joystick: no game controller support: ") + SDL_GetError() + "\n");
            return false;
        }
        return true;
    }();
    return ready;
}

// Shifts SDL's signed range to start at zero: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
int32_t FromSigned(int v) { return std::clamp(v + 32768, 0, 65535); }

// The pad (or hat) stands in for the stick while the stick rests in the middle third, so that a
// pad-only player still gets directions.
constexpr int32_t kThirdLow = 21845;
constexpr int32_t kThirdHigh = 43690;
// Each axis is judged by itself, and opposite directions held together cancel out. With x at
// 32768, left alone gives 0 and right alone 65535; with x at 50000 the stick is in use and the pad
// leaves it alone.
void FoldPad(State& s, bool up, bool down, bool left, bool right) {
    const bool xResting = s.x >= kThirdLow && s.x <= kThirdHigh;
    const bool yResting = s.y >= kThirdLow && s.y <= kThirdHigh;
    if (xResting && left != right) s.x = left ? 0 : 65535;
    if (yResting && up != down) s.y = up ? 0 : 65535;
}

// Button slots fill in a fixed order: 0 to 10 from the table, 11 and 12 the triggers, 13 to 16 the
// pad's up, down, left and right. Inserting a button shifts the slots after it. The axes must be
// read before FoldPad, which judges from them whether the stick rests.
void ReadController(SDL_GameController* c, State& s) {
    s.x = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    s.y = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.z = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    s.rz = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    // The order the desktop's joystick service gives a common pad's buttons.
    static constexpr SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
        SDL_CONTROLLER_BUTTON_GUIDE,
    };
    int i = 0;
    for (SDL_GameControllerButton b : kButtons) s.buttons[i++] = SDL_GameControllerGetButton(c, b) ? 0x80 : 0;
    // SDL triggers run from 0 to 32767, so a trigger counts as pressed just past half way: 16384
    // is still up, 16385 is down.
    constexpr Sint16 kTriggerHalf = 16384;
    s.buttons[i++] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerHalf ? 0x80 : 0;
    s.buttons[i++] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerHalf ? 0x80 : 0;
    const bool up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    for (bool held : {up, down, left, right}) s.buttons[i++] = held ? 0x80 : 0;
    FoldPad(s, up, down, left, right);
}

void ReadJoystick(SDL_Joystick* j, State& s) {
    int32_t* axes[4] = {&s.x, &s.y, &s.z, &s.rz};
    const int axisCount = SDL_JoystickNumAxes(j);
    // An axis the device lacks reads as centre; a plain 0 would look like a stick pushed fully
    // left or up.
    for (int a = 0; a < 4; ++a) *axes[a] = a < axisCount ? FromSigned(SDL_JoystickGetAxis(j, a)) : 32768;
    // State has 32 slots, so buttons beyond them are dropped instead of written past the array.
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b) s.buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
    if (SDL_JoystickNumHats(j) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(j, 0);
        // The hat is a bit mask, and a diagonal sets two bits, so both axes can move at once.
        FoldPad(s, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT);
    }
}

}  // namespace

std::vector<DeviceId> ListDevices() {
    std::vector<DeviceId> ids;
    if (!Real()) {
        for (int32_t i = 0; i < static_cast<int32_t>(H().devices.size()); ++i) ids.push_back(i);
        return ids;
    }
    if (!SubsystemReady()) return ids;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // SDL's index shifts as devices come and go, so the instance id is handed out instead. A
        // negative id is SDL's error answer and is left out.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0) ids.push_back(id);
    }
    return ids;
}

Handle Open(DeviceId device) {
    if (!Real()) {
        Scripted& s = H();
        if (device < 0 || device >= static_cast<int32_t>(s.devices.size())) return 0;
        const Handle h = s.next++;
        s.open[h] = device;
        return h;
    }
    if (!SubsystemReady()) return 0;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Finds the index that the id has at this moment, since SDL opens by index.
        if (SDL_JoystickGetDeviceInstanceID(i) != device) continue;
        Opened o;
        if (SDL_IsGameController(i)) {
            o.controller = SDL_GameControllerOpen(i);
            if (o.controller) o.joystick = SDL_GameControllerGetJoystick(o.controller);
        }
        // Also reached when the device has a known layout but would not open as a controller; it
        // is then read as a plain joystick.
        if (!o.joystick) o.joystick = SDL_JoystickOpen(i);
        if (!o.joystick) return 0;
        // Numbers count up and are not taken back from closed devices, so an old handle finds no
        // entry instead of another device.
        const Handle h = g_next++;
        g_opened[h] = o;
        return h;
    }
    return 0;
}

void Close(Handle device) {
    if (!Real()) {
        H().open.erase(device);
        H().acquired.erase(device);
        return;
    }
    auto it = g_opened.find(device);
    if (it == g_opened.end()) return;
    if (it->second.controller)
        SDL_GameControllerClose(it->second.controller);
    else
        SDL_JoystickClose(it->second.joystick);
    g_opened.erase(it);
}

bool Acquire(Handle device) {
    if (!Real()) {
        Scripted& s = H();
        auto it = s.open.find(device);
        if (it == s.open.end() || it->second >= static_cast<int32_t>(s.devices.size())) return false;
        s.acquired[device] = true;
        return true;
    }
    auto it = g_opened.find(device);
    if (it == g_opened.end() || !SDL_JoystickGetAttached(it->second.joystick)) return false;
    it->second.acquired = true;
    return true;
}

void Unacquire(Handle device) {
    if (!Real()) {
        H().acquired.erase(device);
        return;
    }
    auto it = g_opened.find(device);
    if (it != g_opened.end()) it->second.acquired = false;
}

bool Read(Handle device, State& state) {
    // Cleared before any check, so a failed read leaves a centred state with no button down, not
    // the previous one.
    state = State{};
    if (!Real()) {
        Scripted& s = H();
        auto it = s.open.find(device);
        if (it == s.open.end() || !s.acquired.count(device) || it->second >= static_cast<int32_t>(s.devices.size()))
            return false;
        ++s.reads;
        state = s.devices[it->second];
        return true;
    }
    auto it = g_opened.find(device);
    if (it == g_opened.end() || !it->second.acquired) return false;
    // Refreshes SDL's values without an event loop. It comes before the attachment check so that a
    // device just unplugged is noticed.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(it->second.joystick)) return false;
    if (it->second.controller)
        ReadController(it->second.controller, state);
    else
        ReadJoystick(it->second.joystick, state);
    return true;
}

namespace headless {

void SetDeviceCount(int32_t count) {
    Scripted& s = H();
    // Replaces every device with a centred one. Open handles and their marks stay, so a handle
    // whose index still exists goes on reading. A negative count is taken as 0.
    s.devices.assign(static_cast<size_t>(std::max(0, count)), State{});
    s.reads = 0;
}

bool SetState(int32_t device, const State& state) {
    Scripted& s = H();
    if (device < 0 || device >= static_cast<int32_t>(s.devices.size())) return false;
    s.devices[device] = state;
    return true;
}

int32_t ReadCount() { return H().reads; }

}  // namespace headless

}  // namespace platform::joystick
