// Window state and the queue: the one state record, the posted-message queue and the helpers
// every part of the window service shares (finding windows, their frames and client areas,
// sizing and activation messages, key state, pumping one message, the headless script's
// events). The real backend (platform/window_sdl.cpp) mirrors this state on SDL2 windows.
#include <utility>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/joystick.h"
#include "platform/window/core.h"

namespace platform::window::core {
using namespace win;

State& S() {
    static State s;
    return s;
}

// Posted messages may come from any thread.
std::mutex g_queueLock;
std::deque<Message> g_queue;
bool g_quitPosted = false;
int32_t g_quitCode = 0;

bool Real() { return CurrentBackend() == Backend::Real; }

WindowRec* Find(Handle h) {
    auto it = S().windows.find(h);
    return it == S().windows.end() ? nullptr : &it->second;
}

static Rect FrameOf(const WindowRec& w) {
    if (w.fullScreen) return {};
    return FrameForStyle(w.style, w.menu != 0);
}

Rect ClientScreenRect(const WindowRec& w) {
    const Rect f = FrameOf(w);
    Rect c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

std::string ToUtf8(const std::string& cp932) {
    std::string out;
    cp932::ToUtf8(cp932, out);
    return out;
}

void Mirror(Handle h, const WindowRec& w) {
    // A window on its way out is not touched: the desktop's window manager may be taking its
    // frame down already, and asking the server about that frame then fails the whole program.
    if (!Real() || w.destroying) return;
    sdl::SetFrame(h, (w.style & WS_THICKFRAME) != 0, (w.style & WS_CAPTION) == WS_CAPTION);
    if (!w.fullScreen) sdl::SetClientRect(h, ClientScreenRect(w));
}

// WM_SIZE whenever the client size differs from the one last told, then WM_MOVE whenever its
// screen origin does (neither while minimised: the place kept is the one the player last saw).
void TellSize(Handle h) {
    WindowRec* w = Find(h);
    if (!w || w->minimised || w->destroying) return;
    const Rect c = ClientScreenRect(*w);
    if (c.Width() != w->sentClientWidth || c.Height() != w->sentClientHeight) {
        w->sentClientWidth = c.Width();
        w->sentClientHeight = c.Height();
        w->invalid = true;
        SendMessage(h, WM_SIZE, w->fullScreen ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
        w = Find(h);
        if (!w || w->minimised || w->destroying) return;
    }
    if (w->sentClientPlace && c.left == w->sentClientOrigin.x && c.top == w->sentClientOrigin.y) return;
    w->sentClientPlace = true;
    w->sentClientOrigin = {c.left, c.top};
    SendMessage(h, WM_MOVE, 0, MakeLParam(c.left, c.top));
}

// Deactivation names the window activated instead (lParam; 0: another program's), activation the
// one that lost it.
void Activate(Handle h, bool on, Handle other) {
    State& s = S();
    WindowRec* w = Find(h);
    if (!w) return;
    if (on) {
        if (s.active == h) return;
        const Handle previous = s.active;
        if (previous) Activate(previous, false, h);
        s.active = h;
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, static_cast<intptr_t>(previous));
        SendMessage(h, WM_SETFOCUS, 0, 0);
    } else {
        if (s.active != h) return;
        s.active = 0;
        if (s.track.owner == h) EndTracking();
        SendMessage(h, WM_ACTIVATE, WA_INACTIVE | (w->minimised ? 1u << 16 : 0u), static_cast<intptr_t>(other));
        SendMessage(h, WM_KILLFOCUS, 0, 0);
    }
}

void Minimise(Handle h, bool on) {
    WindowRec* w = Find(h);
    if (!w || w->minimised == on) return;
    w->minimised = on;
    if (Real()) sdl::Minimise(h, on);
    if (on) {
        w->sentClientWidth = w->sentClientHeight = 0;
        SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
        Activate(h, false);
    } else {
        w->invalid = true;
        TellSize(h);
        Activate(h, true);
    }
}

void Post(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam, bool front) {
    Message m{h, message, wParam, lParam, GetMilliseconds()};
    std::lock_guard lk(g_queueLock);
    if (front)
        g_queue.push_front(m);
    else
        g_queue.push_back(m);
}

uintptr_t MouseFlags() {
    const State& s = S();
    uintptr_t f = 0;
    if (s.physicalDown[VK_LBUTTON]) f |= MK_LBUTTON;
    if (s.physicalDown[VK_RBUTTON]) f |= MK_RBUTTON;
    if (s.physicalDown[VK_MBUTTON]) f |= MK_MBUTTON;
    if (s.physicalDown[VK_SHIFT]) f |= MK_SHIFT;
    if (s.physicalDown[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}

// The window that gets a mouse message at a screen point: the capture, else the visible window
// under the point.
Handle MouseTarget(const Point& screen) {
    State& s = S();
    if (s.capture && Find(s.capture)) return s.capture;
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
        const WindowRec& w = it->second;
        if (!w.visible || w.minimised) continue;
        const Rect c = ClientScreenRect(w);
        if (screen.x >= c.left && screen.x < c.right && screen.y >= c.top && screen.y < c.bottom) return it->first;
    }
    return 0;
}

intptr_t ClientLParam(Handle h, const Point& screen) {
    Point p = screen;
    ScreenToClient(h, p);
    return MakeLParam(p.x, p.y);
}

void UpdateKeyState(const Message& m) {
    State& s = S();
    auto set = [&](int vk, bool down) {
        if (vk <= 0 || vk > 255) return;
        if (down) {
            if (!(s.keys[vk] & 0x80)) s.keys[vk] ^= 0x01;
            s.keys[vk] |= 0x80;
        } else {
            s.keys[vk] &= static_cast<uint8_t>(~0x80);
        }
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        const int vk = static_cast<int>(m.wParam & 0xFF);
        set(vk, down);
        const uint32_t scan = static_cast<uint32_t>((m.lParam >> 16) & 0xFF);
        const bool extended = (m.lParam >> 24) & 1;
        if (vk == VK_SHIFT) set(scan == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
        if (vk == VK_CONTROL) set(extended ? 0xA3 : 0xA2, down);
        if (vk == VK_MENU) set(extended ? 0xA5 : 0xA4, down);
        break;
    }
    case WM_LBUTTONDOWN: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
    }
}

static Handle FirstWindow() {
    const State& s = S();
    return s.windows.empty() ? 0 : s.windows.begin()->first;
}

static void RunScriptedEvent(headless::Event e) {
    using K = headless::Event::Kind;
    const Handle first = FirstWindow();
    if (e.inView) {
        // Mapped now, as the window shows the view at this moment.
        const WindowRec* w = Find(first);
        Point client{e.x, e.y};
        if (w && w->viewToClient) w->viewToClient(w->viewToClientContext, {e.x, e.y}, client);
        e.x = client.x;
        e.y = client.y;
        e.inView = false;
    }
    if (Real() && sdl::PushScripted(first, e)) return;
    switch (e.kind) {
    case K::KeyDown:
    case K::KeyUp: {
        // Left and right modifier codes arrive as the shared one, as the desktop sends them.
        int vk = e.key;
        uint32_t scan = 0;
        bool extended = false;
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
            scan = vk == VK_RSHIFT ? 0x36 : 0x2A;
            vk = VK_SHIFT;
        }
        detail::OnKey(e.kind == K::KeyDown, vk, scan, extended);
        break;
    }
    case K::Text: detail::OnText(e.text); break;
    case K::MouseMove: detail::OnMouseMove(first, e.x, e.y); break;
    case K::ButtonDown:
    case K::ButtonUp: detail::OnButton(first, e.button, e.kind == K::ButtonDown, e.x, e.y); break;
    case K::Wheel: detail::OnWheel(e.delta); break;
    case K::Close: detail::OnCloseBox(first); break;
    case K::Activate: detail::OnFocus(first, true); break;
    case K::Deactivate: detail::OnFocus(first, false); break;
    case K::Minimise: detail::OnMinimised(first, true); break;
    case K::Restore: detail::OnMinimised(first, false); break;
    case K::DropFiles: detail::OnDrop(first, e.files); break;
    case K::Resize: detail::OnUserResize(first, e.edge, e.rect); break;
    case K::Composition: detail::OnComposition(e.text); break;
    case K::MenuCommand: {
        const Handle target = S().active ? S().active : first;
        if (target) Post(target, kMenuChooseMessage, static_cast<uintptr_t>(e.key), 0);
        break;
    }
    case K::Joystick: {
        joystick::State state;
        state.x = e.axes[0];
        state.y = e.axes[1];
        state.z = e.axes[2];
        state.rz = e.axes[3];
        for (int b = 0; b < 32; ++b) state.buttons[b] = (e.buttons >> b) & 1 ? 0x80 : 0;
        joystick::headless::SetState(e.key, state);
        break;
    }
    case K::WaitIdle:
    case K::Screenshot: break;
    }
}

// The script's events up to its next wait.
static void RunScript(State& s) {
    for (;;) {
        if (s.script.empty()) RefillScript(s);
        if (s.script.empty()) return;
        const headless::Event::Kind kind = s.script.front().kind;
        if (kind == headless::Event::Kind::WaitIdle || kind == headless::Event::Kind::Screenshot) {
            if (!s.idleReached) {
                s.waitingForIdle = true;
                return;
            }
            const std::string name = std::move(s.script.front().text);
            s.script.pop_front();
            s.waitingForIdle = s.idleReached = false;
            if (kind == headless::Event::Kind::Screenshot) TakeScreenshot(name);
            continue;
        }
        headless::Event e = std::move(s.script.front());
        s.script.pop_front();
        RunScriptedEvent(std::move(e));
    }
}

void PollBackend() {
    State& s = S();
    if (Real()) {
        sdl::Poll();
        if (s.script.empty()) RefillScript(s);
        if (s.script.empty()) return;
        // A script on a real window: what it sent through SDL belongs to this pump too.
        RunScript(s);
        sdl::Poll();
        return;
    }
    RunScript(s);
}

bool PumpOne() {
    Message m;
    if (!PeekMessage(m, true)) return false;
    if (m.message == WM_QUIT) {
        // Not ours to handle: the main pump must see it.
        PostQuitMessage(static_cast<int32_t>(m.wParam));
        return false;
    }
    TranslateMessage(m);
    DispatchMessage(m);
    return true;
}

std::vector<MenuItem>* FindMenu(MenuHandle m) {
    auto it = S().menus.find(m);
    return it == S().menus.end() ? nullptr : &it->second;
}

MenuItem* FindMenuItem(MenuHandle menu, uint32_t key, bool byPosition) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return nullptr;
    if (byPosition) return key < items->size() ? &(*items)[key] : nullptr;
    for (MenuItem& item : *items) {
        if (item.type != MFT_SEPARATOR && !item.subMenu && item.id == (key & 0xFFFF)) return &item;
        if (item.subMenu)
            if (MenuItem* inner = FindMenuItem(item.subMenu, key, false)) return inner;
    }
    return nullptr;
}

}  // namespace platform::window::core
