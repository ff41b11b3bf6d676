// The window service's core: window state, the queue, timers, key state and the headless
// backend's script. The real backend (window_sdl.cpp) mirrors the state on SDL2 windows.
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/thread.h"
#include "platform/window_internal.h"

namespace platform::window {
using namespace win;

namespace {

// The frame's parts, as the desktop this runner comes from draws them at 96 dpi.
constexpr int32_t kSizingFrame = 4;
constexpr int32_t kFixedFrame = 3;
constexpr int32_t kCaption = 23;
constexpr int32_t kMenuBar = 19;
// How far past the screen a window may be dragged larger.
constexpr int32_t kMaxTrackExtra = 12;

struct WindowRec {
    std::string className;
    std::string title;
    uint32_t style = 0;
    MenuHandle menu = 0;
    Rect rect;
    Rect beforeFullScreen;
    int32_t sentClientWidth = -1;
    int32_t sentClientHeight = -1;
    bool visible = false;
    bool minimised = false;
    bool fullScreen = false;
    bool topMost = false;
    bool invalid = false;
    bool acceptFiles = false;
    Procedure procedure = nullptr;
    void* context = nullptr;
};

struct TimerRec {
    Handle window = 0;
    uintptr_t id = 0;
    uint32_t period = 0;
    uint32_t last = 0;
};

struct State {
    std::map<Handle, WindowRec> windows;
    Handle nextHandle = 0x10000;
    std::set<std::string> classes;
    std::vector<TimerRec> timers;
    uint8_t keys[256] = {};
    bool physicalDown[256] = {};
    Point cursor;
    int32_t cursorCount = 0;
    Handle capture = 0;
    Handle active = 0;
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    std::vector<DisplayMode> modes;
    bool modeChanged = false;
    DisplayMode desktop{1920, 1080, 32};
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    std::map<MenuHandle, std::vector<MenuItem>> menus;
    MenuHandle nextMenu = 0x20000;
    std::deque<headless::Event> script;
    headless::Frame frame;
    bool screensaverAllowed = true;
};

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

Rect FrameOf(const WindowRec& w) {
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
    if (!Real()) return;
    sdl::SetFrame(h, (w.style & WS_THICKFRAME) != 0, (w.style & WS_CAPTION) == WS_CAPTION);
    if (!w.fullScreen) sdl::SetClientRect(h, ClientScreenRect(w));
}

// WM_SIZE whenever the client size differs from the one last told.
void TellSize(Handle h) {
    WindowRec* w = Find(h);
    if (!w || w->minimised) return;
    const Rect c = ClientScreenRect(*w);
    if (c.Width() == w->sentClientWidth && c.Height() == w->sentClientHeight) return;
    w->sentClientWidth = c.Width();
    w->sentClientHeight = c.Height();
    w->invalid = true;
    SendMessage(h, WM_SIZE, w->fullScreen ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
}

void Activate(Handle h, bool on) {
    State& s = S();
    WindowRec* w = Find(h);
    if (!w) return;
    if (on) {
        if (s.active == h) return;
        if (s.active) Activate(s.active, false);
        s.active = h;
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, 0);
        SendMessage(h, WM_SETFOCUS, 0, 0);
    } else {
        if (s.active != h) return;
        s.active = 0;
        SendMessage(h, WM_ACTIVATE, WA_INACTIVE | (w->minimised ? 1u << 16 : 0u), 0);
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

void Post(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam, bool front = false) {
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

Handle FirstWindow() {
    const State& s = S();
    return s.windows.empty() ? 0 : s.windows.begin()->first;
}

void RunScriptedEvent(const headless::Event& e) {
    using K = headless::Event::Kind;
    const Handle first = FirstWindow();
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
    }
}

void PollBackend() {
    if (Real()) {
        sdl::Poll();
        return;
    }
    State& s = S();
    while (!s.script.empty()) {
        headless::Event e = std::move(s.script.front());
        s.script.pop_front();
        RunScriptedEvent(e);
    }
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

}  // namespace

// ---- Classes and windows -------------------------------------------------------------------------

bool RegisterClass(const std::string& name) {
    if (name.empty()) return false;
    return S().classes.insert(name).second;
}

bool UnregisterClass(const std::string& name) {
    State& s = S();
    if (!s.classes.count(name)) return false;
    for (const auto& [h, w] : s.windows)
        if (w.className == name) return false;
    s.classes.erase(name);
    return true;
}

Rect FrameForStyle(uint32_t style, bool menuBar) {
    Rect f;
    int32_t side = 0;
    if (style & WS_THICKFRAME)
        side = kSizingFrame;
    else if ((style & WS_CAPTION) == WS_CAPTION)
        side = kFixedFrame;
    f.left = f.right = f.bottom = side;
    f.top = side + ((style & WS_CAPTION) == WS_CAPTION ? kCaption : 0) + (menuBar ? kMenuBar : 0);
    return f;
}

Handle CreateWindow(const CreateParams& p) {
    State& s = S();
    if (!s.classes.count(p.className)) return 0;
    WindowRec w;
    w.className = p.className;
    w.title = p.title;
    w.style = p.style;
    // An overlapped window always has a caption.
    if (!(w.style & WS_POPUP)) w.style |= WS_CAPTION;
    const int32_t x = p.x == CW_USEDEFAULT ? 0 : p.x;
    const int32_t y = p.y == CW_USEDEFAULT ? 0 : p.y;
    const int32_t width = p.width == CW_USEDEFAULT ? 640 : std::max(0, p.width);
    const int32_t height = p.height == CW_USEDEFAULT ? 480 : std::max(0, p.height);
    w.rect = {x, y, x + width, y + height};
    w.procedure = p.procedure;
    w.context = p.context;
    const Handle h = s.nextHandle;
    s.nextHandle += 4;
    if (Real() && !sdl::Create(h, ToUtf8(w.title), ClientScreenRect(w), (w.style & WS_THICKFRAME) != 0,
                               (w.style & WS_CAPTION) == WS_CAPTION))
        return 0;
    s.windows.emplace(h, std::move(w));
    if (!SendMessage(h, WM_NCCREATE, 0, 0) || SendMessage(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    if (!Find(h)) return 0;
    TellSize(h);
    if (p.style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

bool DestroyWindow(Handle h) {
    State& s = S();
    if (!Find(h)) return false;
    SendMessage(h, WM_DESTROY, 0, 0);
    if (s.active == h) s.active = 0;
    if (s.capture == h) ReleaseCapture();
    std::erase_if(s.timers, [h](const TimerRec& t) { return t.window == h; });
    {
        std::lock_guard lk(g_queueLock);
        std::erase_if(g_queue, [h](const Message& m) { return m.window == h; });
    }
    if (Real()) sdl::Destroy(h);
    s.windows.erase(h);
    return true;
}

bool IsWindow(Handle h) { return Find(h) != nullptr; }

intptr_t SendMessage(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowRec* w = Find(h);
    if (!w) return 0;
    if (w->procedure) return w->procedure(w->context, h, message, wParam, lParam);
    return DefWindowProc(h, message, wParam, lParam);
}

bool PostMessage(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Any thread may post; the window's existence is checked on the main thread at dispatch.
    Post(h, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int32_t exitCode) {
    std::lock_guard lk(g_queueLock);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

bool PeekMessage(Message& m, bool remove) {
    PollBackend();
    {
        std::lock_guard lk(g_queueLock);
        // Messages for windows that are gone are dropped.
        while (!g_queue.empty() && g_queue.front().window && !Find(g_queue.front().window)) g_queue.pop_front();
        if (!g_queue.empty()) {
            m = g_queue.front();
            if (remove) g_queue.pop_front();
        } else if (g_quitPosted) {
            m = Message{0, WM_QUIT, static_cast<uintptr_t>(g_quitCode), 0, GetMilliseconds()};
            if (remove) g_quitPosted = false;
            return true;
        } else {
            m.message = WM_NULL;
        }
    }
    if (m.message != WM_NULL) {
        if (remove) UpdateKeyState(m);
        return true;
    }
    State& s = S();
    for (auto& [h, w] : s.windows) {
        if (w.visible && !w.minimised && w.invalid) {
            m = Message{h, WM_PAINT, 0, 0, GetMilliseconds()};
            return true;
        }
    }
    const uint32_t now = GetMilliseconds();
    for (TimerRec& t : s.timers) {
        if (now - t.last >= t.period) {
            m = Message{t.window, WM_TIMER, t.id, 0, now};
            if (remove) t.last = now;
            return true;
        }
    }
    return false;
}

bool TranslateMessage(const Message& m) {
    if (m.message != WM_KEYDOWN) return false;
    uintptr_t code = 0;
    switch (static_cast<int>(m.wParam)) {
    case VK_RETURN: code = '\r'; break;
    case VK_BACK: code = 8; break;
    case VK_TAB: code = '\t'; break;
    case VK_ESCAPE: code = 27; break;
    default: return false;
    }
    Post(m.window, WM_CHAR, code, m.lParam, true);
    return true;
}

intptr_t DispatchMessage(const Message& m) {
    if (!m.window) return 0;
    return SendMessage(m.window, m.message, m.wParam, m.lParam);
}

intptr_t DefWindowProc(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_NCCREATE: return 1;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_RESTORE: OpenIcon(h); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        if (static_cast<int>(wParam) == VK_F4 && (GetKeyState(VK_MENU) & 0x8000))
            SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_PAINT: ValidateRect(h); return 0;
    default: (void)lParam; return 0;
    }
}

bool SetTimer(Handle h, uintptr_t id, uint32_t periodMs) {
    if (!Find(h)) return false;
    State& s = S();
    KillTimer(h, id);
    s.timers.push_back({h, id, std::max<uint32_t>(periodMs, 1), GetMilliseconds()});
    return true;
}

bool KillTimer(Handle h, uintptr_t id) {
    const size_t n = std::erase_if(S().timers, [&](const TimerRec& t) { return t.window == h && t.id == id; });
    return n > 0;
}

bool SetWindowText(Handle h, const std::string& text) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->title = text;
    if (Real()) sdl::SetTitle(h, ToUtf8(text));
    return true;
}

std::string GetWindowText(Handle h) {
    const WindowRec* w = Find(h);
    return w ? w->title : std::string();
}

uint32_t GetWindowStyle(Handle h) {
    const WindowRec* w = Find(h);
    if (!w) return 0;
    return w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimised ? WS_MINIMIZE : 0);
}

bool SetWindowStyle(Handle h, uint32_t style) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    Mirror(h, *w);
    return true;
}

bool SetWindowPos(Handle h, ZOrder z, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    WindowRec* w = Find(h);
    if (!w) return false;
    if (!(flags & SWP_NOMOVE)) {
        const int32_t dx = x - w->rect.left, dy = y - w->rect.top;
        w->rect.left += dx;
        w->rect.right += dx;
        w->rect.top += dy;
        w->rect.bottom += dy;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + std::max(0, width);
        w->rect.bottom = w->rect.top + std::max(0, height);
    }
    if (!(flags & SWP_NOZORDER) && z != ZOrder::Unchanged) {
        w->topMost = z == ZOrder::TopMost;
        if (Real()) sdl::SetTopMost(h, w->topMost);
    }
    Mirror(h, *w);
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOW);
    TellSize(h);
    return true;
}

bool GetWindowRect(Handle h, Rect& rect) {
    const WindowRec* w = Find(h);
    if (!w) return false;
    rect = w->rect;
    return true;
}

bool GetClientRect(Handle h, Rect& rect) {
    const WindowRec* w = Find(h);
    if (!w) return false;
    rect = {};
    if (w->minimised) return true;
    const Rect c = ClientScreenRect(*w);
    rect.right = c.Width();
    rect.bottom = c.Height();
    return true;
}

bool ShowWindow(Handle h, int command) {
    WindowRec* w = Find(h);
    if (!w) return false;
    const bool was = w->visible;
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        if (Real()) sdl::Show(h, false);
        Activate(h, false);
        break;
    case SW_MINIMIZE: Minimise(h, true); break;
    case SW_RESTORE:
        if (!w->visible) {
            w->visible = true;
            if (Real()) sdl::Show(h, true);
        }
        if (w->minimised)
            Minimise(h, false);
        else
            Activate(h, true);
        break;
    default:
        if (!w->visible) {
            w->visible = true;
            w->invalid = true;
            if (Real()) sdl::Show(h, true);
        }
        if (!w->minimised) Activate(h, true);
        break;
    }
    return was;
}

bool IsWindowVisible(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->visible;
}

bool IsIconic(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->minimised;
}

bool OpenIcon(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    Minimise(h, false);
    return true;
}

bool SetFullScreen(Handle h, bool on) {
    WindowRec* w = Find(h);
    if (!w) return false;
    if (w->fullScreen == on) return true;
    if (on) {
        w->beforeFullScreen = w->rect;
        w->fullScreen = true;
        w->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else {
        w->fullScreen = false;
        w->rect = w->beforeFullScreen;
    }
    if (Real()) {
        sdl::SetFullScreen(h, on);
        Mirror(h, *w);
    }
    TellSize(h);
    return true;
}

bool IsFullScreen(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->fullScreen;
}

Handle GetActiveWindow() { return S().active; }
Handle GetForegroundWindow() { return S().active; }

bool SetForegroundWindow(Handle h) {
    WindowRec* w = Find(h);
    if (!w || !w->visible) return false;
    if (Real()) sdl::Raise(h);
    if (!w->minimised) Activate(h, true);
    return true;
}

Handle SetFocus(Handle h) {
    const Handle previous = S().active;
    WindowRec* w = Find(h);
    if (w && w->visible && !w->minimised) Activate(h, true);
    return previous;
}

bool InvalidateRect(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->invalid = true;
    return true;
}

bool ValidateRect(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->invalid = false;
    return true;
}

bool PaintBlack(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->invalid = false;
    if (Real()) return sdl::PaintBlack(h);
    const Rect c = ClientScreenRect(*w);
    headless::Frame& f = S().frame;
    f.width = c.Width();
    f.height = c.Height();
    f.pixels.assign(static_cast<size_t>(f.width) * f.height * 4, 0);
    for (size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = 255;
    ++f.count;
    return true;
}

int32_t GetSystemMetrics(int index) {
    int32_t sw = S().screenWidth, sh = S().screenHeight;
    if (Real()) sdl::ScreenSize(sw, sh);
    switch (index) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CYCAPTION: return kCaption;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXMAXTRACK: return sw + kMaxTrackExtra;
    case SM_CYMAXTRACK: return sh + kMaxTrackExtra;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    default: return 0;
    }
}

bool GetCursorPos(Point& p) {
    if (Real()) {
        int32_t x = 0, y = 0;
        if (!sdl::GetCursor(x, y)) return false;
        p = {x, y};
        return true;
    }
    p = S().cursor;
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
    if (Real()) sdl::WarpCursor(x, y);
    S().cursor = {x, y};
    return true;
}

bool ScreenToClient(Handle h, Point& p) {
    const WindowRec* w = Find(h);
    if (!w) return false;
    const Rect c = ClientScreenRect(*w);
    p.x -= c.left;
    p.y -= c.top;
    return true;
}

bool ClientToScreen(Handle h, Point& p) {
    const WindowRec* w = Find(h);
    if (!w) return false;
    const Rect c = ClientScreenRect(*w);
    p.x += c.left;
    p.y += c.top;
    return true;
}

Handle SetCapture(Handle h) {
    State& s = S();
    const Handle previous = s.capture;
    if (!Find(h)) return previous;
    s.capture = h;
    if (Real()) sdl::Capture(true);
    return previous;
}

bool ReleaseCapture() {
    State& s = S();
    if (s.capture && Real()) sdl::Capture(false);
    s.capture = 0;
    return true;
}

Handle GetCapture() { return S().capture; }

int32_t ShowCursor(bool show) {
    State& s = S();
    const bool before = s.cursorCount >= 0;
    s.cursorCount += show ? 1 : -1;
    const bool after = s.cursorCount >= 0;
    if (before != after && Real()) sdl::ShowCursor(after);
    return s.cursorCount;
}

bool GetKeyboardState(uint8_t state[256]) {
    std::memcpy(state, S().keys, 256);
    return true;
}

bool SetKeyboardState(const uint8_t state[256]) {
    std::memcpy(S().keys, state, 256);
    return true;
}

int16_t GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    const uint8_t k = S().keys[vk];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

bool DragAcceptFiles(Handle h, bool accept) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->acceptFiles = accept;
    if (Real()) {
        bool any = false;
        for (const auto& [handle, rec] : S().windows) any = any || rec.acceptFiles;
        sdl::AcceptDrops(any);
    }
    return true;
}

uint32_t DragQueryFileCount(uintptr_t drop) {
    auto it = S().drops.find(drop);
    return it == S().drops.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

bool DragQueryFile(uintptr_t drop, uint32_t index, std::string& path) {
    auto it = S().drops.find(drop);
    if (it == S().drops.end() || index >= it->second.size()) return false;
    path = it->second[index];
    return true;
}

void DragFinish(uintptr_t drop) { S().drops.erase(drop); }

bool PresentFrame(Handle h, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (!Find(h) || !pixels || width < 1 || height < 1 || stride < width * 4) return false;
    if (Real()) return sdl::Present(h, pixels, width, height, stride);
    headless::Frame& f = S().frame;
    const size_t row = static_cast<size_t>(width) * 4;
    f.pixels.resize(row * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) std::memcpy(&f.pixels[row * y], pixels + static_cast<size_t>(stride) * y, row);
    f.width = width;
    f.height = height;
    ++f.count;
    return true;
}

void SetScreensaverAllowed(bool allowed) {
    State& s = S();
    if (s.screensaverAllowed == allowed) return;
    s.screensaverAllowed = allowed;
    if (Real()) sdl::AllowScreensaver(allowed);
}

bool IsScreensaverAllowed() { return S().screensaverAllowed; }

void InstallPumpHook() { SetPumpOneMessage(&PumpOne); }

// ---- Menus ---------------------------------------------------------------------------------------

MenuHandle CreateMenu() {
    State& s = S();
    const MenuHandle m = s.nextMenu;
    s.nextMenu += 4;
    s.menus[m];
    return m;
}

bool DestroyMenu(MenuHandle menu) {
    State& s = S();
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return false;
    std::vector<MenuHandle> subs;
    for (const MenuItem& item : *items)
        if (item.subMenu) subs.push_back(item.subMenu);
    s.menus.erase(menu);
    for (MenuHandle sub : subs) DestroyMenu(sub);
    for (auto& [h, w] : s.windows)
        if (w.menu == menu) SetMenu(h, 0);
    return true;
}

bool IsMenu(MenuHandle menu) { return FindMenu(menu) != nullptr; }

bool InsertMenuItem(MenuHandle menu, uint32_t position, const MenuItem& item) {
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return false;
    if (item.subMenu && (!IsMenu(item.subMenu) || item.subMenu == menu)) return false;
    items->insert(items->begin() + std::min<size_t>(position, items->size()), item);
    return true;
}

int32_t GetMenuItemCount(MenuHandle menu) {
    const std::vector<MenuItem>* items = FindMenu(menu);
    return items ? static_cast<int32_t>(items->size()) : -1;
}

bool GetMenuItem(MenuHandle menu, uint32_t key, bool byPosition, MenuItem& item) {
    const MenuItem* found = FindMenuItem(menu, key, byPosition);
    if (!found) return false;
    item = *found;
    return true;
}

bool SetMenuItem(MenuHandle menu, uint32_t key, bool byPosition, const MenuItem& item) {
    MenuItem* found = FindMenuItem(menu, key, byPosition);
    if (!found) return false;
    *found = item;
    return true;
}

bool SetMenu(Handle h, MenuHandle menu) {
    WindowRec* w = Find(h);
    if (!w || (menu && !IsMenu(menu))) return false;
    w->menu = menu;
    Mirror(h, *w);
    TellSize(h);
    return true;
}

MenuHandle GetMenu(Handle h) {
    const WindowRec* w = Find(h);
    return w ? w->menu : 0;
}

// ---- Display modes -------------------------------------------------------------------------------

bool ListDisplayModes(std::vector<DisplayMode>& modes) {
    if (Real()) return sdl::ListModes(modes);
    const State& s = S();
    modes = s.modes.empty() ? std::vector<DisplayMode>{s.desktop} : s.modes;
    return true;
}

DisplayMode GetDesktopMode() {
    if (Real()) {
        DisplayMode m{0, 0, 32};
        sdl::ScreenSize(m.width, m.height);
        return m;
    }
    return S().desktop;
}

bool ChangeDisplayMode(const DisplayMode& mode) {
    if (Real()) return false;
    State& s = S();
    s.modeChanged = true;
    s.screenWidth = mode.width;
    s.screenHeight = mode.height;
    return true;
}

bool RestoreDisplayMode() {
    if (Real()) return true;
    State& s = S();
    if (!s.modeChanged) return true;
    s.modeChanged = false;
    s.screenWidth = s.desktop.width;
    s.screenHeight = s.desktop.height;
    return true;
}

// ---- Input ---------------------------------------------------------------------------------------

namespace detail {

void OnKey(bool down, int vk, uint32_t scanCode, bool extended) {
    State& s = S();
    if (vk <= 0 || vk > 255) return;
    const bool wasDown = s.physicalDown[vk];
    s.physicalDown[vk] = down;
    const Handle target = s.active;
    if (!target) return;
    const bool sys = s.physicalDown[VK_MENU] || vk == VK_MENU || vk == VK_F10;
    const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t l = 1 | ((scanCode & 0xFF) << 16) | (extended ? 1u << 24 : 0u);
    if (wasDown) l |= 1u << 30;
    if (!down) l |= 1u << 30 | 1u << 31;
    Post(target, message, static_cast<uintptr_t>(vk), static_cast<intptr_t>(l));
}

void OnText(const std::string& utf8) {
    const Handle target = S().active;
    if (!target) return;
    std::string bytes;
    cp932::FromUtf8(utf8, bytes);
    for (unsigned char c : bytes) Post(target, WM_CHAR, c, 1);
}

void OnMouseMove(Handle h, int32_t cx, int32_t cy) {
    Point p{cx, cy};
    if (!ClientToScreen(h, p)) return;
    S().cursor = p;
    if (const Handle target = MouseTarget(p)) Post(target, WM_MOUSEMOVE, MouseFlags(), ClientLParam(target, p));
}

void OnButton(Handle h, int button, bool down, int32_t cx, int32_t cy) {
    static constexpr int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (button < 0 || button > 2) return;
    Point p{cx, cy};
    if (!ClientToScreen(h, p)) return;
    State& s = S();
    s.cursor = p;
    s.physicalDown[kVk[button]] = down;
    const Handle target = MouseTarget(p);
    if (!target) return;
    Post(target, down ? kDown[button] : kUp[button], MouseFlags(), ClientLParam(target, p));
}

void OnWheel(int32_t delta) {
    const State& s = S();
    const Handle target = s.active;
    if (!target) return;
    const uintptr_t w = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
    Post(target, WM_MOUSEWHEEL, w, MakeLParam(s.cursor.x, s.cursor.y));
}

void OnCloseBox(Handle h) {
    if (Find(h)) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnFocus(Handle h, bool gained) {
    WindowRec* w = Find(h);
    if (!w) return;
    if (gained && (!w->visible || w->minimised)) return;
    Activate(h, gained);
}

void OnMinimised(Handle h, bool minimised) { Minimise(h, minimised); }

void OnUserResize(Handle h, uint32_t edge, Rect proposed) {
    WindowRec* w = Find(h);
    if (!w || w->fullScreen || w->minimised) return;
    Rect r = proposed;
    SendMessage(h, WM_SIZING, edge, reinterpret_cast<intptr_t>(&r));
    w = Find(h);
    if (!w) return;
    r.right = r.left + std::clamp(r.Width(), 0, GetSystemMetrics(SM_CXMAXTRACK));
    r.bottom = r.top + std::clamp(r.Height(), 0, GetSystemMetrics(SM_CYMAXTRACK));
    w->rect = r;
    Mirror(h, *w);
    TellSize(h);
}

void OnMoved(Handle h, int32_t cx, int32_t cy) {
    WindowRec* w = Find(h);
    if (!w || w->fullScreen) return;
    const Rect c = ClientScreenRect(*w);
    const int32_t dx = cx - c.left, dy = cy - c.top;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
}

void OnExposed(Handle h) { InvalidateRect(h); }

void OnDrop(Handle h, std::vector<std::string> paths) {
    WindowRec* w = Find(h);
    if (!w || !w->acceptFiles || paths.empty()) return;
    State& s = S();
    const uintptr_t drop = s.nextDrop++;
    s.drops[drop] = std::move(paths);
    Post(h, WM_DROPFILES, drop, 0);
}

void SetKnownCursor(int32_t x, int32_t y) { S().cursor = {x, y}; }

bool GetRects(Handle h, Rect& windowRect, Rect& clientScreenRect) {
    const WindowRec* w = Find(h);
    if (!w) return false;
    windowRect = w->rect;
    clientScreenRect = ClientScreenRect(*w);
    return true;
}

}  // namespace detail

// ---- Headless script -----------------------------------------------------------------------------

namespace headless {

void PushEvent(Event event) { S().script.push_back(std::move(event)); }

void SetScreenSize(int32_t width, int32_t height) {
    State& s = S();
    s.screenWidth = width;
    s.screenHeight = height;
    s.desktop = {width, height, 32};
}

void SetDisplayModes(std::vector<DisplayMode> modes) { S().modes = std::move(modes); }

void PlaceCursor(int32_t x, int32_t y) { S().cursor = {x, y}; }

const Frame& LastFrame() { return S().frame; }

void Reset() {
    State& s = S();
    while (!s.windows.empty()) DestroyWindow(s.windows.begin()->first);
    s = State{};
    std::lock_guard lk(g_queueLock);
    g_queue.clear();
    g_quitPosted = false;
    g_quitCode = 0;
}

}  // namespace headless

}  // namespace platform::window
