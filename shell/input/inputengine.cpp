/*
 * Holds the single input engine and looks up its window services through the main system.
 * Initialize fills the service pointers, after which callers use them directly or go through
 * PollOnce and IsKeyDown. PollOnce latches a successful joystick read until ResetPoll, so callers
 * in between share the same states.
 */
#include "shell/input/inputengine.h"

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "platform/window.h"

namespace suvo {
namespace {

std::unique_ptr<CInputEngine> g_engine;

template <class T>
T* Query(IMainSystem* mainSystem, const common::GUID& iid) {
    // A cast from void* adjusts nothing, so T must be the very interface the GUID names.
    return static_cast<T*>(mainSystem->QueryInterface(&iid));
}

}  // namespace

bool CInputEngine::Initialize() {
    if (m_initialised) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return false;
    m_device = Query<IInputDevice>(mainSystem, iid::IInputDevice);
    // The joystick comes with a reference of its own.
    m_joystick.Attach(Query<IJoystick>(mainSystem, iid::IJoystick));
    m_wheel = Query<IMouseWheel>(mainSystem, iid::IMouseWheel);
    m_cursorPos = Query<IMouseCursorPos>(mainSystem, iid::IMouseCursorPos);
    m_hideByGame = Query<IHideMouseCursorByGame>(mainSystem, iid::IHideMouseCursorByGame);
    m_activeState = Query<IWindowActiveState>(mainSystem, iid::IWindowActiveState);
    // Only these two are required. Pointers already found stay set on failure, but m_initialised
    // stays false, so the next call asks for them all again.
    if (!m_device || !m_activeState) return false;
    m_joystickPolled = false;
    m_initialised = true;
    return true;
}

std::shared_ptr<CMouseCursor> CInputEngine::GetMouseCursor() {
    if (!m_cursor) m_cursor = std::make_shared<CMouseCursor>(savedata::CreateSaveData());
    return m_cursor;
}

bool CInputEngine::PollOnce() {
    if (m_joystickPolled) return true;
    // A failed read leaves the latch open, so the next call tries again.
    if (m_joystick.IsNull() || !m_joystick->Update()) return false;
    m_joystickPolled = true;
    return true;
}

bool CInputEngine::IsKeyDown(int32_t virtualKey) {
    namespace win = platform::window::win;
    if (!m_activeState || !m_activeState->IsActive()) return false;
    if (virtualKey >= win::VK_F10 && virtualKey <= win::VK_F24) return false;
    // The top bit of the 16-bit state means the key is down; the other bits are masked off.
    return (platform::window::GetKeyState(virtualKey) & 0x8000) != 0;
}

void CInputEngine::Reset() {
    m_initialised = false;
    // Service pointers are borrowed and merely forgotten, while the joystick's reference is given
    // up. Other holders of the shared cursor keep it alive.
    m_device = nullptr;
    m_wheel = nullptr;
    m_cursorPos = nullptr;
    m_hideByGame = nullptr;
    m_activeState = nullptr;
    m_joystick.Reset();
    m_cursor.reset();
    m_joystickPolled = false;
}

bool CreateInputEngine() {
    g_engine = std::make_unique<CInputEngine>();
    return true;
}

void DestroyInputEngine() { g_engine.reset(); }

CInputEngine* GetInputEngine() { return g_engine.get(); }

}  // namespace suvo
