/*
 * Wraps the platform's windows, menus, accelerator keys and timers in objects that release what
 * they own. A window's description is gathered by setters and handed over on creation; from then
 * on a static procedure receives each message with that description as its context and passes it
 * to the callback. The other setters take effect at the next creation, but the callback is read
 * anew for each message. Accelerators turn matching key presses into WM_COMMAND, and timers hold
 * at most one platform timer each.
 */
#include "foundation/win32only/window.h"

namespace win32only {
namespace pw = platform::window;
using namespace pw::win;

// Its address is the context the platform hands back with each message, so it must stay in place
// and alive as long as the window does.
struct CWindow::SImpl {
    HWND handle = 0;
    bool registered = false;
    std::string className;
    std::string windowName;
    uint32_t style = WS_OVERLAPPEDWINDOW;
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    CWindowCallback* callback = nullptr;
    HWND parent = 0;
    HMENU menu = 0;
};

CWindow::CWindow() : m_impl(std::make_unique<SImpl>()) {}

// The window goes before its class, and both go while m_impl still exists, because Procedure may
// run during the destruction.
CWindow::~CWindow() {
    if (m_impl->handle) pw::DestroyWindow(m_impl->handle);
    if (m_impl->registered) pw::UnregisterClass(m_impl->className);
}

// The class is unregistered under the name stored at that moment, so the name must stay unchanged
// while the class is registered.
void CWindow::SetClassName(std::string name) { m_impl->className = std::move(name); }
void CWindow::SetWindowName(std::string name) { m_impl->windowName = std::move(name); }
void CWindow::SetStyle(uint32_t style) { m_impl->style = style; }
void CWindow::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_impl->x = x;
    m_impl->y = y;
    m_impl->width = width;
    m_impl->height = height;
}
// The pointer is not owned; the callback must outlive the window or be set to null first.
void CWindow::SetCallback(CWindowCallback* callback) { m_impl->callback = callback; }
void CWindow::SetParent(HWND parent) { m_impl->parent = parent; }
void CWindow::SetMenu(HMENU menu) { m_impl->menu = menu; }
HWND CWindow::GetHandle() const { return m_impl->handle; }
bool CWindow::IsRegistered() const { return m_impl->registered; }

bool CWindow::RegisterWindowClass() {
    if (m_impl->registered) return false;
    if (!pw::RegisterClass(m_impl->className)) return false;
    m_impl->registered = true;
    return true;
}

intptr_t CWindow::Procedure(void* context, HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* impl = static_cast<SImpl*>(context);
    // The handle is known from the first message on, before CreateWindow returns.
    if (message == WM_NCCREATE) impl->handle = window;
    // A window destroyed from elsewhere is forgotten here, so neither the destructor nor Create
    // tries to destroy it again.
    if (message == WM_DESTROY) impl->handle = 0;
    if (impl->callback) return impl->callback->WindowProc(window, message, wParam, lParam);
    return pw::DefWindowProc(window, message, wParam, lParam);
}

bool CWindow::Create() {
    SImpl& d = *m_impl;
    if (d.handle && pw::DestroyWindow(d.handle)) d.handle = 0;
    // If unregistering fails, the flag stays set, RegisterWindowClass refuses, and Create returns
    // false.
    if (d.registered && pw::UnregisterClass(d.className)) d.registered = false;
    if (!RegisterWindowClass()) return false;
    pw::CreateParams p;
    p.className = d.className;
    p.title = d.windowName;
    p.style = d.style;
    p.x = d.x;
    p.y = d.y;
    p.width = d.width;
    p.height = d.height;
    p.procedure = &CWindow::Procedure;
    p.context = &d;
    p.parent = d.parent;
    p.menu = d.menu;
    const HWND h = pw::CreateWindow(p);
    if (!h) {
        // WM_NCCREATE may have stored a handle before creation failed, so it is cleared.
        d.handle = 0;
        if (pw::UnregisterClass(d.className)) d.registered = false;
        return false;
    }
    d.handle = h;
    return true;
}

// ---- CMenu ----------------------------------------------------------------------------------------

CMenu::~CMenu() {
    if (m_owned && m_menu) pw::DestroyMenu(m_menu);
    m_menu = 0;
}

void CMenu::Attach(HMENU menu, bool owned) {
    // Attaching the same menu again changes only the ownership; without the comparison an owned
    // menu would be destroyed and then kept.
    if (m_owned && m_menu && m_menu != menu) pw::DestroyMenu(m_menu);
    m_menu = menu;
    m_owned = owned;
}

bool CMenu::InsertItem(uint32_t position, const std::string& text, uint32_t commandId) {
    if (!m_menu) return false;
    pw::MenuItem item;
    // WM_COMMAND carries the command in 16 bits, so a larger id is cut to its low word: 65537
    // becomes 1.
    item.id = commandId & 0xFFFF;
    item.text = text;
    return pw::InsertMenuItem(m_menu, position, item);
}

bool CMenu::InsertSubMenu(const std::string& text, HMENU subMenu) {
    if (!m_menu) return false;
    pw::MenuItem item;
    item.text = text;
    item.subMenu = subMenu;
    return pw::InsertMenuItem(m_menu, 2, item);
}

bool CMenu::InsertSeparator(uint32_t position) {
    if (!m_menu) return false;
    pw::MenuItem item;
    item.type = pw::MFT_SEPARATOR;
    return pw::InsertMenuItem(m_menu, position, item);
}

void CMenu::DisableItem() {
    if (!m_menu) return;
    pw::MenuItem item;
    // The item is read first so that writing it back changes the state and keeps its other fields.
    if (!pw::GetMenuItem(m_menu, kManualCommand, false, item)) return;
    item.state = pw::MFS_DISABLED | pw::MFS_GRAYED;
    pw::SetMenuItem(m_menu, kManualCommand, false, item);
}

bool CMenu::SetRadioCheck(uint32_t commandId, bool checked) {
    if (!m_menu) return false;
    pw::MenuItem item;
    if (!pw::GetMenuItem(m_menu, commandId, false, item)) return false;
    item.type = pw::MFT_RADIOCHECK;
    // The whole state is replaced, so a greyed item loses its grey here.
    item.state = checked ? pw::MFS_CHECKED : 0;
    return pw::SetMenuItem(m_menu, commandId, false, item);
}

bool CMenu::IsChecked(uint32_t commandId) {
    if (!m_menu) return false;
    pw::MenuItem item;
    if (!pw::GetMenuItem(m_menu, commandId, false, item)) return false;
    return item.state == pw::MFS_CHECKED;
}

// ---- CAccelerator ----------------------------------------------------------------------------------

bool CAccelerator::Translate(HWND window, const pw::Message& message) const {
    // Key presses with Alt held arrive as WM_SYSKEYDOWN, so both messages are needed for entries
    // with kAlt.
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    uint8_t held = 0;
    // The high bit of the key state means the key is down now; the low bit is a toggle and is
    // masked out.
    if (pw::GetKeyState(VK_MENU) & 0x8000) held |= kAlt;
    if (pw::GetKeyState(VK_CONTROL) & 0x8000) held |= kControl;
    if (pw::GetKeyState(VK_SHIFT) & 0x8000) held |= kShift;
    for (const SEntry& e : m_table) {
        // The modifiers must match exactly: Ctrl+Shift+S does not trigger an entry for Ctrl+S. The
        // first matching entry wins.
        if (e.virtualKey != static_cast<int>(message.wParam) || e.modifiers != held) continue;
        // The 1 in the high word marks an accelerator as the source; command 40104 (0x9CA8) is
        // sent as 0x19CA8.
        pw::SendMessage(window, WM_COMMAND, (uintptr_t{1} << 16) | e.command, 0);
        return true;
    }
    return false;
}

// ---- CTimer ----------------------------------------------------------------------------------------

CTimer::~CTimer() { Kill(); }

bool CTimer::Set(HWND window, uintptr_t id, uint32_t periodMs) {
    // The old timer ends first, so a failed Set leaves no timer running.
    Kill();
    if (!pw::SetTimer(window, id, periodMs)) return false;
    m_window = window;
    m_id = id;
    return true;
}

void CTimer::Kill() {
    // An id of 0 stands for no timer, so Set needs a non-zero id. Clearing it below makes a
    // repeated Kill harmless.
    if (m_id) pw::KillTimer(m_window, m_id);
    m_id = 0;
    m_window = 0;
}

}  // namespace win32only
