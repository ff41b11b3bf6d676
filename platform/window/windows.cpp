// Classes and windows: registering classes, creating and destroying windows, sending, posting
// and peeking messages, timers, titles, styles, placement, showing, full screen, focus,
// painting, the cursor and capture, key state, dropped files and presenting frames.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

// A class here is nothing more than its name in a set. A name already in the set makes insert
// report false, so registering twice fails and leaves the first registration as it was.
bool RegisterClass(const std::string& name) {
    if (name.empty()) return false;
    return S().classes.insert(name).second;
}

// The scan over the windows keeps a rule: the class of a living window stays registered. Destroy
// its windows first, or this returns false and changes nothing.
bool UnregisterClass(const std::string& name) {
    State& s = S();
    if (!s.classes.count(name)) return false;
    for (const auto& [h, w] : s.windows)
        if (w.className == name) return false;
    s.classes.erase(name);
    return true;
}

// The result holds the thickness of each edge, not a position. WS_CAPTION is compared as a whole
// mask, so a style with only part of its bits gets no title bar. With a sizing frame, a caption
// and a menu bar, top is kSizingFrame + kCaption + kMenuBar and the other three edges are
// kSizingFrame.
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

// Returns 0 for an unknown class, a failed native window, or a procedure that refuses or destroys
// the window while it is being made.
Handle CreateWindow(const CreateParams& p) {
    State& s = S();
    if (!s.classes.count(p.className)) return 0;
    WindowRec w;
    w.className = p.className;
    w.title = p.title;
    w.style = p.style;
    // An overlapped window always has a caption.
    if (!(w.style & WS_POPUP)) w.style |= WS_CAPTION;
    // Each of the four values falls back on its own. With x = 100 and a default width the
    // rectangle runs from 100 to 740; a negative size becomes 0.
    const int32_t x = p.x == CW_USEDEFAULT ? 0 : p.x;
    const int32_t y = p.y == CW_USEDEFAULT ? 0 : p.y;
    const int32_t width = p.width == CW_USEDEFAULT ? 640 : std::max(0, p.width);
    const int32_t height = p.height == CW_USEDEFAULT ? 480 : std::max(0, p.height);
    w.rect = {x, y, x + width, y + height};
    w.procedure = p.procedure;
    w.context = p.context;
    // A parent or menu that does not exist is dropped to 0 and does not fail the creation.
    w.parent = p.parent && Find(p.parent) ? p.parent : 0;
    w.menu = p.menu && IsMenu(p.menu) ? p.menu : 0;
    // The number is used up before the native window is tried, so a failed creation leaves a gap
    // and its handle is not given to the next window.
    const Handle h = s.nextHandle;
    s.nextHandle += 4;
    // A popup that belongs to a window is drawn inside that window's native one.
    if (Real() && !IsOverlay(w) &&
        !sdl::Create(h, ToUtf8(w.title), ClientScreenRect(w), (w.style & WS_THICKFRAME) != 0,
                     (w.style & WS_CAPTION) == WS_CAPTION))
        return 0;
    // The record has to be in the map before the first message, because SendMessage finds the
    // procedure through it. The local w is moved from here on, which is why the style is read from
    // p below.
    s.windows.emplace(h, std::move(w));
    // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After a refused WM_NCCREATE the second
    // message is not sent. A window without a procedure passes both, as DefWindowProc answers 1
    // and 0.
    if (!SendMessage(h, WM_NCCREATE, 0, 0) || SendMessage(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // The procedure may have destroyed its own window while handling WM_CREATE.
    if (!Find(h)) return 0;
    TellSize(h);
    if (p.style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

std::string CreateWindowFailure() { return Real() ? sdl::CreateFailure() : std::string(); }

std::string TakeDesktopLoss() { return Real() ? sdl::TakeDesktopLoss() : std::string(); }

// The hook is only stored, so it can be set on either backend and before a window exists.
void SetDesktopLostHook(DesktopLostHook hook) { sdl::SetLostHook(hook); }

bool DesktopGone() { return sdl::DesktopGone(); }

// The order matters: owned windows go first, then WM_DESTROY is sent while the record still
// exists, then whatever refers to the handle is cleared, and the record is erased last.
bool DestroyWindow(Handle h) {
    State& s = S();
    if (!Find(h)) return false;
    if (s.track.owner == h) EndTracking();
    // Windows that belong to this one go first.
    std::vector<Handle> owned;
    // The handles are collected first because each DestroyWindow erases from the map this loop
    // walks. The recursion takes windows owned by owned windows too.
    for (const auto& [other, rec] : s.windows)
        if (rec.parent == h) owned.push_back(other);
    for (Handle o : owned) DestroyWindow(o);
    // Looked up afresh, since a procedure of an owned window may already have destroyed this one.
    if (WindowRec* w = Find(h)) w->destroying = true;
    SendMessage(h, WM_DESTROY, 0, 0);
    // A WM_DESTROY handler may call DestroyWindow itself. If the record is gone by now, that inner
    // call did the rest, and this one still reports success.
    WindowRec* w = Find(h);
    if (!w) return true;
    // Copied out because the parent is needed after the record has been erased.
    const Handle parent = w->parent;
    if (w->systemMenu) DestroyMenu(w->systemMenu);
    const bool wasActive = s.active == h;
    if (wasActive) s.active = 0;
    if (s.capture == h) ReleaseCapture();
    std::erase_if(s.timers, [h](const TimerRec& t) { return t.window == h; });
    {
        // Other threads may be posting at this moment, so the queue is touched only under its
        // lock.
        std::lock_guard lk(g_queueLock);
        std::erase_if(g_queue, [h](const Message& m) { return m.window == h; });
    }
    if (Real()) sdl::Destroy(h);
    s.windows.erase(h);
    // The window it belonged to takes the focus back.
    if (wasActive && parent && Find(parent)) {
        // A hidden or minimised parent is not activated, which leaves no active window.
        const WindowRec* p = Find(parent);
        if (p->visible && !p->minimised) Activate(parent, true);
    }
    // An owned popup may have been drawn into the parent's picture, so the parent is drawn again
    // without it.
    if (parent) RedrawOverlay(parent);
    return true;
}

bool IsWindow(Handle h) { return Find(h) != nullptr; }

// Runs the procedure at once on the caller's stack, without the queue. The procedure may destroy
// the window, so a caller must look the handle up again before using its record. A missing window
// gives 0.
intptr_t SendMessage(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowRec* w = Find(h);
    if (!w) return 0;
    // A procedure replaces the default handling entirely; it has to call DefWindowProc itself for
    // what it does not handle.
    if (w->procedure) return w->procedure(w->context, h, message, wParam, lParam);
    return DefWindowProc(h, message, wParam, lParam);
}

bool PostMessage(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Any thread may post; the window's existence is checked on the main thread at dispatch.
    Post(h, message, wParam, lParam);
    // True does not promise delivery: PeekMessage drops the message if its window is gone by then.
    return true;
}

// Quitting is a flag and not a queue entry, so WM_QUIT comes out only after the queued messages. A
// second call before then just replaces the exit code.
void PostQuitMessage(int32_t exitCode) {
    std::lock_guard lk(g_queueLock);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

void EndOfPump() {
    if (Real()) return;
    State& s = S();
    if (!s.waitingForIdle) return;
    // A pump stopped early with messages of the waited-for step still queued has not seen it all.
    std::lock_guard lk(g_queueLock);
    if (g_queue.empty()) s.idleReached = true;
}

// Sources are tried in a fixed order: queued messages, quit, painting, then timers. False means
// that none of them had anything.
bool PeekMessage(Message& m, bool remove) {
    PollBackend();
    for (;;) {
        {
            // The lock ends with this block, so the key state and menu handling below run without
            // it.
            std::lock_guard lk(g_queueLock);
            // Messages for windows that are gone are dropped.
            while (!g_queue.empty() && g_queue.front().window && !Find(g_queue.front().window)) g_queue.pop_front();
            if (!g_queue.empty()) {
                m = g_queue.front();
                if (remove) g_queue.pop_front();
            } else if (g_quitPosted) {
                m = Message{0, WM_QUIT, static_cast<uintptr_t>(g_quitCode), 0, GetMilliseconds()};
                // Without removal the flag stays set, and the next call reports WM_QUIT again.
                if (remove) g_quitPosted = false;
                return true;
            } else {
                // WM_NULL marks the queue as empty for the test after the lock is released.
                m.message = WM_NULL;
            }
        }
        if (m.message == WM_NULL) break;
        // Key state and menu handling belong to taking a message. A mere look skips them, so a
        // message looked at and then taken is not counted twice.
        if (!remove) return true;
        // Comes before the menu filters so that it also sees the messages they swallow.
        UpdateKeyState(m);
        // The menu's own traffic never reaches a window.
        if (m.message == kMenuChooseMessage) {
            ChooseById(m.window, static_cast<uint32_t>(m.wParam));
            continue;
        }
        if (TakeForMenu(m)) continue;
        if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) {
            // Mouse messages carry client coordinates, while the overlay bar is tested in screen
            // coordinates. A click the bar takes is consumed and the loop goes on to the next
            // message.
            Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
            if (ClientToScreen(m.window, p) && ClickOnOverlayBar(p)) continue;
        }
        return true;
    }
    State& s = S();
    // WM_PAINT is made from the invalid flag, so many InvalidateRect calls merge into one message.
    // The flag is not cleared here: until ValidateRect or PaintBlack does so, the same window is
    // reported again and the timers below wait.
    for (auto& [h, w] : s.windows) {
        if (w.visible && !w.minimised && w.invalid) {
            m = Message{h, WM_PAINT, 0, 0, GetMilliseconds()};
            return true;
        }
    }
    const uint32_t now = GetMilliseconds();
    for (TimerRec& t : s.timers) {
        // Unsigned subtraction survives the clock's wrap: last = 0xFFFFFFF0 and now = 0x10 give 32
        // ms.
        if (now - t.last >= t.period) {
            m = Message{t.window, WM_TIMER, t.id, 0, now};
            // Counting restarts from now, so missed periods collapse. A timer of 10 ms reached
            // after 35 ms fires once, not three times.
            if (remove) t.last = now;
            return true;
        }
    }
    // Nothing left for this pump: a waiting script goes on at the next one.
    if (s.waitingForIdle) s.idleReached = true;
    return false;
}

// Only these four keys become characters here; typed text arrives through detail::OnText. The
// character is posted, so it comes out of a later PeekMessage.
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
    // WM_QUIT, for one, is made with window 0 and reaches no procedure.
    if (!m.window) return 0;
    return SendMessage(m.window, m.message, m.wParam, m.lParam);
}

intptr_t DefWindowProc(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_NCCREATE: return 1;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved, so they are masked off: 0xF063 still
        // counts as 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_RESTORE: OpenIcon(h); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 travels as WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow. The first two go
        // through SendMessage, so the window's procedure can stop the close at either step.
        if (static_cast<int>(wParam) == VK_F4 && (GetKeyState(VK_MENU) & 0x8000))
            SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (static_cast<int>(wParam) == VK_F10 && !(GetKeyState(VK_MENU) & 0x8000))
            TrackMenuBar(h);
        else if (static_cast<int>(wParam) == VK_SPACE && (GetKeyState(VK_MENU) & 0x8000))
            TrackSystemMenu(h);
        return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    // Without this a window that ignores WM_PAINT would be sent it for ever.
    case WM_PAINT: ValidateRect(h); return 0;
    default: (void)lParam; return 0;
    }
}

bool SetTimer(Handle h, uintptr_t id, uint32_t periodMs) {
    if (!Find(h)) return false;
    State& s = S();
    // Setting an existing id again replaces the timer and starts its period over.
    KillTimer(h, id);
    // A period of 0 would be due at every peek, and PeekMessage would never report that it has
    // nothing left.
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
    // Visibility and minimising are kept as flags in the record and merged into the style when it
    // is asked for.
    return w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimised ? WS_MINIMIZE : 0);
}

bool SetWindowStyle(Handle h, uint32_t style) {
    WindowRec* w = Find(h);
    if (!w) return false;
    // These two bits are stripped, so a style change cannot show, hide or minimise the window;
    // ShowWindow does that.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    Mirror(h, *w);
    return true;
}

bool SetWindowPos(Handle h, ZOrder z, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    WindowRec* w = Find(h);
    if (!w) return false;
    if (!(flags & SWP_NOMOVE)) {
        // A move shifts all four edges and keeps the size. The resize below measures from the
        // moved corner, so the two steps must stay in this order: (10, 10, 110, 60) moved to (30,
        // 40) at 200 x 50 becomes (30, 40, 230, 90).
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
    if (IsOverlay(*w)) RedrawOverlay(h);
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
    // A minimised window succeeds with an empty client area.
    if (w->minimised) return true;
    const Rect c = ClientScreenRect(*w);
    rect.right = c.Width();
    rect.bottom = c.Height();
    return true;
}

// Returns whether the window was visible before, not whether the call worked, so false also comes
// from showing a hidden window.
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
    // Every other command, SW_SHOW among them, shows the window but leaves a minimised one
    // minimised. Painting is asked for only when it was hidden before.
    default:
        if (!w->visible) {
            w->visible = true;
            w->invalid = true;
            if (Real()) sdl::Show(h, true);
        }
        if (!w->minimised) Activate(h, true);
        break;
    }
    if (Find(h) && IsOverlay(*Find(h))) RedrawOverlay(h);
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

// Stricter than IsWindowVisible: a minimised window, or one the desktop has unmapped, does not
// count.
bool IsWindowOnScreen(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->visible && !w->minimised && !w->unmapped;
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
    // Besides saving work, this protects beforeFullScreen: switching on twice would overwrite the
    // saved placement with the screen's rectangle.
    if (w->fullScreen == on) return true;
    if (on) {
        w->beforeFullScreen = w->rect;
        w->fullScreen = true;
        w->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else {
        w->fullScreen = false;
        // Restored before the backend is called, because it reads the client rectangle back to
        // place the window as it leaves full screen.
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
    // A minimised window is raised but not activated, and the call still returns true.
    if (!w->minimised) Activate(h, true);
    return true;
}

// Focus and activation are one state here. The previous active window is returned even when h is
// 0, missing, hidden or minimised and nothing changes.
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
    if (Real()) {
        if (!sdl::PaintBlack(h)) return false;
        // Under a script the real backend goes on to fill the stored frame as well.
        if (!S().scripted) return true;
    }
    const Rect c = ClientScreenRect(*w);
    headless::Frame& f = S().frame;
    f.width = c.Width();
    f.height = c.Height();
    f.pixels.assign(static_cast<size_t>(f.width) * f.height * 4, 0);
    // Four bytes a pixel, with alpha last: for 2 x 1 pixels, bytes 3 and 7 become 255, giving
    // opaque black.
    for (size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = 255;
    ++f.count;
    return true;
}

int32_t GetSystemMetrics(int index) {
    int32_t sw = S().screenWidth, sh = S().screenHeight;
    // When the desktop cannot answer, ScreenSize leaves both values alone and the stored size
    // stands.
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

Rect GetWorkArea() {
    Rect area{0, 0, S().screenWidth, S().screenHeight};
    // Falls back in steps: the desktop's work area, then the whole screen, then the stored screen
    // size.
    if (Real() && !sdl::WorkArea(area)) {
        int32_t sw = 0, sh = 0;
        if (sdl::ScreenSize(sw, sh)) area = {0, 0, sw, sh};
    }
    return area;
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

// The inverse of ClientToScreen. With the client area at (108, 131), the screen point (150, 200)
// becomes (42, 69); a point left of or above the area comes out negative.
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
    // A missing window leaves the present capture untouched.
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

int32_t headless::CursorShowCount() { return S().cursorCount; }

// The cursor shows while the count is 0 or more, so each hide needs its own show. From 0, two
// hides give -2; one show gives -1, still hidden, and the next gives 0. The backend is called only
// when the sign changes.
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
    // Bit 0x80 of the stored byte means down and moves to 0x8000, making the result negative; bit
    // 0x01 is the toggle. A stored 0x81 gives 0x8001.
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

bool DragAcceptFiles(Handle h, bool accept) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->acceptFiles = accept;
    if (Real()) {
        bool any = false;
        // SDL switches drop events for the whole program, so they stay on as long as one window
        // still accepts files.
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

// Frees the list of paths. Afterwards the same drop counts 0 files, and an unknown drop is
// ignored.
void DragFinish(uintptr_t drop) { S().drops.erase(drop); }

bool PresentFrame(Handle h, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    // The stride is in bytes and must hold at least a full row of four-byte pixels.
    if (!Find(h) || !pixels || width < 1 || height < 1 || stride < width * 4) return false;
    // A real window keeps a copy only for a script's screenshots.
    if (Real()) {
        if (!sdl::Present(h, pixels, width, height, stride)) return false;
        if (!S().scripted) return true;
    }
    headless::Frame& f = S().frame;
    const size_t row = static_cast<size_t>(width) * 4;
    f.pixels.resize(row * static_cast<size_t>(height));
    // Copied row by row to leave out padding: at width 100 and stride 512, 400 bytes of each row
    // are kept.
    for (int32_t y = 0; y < height; ++y) std::memcpy(&f.pixels[row * y], pixels + static_cast<size_t>(stride) * y, row);
    f.width = width;
    f.height = height;
    ++f.count;
    return true;
}

// Only the context pointer is stored, so what it points to must outlive its use by the map
// function.
void SetViewToClient(Handle h, ViewToClientFn map, void* context) {
    if (WindowRec* w = Find(h)) {
        w->viewToClient = map;
        w->viewToClientContext = context;
    }
}

void SetScreensaverAllowed(bool allowed) {
    State& s = S();
    if (s.screensaverAllowed == allowed) return;
    s.screensaverAllowed = allowed;
    if (Real()) sdl::AllowScreensaver(allowed);
}

bool IsScreensaverAllowed() { return S().screensaverAllowed; }

void InstallPumpHook() { SetPumpOneMessage(&PumpOne); }

}  // namespace platform::window
