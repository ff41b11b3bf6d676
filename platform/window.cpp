// The window service's core: window state, the queue, timers, key state and the headless
// backend's script. The real backend (window_sdl.cpp) mirrors the state on SDL2 windows.
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/joystick.h"
#include "platform/thread.h"
#include "platform/window_internal.h"

namespace platform::window {
using namespace win;

namespace {

// The frame's parts, as the desktop this runner comes from draws them at 96 dpi.
constexpr int32_t kSizingFrame = 4;
// Side width that FrameForStyle gives a captioned window without a sizing border. Together with
// the caption and menu-bar heights below it decides where the client area starts, so a change here
// moves mouse coordinates and reported client sizes as well.
constexpr int32_t kFixedFrame = 3;
constexpr int32_t kCaption = 23;
// Used twice over: as the strip FrameForStyle reserves above the client area, and as the height of
// a popup row through kMenuItemHeight. BarBox subtracts it again to find where an overlay's bar
// begins, so the places must keep the same value.
constexpr int32_t kMenuBar = 19;
// How far past the screen a window may be dragged larger.
constexpr int32_t kMaxTrackExtra = 12;
// Posted by the script's MenuCommand event; handled by the queue itself, in order.
constexpr uint32_t kMenuChooseMessage = 0xBFFF;

// State of one window, owned by State::windows. `rect` is the outer rectangle in screen
// coordinates; the client area is not stored but worked out from it by ClientScreenRect, so a
// change of style, menu or full-screen state alters the client area without touching `rect`.
struct WindowRec {
    std::string className;
    std::string title;
    uint32_t style = 0;
    MenuHandle menu = 0;
    Rect rect;
    // The rectangle SetFullScreen saves on the way in and puts back on the way out. It has a
    // meaning only while `fullScreen` is set.
    Rect beforeFullScreen;
    // Client size last reported with WM_SIZE. The start value -1 equals no real size, so the first
    // TellSize on a window that is not minimised sends a message even for an empty client area.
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
    // The window this one belongs to, or 0. Together with WS_POPUP it makes the window an overlay,
    // drawn inside the parent's native window, and DestroyWindow takes it down before its parent.
    Handle parent = 0;
    // Made on the first GetSystemMenu and owned by the window: DestroyWindow destroys it. The
    // `menu` above is not destroyed along with the window.
    MenuHandle systemMenu = 0;
    // The input method.
    bool imeOpen = false;
    bool composing = false;
    std::string composition;  // cp932
    CompositionFont compositionFont;
    Point compositionPoint;
    // This and the next two count calls of SetCompositionFont, SetCompositionPoint and
    // CancelComposition. They are handed out by GetImeState and steer nothing here.
    int32_t fontSets = 0;
    int32_t pointSets = 0;
    int32_t cancels = 0;
};

// One timer, identified by window and id together; SetTimer removes an equal pair first, so there
// are no duplicates. `last` is the time of the latest WM_TIMER taken, or of SetTimer before the
// first one.
struct TimerRec {
    Handle window = 0;
    uintptr_t id = 0;
    uint32_t period = 0;
    uint32_t last = 0;
};

// The service's state apart from the posted messages. No lock guards it, unlike g_queue, so
// functions that touch it belong on the main thread.
struct State {
    std::map<Handle, WindowRec> windows;
    // Grows by 4 per window and is not wound back until Reset, so handle order is creation order.
    // MouseTarget and ClickOnOverlayBar rely on that when they walk the map from its end to meet
    // newer windows first.
    Handle nextHandle = 0x10000;
    std::set<std::string> classes;
    std::vector<TimerRec> timers;
    // Key state as the program sees it: it changes when PeekMessage removes a key or button
    // message. `physicalDown` changes as soon as the input arrives, so the two differ while
    // messages wait in the queue.
    uint8_t keys[256] = {};
    bool physicalDown[256] = {};
    Point cursor;
    // The cursor counts as shown while this is zero or more; see ShowCursor.
    int32_t cursorCount = 0;
    Handle capture = 0;
    Handle active = 0;
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    std::vector<DisplayMode> modes;
    bool modeChanged = false;
    DisplayMode desktop{1920, 1080, 32};
    // File lists of drops, by the number sent with WM_DROPFILES. A list stays until DragFinish
    // erases it.
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    std::map<MenuHandle, std::vector<MenuItem>> menus;
    MenuHandle nextMenu = 0x20000;
    std::deque<headless::Event> script;
    // A WaitIdle at the script's front holds the rest until a pump has found the queue empty.
    bool waitingForIdle = false;
    // The queue ran empty and a look found nothing: the pump that saw the step is over.
    bool idleReached = false;
    // The last picture painted on the headless backend, with its `count` raised by PresentFrame
    // and PaintBlack.
    headless::Frame frame;
    bool screensaverAllowed = true;
    // The open menu. An owner of 0 means that none is open; with an owner but no popup, only the
    // bar is being worked.
    MenuTrackState track;
    // A menu bar opened by the cursor resting on the top row (closed again when the cursor
    // leaves it while no popup is open); the time the cursor reached the row.
    bool trackByHover = false;
    uint32_t topRowSince = 0;
    bool atTopRow = false;
    // The mouse button went down on a popup item: the release on it chooses it.
    bool menuPress = false;
};

// Built on first use. Reset assigns a fresh State to the same object, so references taken from
// here stay valid across it, while pointers to windows and menus inside do not.
State& S() {
    static State s;
    return s;
}

// Posted messages may come from any thread.
std::mutex g_queueLock;
// Read and written under g_queueLock. The mutex is not recursive, so the lock must be released
// before anything that may call Post, which includes running a window procedure.
std::deque<Message> g_queue;
// Quit is a flag and not a queued message: PeekMessage turns it into WM_QUIT once the queue is
// empty, so messages posted before or after the quit are still handled first.
bool g_quitPosted = false;
int32_t g_quitCode = 0;

bool Real() { return CurrentBackend() == Backend::Real; }

// Null for an unknown handle, 0 included. The pointer survives other windows being created or
// destroyed, because map nodes do not move, but dies with its own window. A procedure run by
// SendMessage may destroy that window, so look the handle up again after sending.
WindowRec* Find(Handle h) {
    auto it = S().windows.find(h);
    return it == S().windows.end() ? nullptr : &it->second;
}

// A full-screen window keeps its style bits but has no frame, so its client area is the whole of
// `rect`.
Rect FrameOf(const WindowRec& w) {
    if (w.fullScreen) return {};
    return FrameForStyle(w.style, w.menu != 0);
}

// Client area in screen coordinates, not below zero size. A 5 by 5 window at the origin with a
// 4-pixel sizing frame and no caption gives left 4 and right 1; right is then raised to 4, which
// makes the width 0 and not -3.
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

// Brings the native window's border and client rectangle in line with the record. In full screen
// the rectangle is left alone, as sdl::SetFullScreen governs it then. Call it after the record has
// its new values.
void Mirror(Handle h, const WindowRec& w) {
    if (!Real()) return;
    sdl::SetFrame(h, (w.style & WS_THICKFRAME) != 0, (w.style & WS_CAPTION) == WS_CAPTION);
    if (!w.fullScreen) sdl::SetClientRect(h, ClientScreenRect(w));
}

// WM_SIZE whenever the client size differs from the one last told.
void TellSize(Handle h) {
    WindowRec* w = Find(h);
    // A minimised window is skipped here, since Minimise sends its own WM_SIZE with
    // SIZE_MINIMIZED.
    if (!w || w->minimised) return;
    const Rect c = ClientScreenRect(*w);
    if (c.Width() == w->sentClientWidth && c.Height() == w->sentClientHeight) return;
    // The new size is stored before the message goes out. A procedure that answers WM_SIZE with a
    // call leading back here then finds the size already told, and the recursion ends.
    w->sentClientWidth = c.Width();
    w->sentClientHeight = c.Height();
    w->invalid = true;
    SendMessage(h, WM_SIZE, w->fullScreen ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
}

void EndTracking();

// Deactivation names the window activated instead (lParam; 0: another program's), activation the
// one that lost it.
void Activate(Handle h, bool on, Handle other = 0) {
    State& s = S();
    WindowRec* w = Find(h);
    if (!w) return;
    if (on) {
        // Activating the active window again sends nothing, so callers need not check first.
        if (s.active == h) return;
        const Handle previous = s.active;
        // The old window is told first and learns the new one's handle as `other`. This inner call
        // sets `active` to 0, so the old window's handlers see no active window until the next
        // line.
        if (previous) Activate(previous, false, h);
        s.active = h;
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, static_cast<intptr_t>(previous));
        SendMessage(h, WM_SETFOCUS, 0, 0);
    } else {
        if (s.active != h) return;
        // Cleared before any message is sent, so a handler that asks for the active window does
        // not get the one losing the focus, and a nested deactivation returns at the check above.
        s.active = 0;
        // A menu cannot outlive its owner's activation. Closing it here also stops TakeForMenu
        // from swallowing the next window's keys.
        if (s.track.owner == h) EndTracking();
        SendMessage(h, WM_ACTIVATE, WA_INACTIVE | (w->minimised ? 1u << 16 : 0u), static_cast<intptr_t>(other));
        SendMessage(h, WM_KILLFOCUS, 0, 0);
    }
}

// Minimises or restores and sends the messages belonging to it. A call that changes nothing
// returns early, which keeps a backend notice that repeats the present state from sending them
// twice.
void Minimise(Handle h, bool on) {
    WindowRec* w = Find(h);
    if (!w || w->minimised == on) return;
    w->minimised = on;
    if (Real()) sdl::Minimise(h, on);
    if (on) {
        // Zero is the size the window now believes it has. On restoring, TellSize compares the
        // client size with it, so WM_SIZE goes out although the window's real size did not change.
        w->sentClientWidth = w->sentClientHeight = 0;
        SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
        Activate(h, false);
    } else {
        w->invalid = true;
        // The size comes before the activation, so the handlers of WM_ACTIVATE and WM_SETFOCUS
        // already work with the restored client size.
        TellSize(h);
        Activate(h, true);
    }
}

// Stamps the message with the current time and queues it without looking at the handle. `front`
// puts it ahead of what is waiting, which TranslateMessage needs to keep a character next to its
// key.
void Post(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam, bool front = false) {
    Message m{h, message, wParam, lParam, GetMilliseconds()};
    std::lock_guard lk(g_queueLock);
    if (front)
        g_queue.push_front(m);
    else
        g_queue.push_back(m);
}

// Builds the MK_ flags from `physicalDown`, the state at the moment the input arrives, since the
// mouse message is put together then and may be read much later.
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
    // A capture left on a handle that no longer exists is ignored and the search goes on as usual.
    if (s.capture && Find(s.capture)) return s.capture;
    // Walks from the newest handle down. An overlay is made after its parent and so wins where
    // both client areas hold the point: with parent 0x10000 and overlay 0x10004, the overlay gets
    // it. Frames are not tested, so a point on an overlay's caption falls to a window beneath.
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
        const WindowRec& w = it->second;
        if (!w.visible || w.minimised) continue;
        const Rect c = ClientScreenRect(w);
        if (screen.x >= c.left && screen.x < c.right && screen.y >= c.top && screen.y < c.bottom) return it->first;
    }
    return 0;
}

// Screen point packed as client coordinates of `h`. With a capture the point may lie left of or
// above the client area, which gives negative coordinates.
intptr_t ClientLParam(Handle h, const Point& screen) {
    Point p = screen;
    ScreenToClient(h, p);
    return MakeLParam(p.x, p.y);
}

// Applies a message to `keys` as it is removed from the queue, so that GetKeyState answers for the
// message being handled and not for input still waiting.
void UpdateKeyState(const Message& m) {
    State& s = S();
    auto set = [&](int vk, bool down) {
        if (vk <= 0 || vk > 255) return;
        if (down) {
            // The toggle bit flips only on the step from up to down, so auto-repeat leaves it
            // alone. From 0: press gives 0x81, a repeat keeps 0x81, release gives 0x01, and the
            // next press gives 0x80.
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
        // The message carries the shared code for Shift, Control and Alt. The side comes from
        // lParam, packed by OnKey: the scan code in bits 16 to 23 tells the Shift keys apart, the
        // extended bit 24 the other two. Shared and sided entries are both set.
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

// The oldest window still alive, as handles grow with creation; 0 without windows. Script steps
// that name no window are aimed at it.
Handle FirstWindow() {
    const State& s = S();
    return s.windows.empty() ? 0 : s.windows.begin()->first;
}

// Plays one script step through the input functions in `detail`, so the rules on focus, capture
// and key state apply to it. Mouse positions in a step are client coordinates of the oldest
// window.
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
        // The sided code becomes VK_SHIFT plus a scan code, 0x36 for right and 0x2A for left, from
        // which UpdateKeyState finds the side again.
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
        // The choice is queued rather than made at once, so it takes its turn after messages from
        // earlier steps. The active window is preferred, with the oldest one as fallback.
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
        // Spreads the bit mask over one byte per button, 0x80 meaning pressed: a mask of 5 (bits 0
        // and 2) presses buttons 0 and 2.
        for (int b = 0; b < 32; ++b) state.buttons[b] = (e.buttons >> b) & 1 ? 0x80 : 0;
        joystick::headless::SetState(e.key, state);
        break;
    }
    // PollBackend takes a WaitIdle off the script itself, so there is nothing to play here.
    case K::WaitIdle: break;
    }
}

// Collects new input at the start of each PeekMessage. On the headless backend it plays script
// steps until the script is empty or a WaitIdle stands at its front.
void PollBackend() {
    if (Real()) {
        sdl::Poll();
        return;
    }
    State& s = S();
    while (!s.script.empty()) {
        if (s.script.front().kind == headless::Event::Kind::WaitIdle) {
            // Trace for key-down, wait, key-up: the first look posts the key-down and stops here.
            // Later looks handle it until one finds nothing and sets `idleReached`. The look after
            // that removes the wait and posts the key-up, so a whole pump separates the two steps.
            if (!s.idleReached) {
                s.waitingForIdle = true;
                return;
            }
            s.script.pop_front();
            s.waitingForIdle = s.idleReached = false;
            continue;
        }
        // Taken off the script before it is played. A step such as Close runs window procedures
        // directly, and one that pumps messages comes back here; left at the front, the step would
        // be played a second time.
        headless::Event e = std::move(s.script.front());
        s.script.pop_front();
        RunScriptedEvent(e);
    }
}

// Handles a single message; false when there was none or when it was WM_QUIT. InstallPumpHook
// hands it to SetPumpOneMessage.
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

// The list lives inside the menus map: the pointer ends with its menu, and pointers to single
// items may also end when an item is inserted.
std::vector<MenuItem>* FindMenu(MenuHandle m) {
    auto it = S().menus.find(m);
    return it == S().menus.end() ? nullptr : &it->second;
}

// By position it looks in this menu alone. By id it goes depth first through the submenus and the
// first match wins; separators and items that open a submenu are not matched by id, so they can be
// reached by position only.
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

// ---- Windows drawn inside others, and menus the player works -----------------------------------

bool IsOverlay(const WindowRec& w) { return (w.style & WS_POPUP) && w.parent; }

// The window whose native window shows h.
Handle NativeOf(Handle h) {
    // Climbs from overlay to parent until it meets a window that is no overlay; such a window is
    // its own answer. The climb is limited to eight steps, and a parent that is gone or a longer
    // chain gives 0.
    const WindowRec* w = Find(h);
    for (int depth = 0; w && IsOverlay(*w) && depth < 8; ++depth) {
        h = w->parent;
        w = Find(h);
    }
    return w && !IsOverlay(*w) ? h : 0;
}

// What is drawn over the picture changed: the real backend shows it again.
void RedrawOverlay(Handle h) {
    if (!Real()) return;
    if (const Handle native = NativeOf(h)) sdl::RedrawOverlay(native);
}

// Null until SetTextMeasure is called; TextWidth then falls back to a fixed width.
detail::MeasureFn g_measure = nullptr;

// The menu text as drawn: the part before the tab (or after it: the key), '&' marks dropped.
std::string MenuLabel(const std::string& text, bool keyPart) {
    // For "&Open\tCtrl+O" the label is "Open" and the key part "Ctrl+O". A doubled mark leaves one
    // '&', because the mark is skipped and the character after it is copied whatever it is; a
    // single '&' at the very end stays.
    const size_t tab = text.find('\t');
    const std::string part =
        keyPart ? (tab == std::string::npos ? std::string() : text.substr(tab + 1)) : text.substr(0, tab);
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '&' && i + 1 < part.size()) ++i;
        out += part[i];
    }
    return out;
}

// The key the item's '&' marks, upper-cased; 0 without one.
int Mnemonic(const std::string& text) {
    // The result is compared with key codes, and for letters and digits those equal the upper-case
    // ASCII character. "A&&B&c" gives 'C': the doubled mark is stepped over as a literal '&'. A
    // mark before a byte of 0x80 or more gives 0.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        const unsigned char c = static_cast<unsigned char>(text[i + 1]);
        if (c == '&') {
            ++i;
            continue;
        }
        return c < 0x80 ? std::toupper(c) : 0;
    }
    return 0;
}

// Without a measuring function a byte counts 7 pixels, so headless menu geometry depends on no
// font and a script can aim at items by arithmetic. A two-byte cp932 character counts 14.
int32_t TextWidth(const std::string& cp932) {
    if (Real() && g_measure) return g_measure(cp932);
    return static_cast<int32_t>(cp932.size()) * 7;
}

// Sizes in pixels behind BarBox and PopupBox. Drawing and hit testing both use the boxes built
// from them, which keeps a click on the item that is shown.
constexpr int32_t kMenuItemHeight = kMenuBar;
constexpr int32_t kMenuSeparatorHeight = 9;
constexpr int32_t kBarItemPad = 7;
constexpr int32_t kPopupLeft = 22;
constexpr int32_t kPopupRight = 16;
constexpr int32_t kKeyGap = 28;
// How long the cursor must rest on the top row before CheckMenuHover opens the bar.
constexpr uint32_t kMenuHoverMs = 300;

// What the highlight may land on, against what can be carried out, below. A greyed item or one
// with a submenu can be highlighted, but choosing it does nothing.
bool Selectable(const MenuItem& item) { return item.type != MFT_SEPARATOR; }
bool Choosable(const MenuItem& item) {
    return item.type != MFT_SEPARATOR && !(item.state & MFS_GRAYED) && !item.subMenu;
}

// The bar of a window in screen coordinates: over the top of its client area (the frame of a
// native window is the desktop's, where no menu bar is drawn), or in the menu-bar strip of the
// frame of a window drawn inside another.
detail::MenuBox BarBox(Handle owner, MenuHandle bar) {
    detail::MenuBox box;
    const WindowRec* w = Find(owner);
    const std::vector<MenuItem>* items = FindMenu(bar);
    if (!w || !items) return box;
    int32_t x = 0, y = 0, width = 0;
    if (IsOverlay(*w)) {
        // The frame is asked for with a menu bar, so its top includes the strip; taking kMenuBar
        // off again gives the strip's upper edge. For a captioned window with a fixed border that
        // is 45 - 19 = 26 pixels below the window's top.
        const Rect f = FrameForStyle(w->style, true);
        x = w->rect.left + f.left;
        y = w->rect.top + f.top - kMenuBar;
        width = w->rect.Width() - f.left - f.right;
    } else {
        const Rect c = ClientScreenRect(*w);
        x = c.left;
        y = c.top;
        width = c.Width();
    }
    // A window narrower than its frame would give a negative width, hence the lower limit. The
    // items below are laid out by their text alone and may run past this rectangle.
    box.rect = {x, y, x + std::max(0, width), y + kMenuBar};
    for (const MenuItem& item : *items) {
        detail::MenuItemBox b;
        b.label = MenuLabel(item.text, false);
        // In headless use "File" is 4 * 7 + 2 * 7 = 42 pixels wide. Boxes are added for every item
        // in menu order, so an index into them is also the item's position.
        const int32_t iw = TextWidth(b.label) + 2 * kBarItemPad;
        b.rect = {x, y, x + iw, y + kMenuBar};
        b.separator = item.type == MFT_SEPARATOR;
        b.greyed = (item.state & MFS_GRAYED) != 0;
        box.items.push_back(std::move(b));
        x += iw;
    }
    return box;
}

detail::MenuBox PopupBox(MenuHandle popup, int32_t x, int32_t y) {
    detail::MenuBox box;
    const std::vector<MenuItem>* items = FindMenu(popup);
    if (!items) return box;
    int32_t labels = 0, keys = 0;
    for (const MenuItem& item : *items) {
        labels = std::max(labels, TextWidth(MenuLabel(item.text, false)));
        keys = std::max(keys, TextWidth(MenuLabel(item.text, true)));
    }
    // The key column takes room only when some item has a key. Headless, a popup with just "Open"
    // and "Ctrl+O" is 22 + 28 + 28 + 42 + 16 = 136 wide and, with a 2-pixel edge above and below
    // its row of 19, 23 high.
    const int32_t width = kPopupLeft + labels + (keys ? kKeyGap + keys : 0) + kPopupRight;
    int32_t top = y + 2;
    for (const MenuItem& item : *items) {
        detail::MenuItemBox b;
        b.separator = item.type == MFT_SEPARATOR;
        const int32_t h = b.separator ? kMenuSeparatorHeight : kMenuItemHeight;
        b.rect = {x + 2, top, x + width - 2, top + h};
        b.label = MenuLabel(item.text, false);
        b.key = MenuLabel(item.text, true);
        b.greyed = (item.state & MFS_GRAYED) != 0;
        b.checked = (item.state & MFS_CHECKED) != 0;
        box.items.push_back(std::move(b));
        top += h;
    }
    box.rect = {x, y, x + width, top + 2};
    return box;
}

// Where a window's system menu opens: at its top-left corner.
Point SystemMenuOrigin(Handle owner) {
    // Overlays have a frame drawn by this program, so their corner is that of the window; for a
    // native window the corner of the client area is used, as with its menu bar.
    const WindowRec* w = Find(owner);
    if (!w) return {};
    if (IsOverlay(*w)) return {w->rect.left, w->rect.top};
    const Rect c = ClientScreenRect(*w);
    return {c.left, c.top};
}

// Works out the open popup's box afresh from the tracking state, so it follows a window that moves
// or a menu that changes. The box is empty when no popup is open or the bar item no longer exists.
detail::MenuBox CurrentPopupBox() {
    const MenuTrackState& t = S().track;
    if (!t.popup) return {};
    if (t.system) {
        const Point o = SystemMenuOrigin(t.owner);
        return PopupBox(t.popup, o.x, o.y);
    }
    const detail::MenuBox bar = BarBox(t.owner, t.bar);
    if (t.barItem < 0 || t.barItem >= static_cast<int32_t>(bar.items.size())) return {};
    const Rect& r = bar.items[t.barItem].rect;
    return PopupBox(t.popup, r.left, r.bottom);
}

// Index of the item under a screen point, or -1. Right and lower edges are excluded, so
// neighbouring items do not both claim their shared border.
int32_t HitItem(const detail::MenuBox& box, const Point& p) {
    for (size_t i = 0; i < box.items.size(); ++i) {
        const Rect& r = box.items[i].rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Inside(const Rect& r, const Point& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Sends WM_MENUSELECT with the flags in the high half of wParam and the item in the low half.
// Callers pass a position for a bar item and the command id for a popup item.
void NotifySelect(uint32_t itemOrId, uint32_t flags, MenuHandle menu) {
    const MenuTrackState& t = S().track;
    if (t.owner)
        SendMessage(t.owner, WM_MENUSELECT, (static_cast<uintptr_t>(flags & 0xFFFF) << 16) | (itemOrId & 0xFFFF),
                    static_cast<intptr_t>(menu));
}

void EndTracking() {
    State& s = S();
    const Handle owner = s.track.owner;
    if (!owner) return;
    // Cleared before the owner hears of it: its handler then sees no open menu, and a nested
    // EndTracking returns at the check above. The owner was copied first because this line wipes
    // it.
    s.track = MenuTrackState{};
    s.trackByHover = false;
    s.menuPress = false;
    // Flags of 0xFFFF with no menu are the notice that the menu has closed.
    SendMessage(owner, WM_MENUSELECT, uintptr_t{0xFFFF} << 16, 0);
    RedrawOverlay(owner);
}

// Opens the bar, or the system menu as a popup straight away, and makes `owner` the window whose
// menu takes the input. False for a hidden or minimised window and for an empty menu, before
// anything that was open is closed.
bool StartTracking(Handle owner, MenuHandle bar, bool system, bool byHover) {
    State& s = S();
    const WindowRec* w = Find(owner);
    const std::vector<MenuItem>* items = FindMenu(bar);
    if (!w || !w->visible || w->minimised || !items || items->empty()) return false;
    // There is one tracking state for all windows, so whatever is open closes, with its notice to
    // the old owner, before the fields are filled anew.
    EndTracking();
    s.track.owner = owner;
    s.track.bar = bar;
    s.track.system = system;
    s.trackByHover = byHover;
    SendMessage(owner, WM_INITMENU, bar, 0);
    // WM_INITMENU runs the window's own code, which may destroy the window, close this menu or
    // open another. The rest goes on only if the tracking is still this one.
    if (!Find(owner) || s.track.owner != owner) return false;
    if (system) {
        s.track.popup = bar;
        for (size_t i = 0; i < items->size(); ++i)
            if (Selectable((*items)[i])) {
                s.track.popupItem = static_cast<int32_t>(i);
                break;
            }
        const int32_t id = s.track.popupItem >= 0 ? static_cast<int32_t>((*items)[s.track.popupItem].id) : 0;
        NotifySelect(static_cast<uint32_t>(id), MF_SYSMENU | MF_HILITE, bar);
    } else {
        // A bar opened by hovering starts without a highlighted item; one opened by key or click
        // starts on the first.
        s.track.barItem = byHover ? -1 : 0;
        NotifySelect(0, byHover ? MF_POPUP : MF_POPUP | MF_HILITE, bar);
    }
    RedrawOverlay(owner);
    return true;
}

// Makes `barItem` current and opens its submenu. An item without one leaves `popup` at 0, so it is
// merely highlighted. Key handling passes `selectFirst` so that Return has an item to act on;
// mouse handling does not.
void OpenPopup(int32_t barItem, bool selectFirst) {
    State& s = S();
    MenuTrackState& t = s.track;
    const std::vector<MenuItem>* items = FindMenu(t.bar);
    if (!items || barItem < 0 || barItem >= static_cast<int32_t>(items->size())) return;
    t.barItem = barItem;
    t.popup = (*items)[barItem].subMenu;
    t.popupItem = -1;
    if (t.popup && selectFirst) {
        const std::vector<MenuItem>* popupItems = FindMenu(t.popup);
        for (size_t i = 0; popupItems && i < popupItems->size(); ++i)
            if (Selectable((*popupItems)[i])) {
                t.popupItem = static_cast<int32_t>(i);
                break;
            }
    }
    NotifySelect(static_cast<uint32_t>(barItem), MF_POPUP | MF_HILITE, t.bar);
    RedrawOverlay(t.owner);
}

void HighlightPopupItem(int32_t index) {
    MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    // Moving the mouse within the same item ends here, so the owner gets one notice per item
    // entered and not one per mouse message.
    if (!items || index == t.popupItem) return;
    t.popupItem = index;
    if (index >= 0 && index < static_cast<int32_t>(items->size()))
        NotifySelect((*items)[index].id, MF_HILITE | ((*items)[index].state & MFS_GRAYED), t.popup);
    RedrawOverlay(t.owner);
}

// Moves the highlight up or down past separators and wraps at the ends. The number of tries is
// limited to the item count, so a popup holding nothing but separators leaves the highlight where
// it was.
void MovePopupItem(int step) {
    const MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    if (!items || items->empty()) return;
    const int32_t n = static_cast<int32_t>(items->size());
    int32_t i = t.popupItem;
    for (int32_t tries = 0; tries < n; ++tries) {
        // With nothing highlighted, down starts at the first item and up at the last. Otherwise n
        // is added before the modulo to keep the value from going negative: from item 0 of 3 going
        // up, (0 - 1 + 3) % 3 = 2.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable((*items)[i])) {
            HighlightPopupItem(i);
            return;
        }
    }
}

// The item is chosen: the menu closes, then the command goes to its window.
void Choose(const MenuItem& item) {
    // A copy, because EndTracking empties the original while the owner and the kind of menu are
    // needed afterwards.
    const MenuTrackState t = S().track;
    if (!Choosable(item)) return;
    EndTracking();
    // The command is posted, so it arrives through the queue after messages already waiting there.
    // The owner is looked up again since the closing notice ran its code.
    if (Find(t.owner)) Post(t.owner, t.system ? WM_SYSCOMMAND : WM_COMMAND, item.id & 0xFFFF, 0);
}

void ChoosePopupItem(int32_t index) {
    const MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    if (!items || index < 0 || index >= static_cast<int32_t>(items->size())) return;
    Choose((*items)[index]);
}

// Works the open menu by keyboard. Each path answers true: a key without a meaning for the menu is
// swallowed too, so the window does not act on it behind the menu.
bool HandleMenuKey(int vk) {
    MenuTrackState& t = S().track;
    const std::vector<MenuItem>* bar = FindMenu(t.bar);
    const int32_t barCount = bar ? static_cast<int32_t>(bar->size()) : 0;
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
        if (!t.system && barCount > 0) {
            // Wraps round the bar: left from item 0 of 3 gives (0 - 1 + 3) % 3 = 2. With no item
            // highlighted it counts from item 0, so right goes to item 1. If a popup is open the
            // neighbour's popup replaces it, otherwise just the highlight moves.
            const int32_t next = ((t.barItem < 0 ? 0 : t.barItem) + (vk == VK_RIGHT ? 1 : -1) + barCount) % barCount;
            if (t.popup)
                OpenPopup(next, true);
            else {
                t.barItem = next;
                NotifySelect(static_cast<uint32_t>(next), MF_POPUP | MF_HILITE, t.bar);
                RedrawOverlay(t.owner);
            }
        }
        return true;
    case VK_DOWN:
        if (t.popup)
            MovePopupItem(1);
        else if (!t.system)
            OpenPopup(t.barItem < 0 ? 0 : t.barItem, true);
        return true;
    case VK_UP:
        if (t.popup) MovePopupItem(-1);
        return true;
    case VK_RETURN:
        if (t.popup && t.popupItem >= 0)
            ChoosePopupItem(t.popupItem);
        else if (!t.system && !t.popup)
            OpenPopup(t.barItem < 0 ? 0 : t.barItem, true);
        return true;
    case VK_ESCAPE:
        // Escape goes back one level: from a popup to the bar, then out of the menu. A system menu
        // has no bar behind it, so it closes at once.
        if (t.popup && !t.system) {
            t.popup = 0;
            t.popupItem = -1;
            RedrawOverlay(t.owner);
        } else {
            EndTracking();
        }
        return true;
    case VK_F10:
    case VK_MENU: EndTracking(); return true;
    default: break;
    }
    // A letter or digit marked with '&' in the open popup chooses its item; on the bar it opens
    // that popup.
    const std::vector<MenuItem>* list = t.popup ? FindMenu(t.popup) : bar;
    // The first item with the mark settles it and the loop stops. If that item is greyed nothing
    // is chosen, and a later item with the same mark is not tried.
    for (size_t i = 0; list && i < list->size(); ++i) {
        if (Mnemonic((*list)[i].text) != vk) continue;
        if (t.popup)
            ChoosePopupItem(static_cast<int32_t>(i));
        else
            OpenPopup(static_cast<int32_t>(i), true);
        break;
    }
    return true;
}

// Works the open menu with any of the three mouse buttons; `p` is in screen coordinates. The boxes
// are built once at the start and describe the menu as it was before this message changes it.
void HandleMenuMouse(uint32_t message, const Point& p) {
    State& s = S();
    MenuTrackState& t = s.track;
    const detail::MenuBox popup = CurrentPopupBox();
    const detail::MenuBox bar = t.system ? detail::MenuBox{} : BarBox(t.owner, t.bar);
    const int32_t onBar = t.system ? -1 : HitItem(bar, p);
    const int32_t onPopup = t.popup ? HitItem(popup, p) : -1;
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    if (message == WM_MOUSEMOVE) {
        // Gliding along the bar switches popups while one is open and otherwise moves just the
        // highlight. Outside the bar and the popup the highlight stays where it was.
        if (onBar >= 0 && onBar != t.barItem) {
            if (t.popup) {
                OpenPopup(onBar, false);
            } else {
                t.barItem = onBar;
                NotifySelect(static_cast<uint32_t>(onBar), MF_POPUP | MF_HILITE, t.bar);
                RedrawOverlay(t.owner);
            }
        } else if (onPopup >= 0 && popup.items[onPopup].separator == false) {
            HighlightPopupItem(onPopup);
        } else if (s.trackByHover && !t.popup && p.y > bar.rect.bottom + 1) {
            // The bar the cursor opened closes when the cursor leaves it downwards.
            EndTracking();
        }
        return;
    }
    if (down) {
        if (onBar >= 0) {
            // A second press on the bar item whose popup is open closes the popup but leaves the
            // bar active, much as Escape does.
            if (t.popup && t.barItem == onBar) {
                t.popup = 0;
                t.popupItem = -1;
                RedrawOverlay(t.owner);
            } else {
                OpenPopup(onBar, false);
            }
        } else if (onPopup >= 0) {
            // Remembers that the press began on the popup. A press on the bar does not set this,
            // so letting go of the button that opened a popup does not choose anything by itself.
            s.menuPress = true;
            if (!popup.items[onPopup].separator) HighlightPopupItem(onPopup);
        } else if (!Inside(popup.rect, p) && !Inside(bar.rect, p)) {
            EndTracking();
        }
        return;
    }
    if (up && onPopup >= 0 && s.menuPress) {
        s.menuPress = false;
        ChoosePopupItem(onPopup);
    }
}

// While a menu is open it takes the player's keys and mouse buttons. True when the message was
// the menu's.
bool TakeForMenu(const Message& m) {
    State& s = S();
    if (!s.track.owner) return false;
    // The owner went away without closing its menu. The state is dropped without a notice, as
    // nobody is left to receive it, and the message goes its normal way.
    if (!Find(s.track.owner)) {
        s.track = MenuTrackState{};
        return false;
    }
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: HandleMenuKey(static_cast<int>(m.wParam & 0xFF)); return true;
    // Releases, characters and the wheel are swallowed without effect, so the window does not
    // receive the second half of a key press whose first half the menu took.
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_MOUSEWHEEL: return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        // Mouse messages hold client coordinates of the window they were posted to, which may not
        // be the menu's owner. Screen coordinates are what the menu boxes use.
        Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
        ClientToScreen(m.window, p);
        HandleMenuMouse(m.message, p);
        return true;
    }
    // Other posted messages, such as WM_COMMAND, still reach their windows while a menu is open.
    default: return false;
    }
}

// A click on the menu bar of a window drawn inside another opens that menu; true when it was one.
bool ClickOnOverlayBar(const Point& p) {
    State& s = S();
    // An overlay's bar lies in its frame, outside its client area, so MouseTarget sent the click
    // to another window. This search finds it by screen position, newest window first. The click
    // counts as the bar's even if the menu then refuses to open.
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
        const WindowRec& w = it->second;
        if (!IsOverlay(w) || !w.visible || w.minimised || !w.menu) continue;
        const detail::MenuBox bar = BarBox(it->first, w.menu);
        const int32_t hit = HitItem(bar, p);
        if (hit < 0) continue;
        const Handle owner = it->first;
        if (StartTracking(owner, w.menu, false, false)) OpenPopup(hit, false);
        return true;
    }
    return false;
}

// The script's choice of an item by its command id, as the player would make it with the mouse.
void ChooseById(Handle owner, uint32_t id) {
    const WindowRec* w = Find(owner);
    if (!w) return;
    // The window's own menu is searched before the system menu, and the first that holds the id
    // decides: if the item there is greyed, the other menu is not tried. Opening the menu first
    // gives the window the same WM_INITMENU and WM_MENUSELECT it gets from a player.
    for (const bool system : {false, true}) {
        const MenuHandle menu = system ? w->systemMenu : w->menu;
        // A copy of the item, so that it outlives changes the window makes to its menu while the
        // notices go out.
        MenuItem item;
        if (!menu || !GetMenuItem(menu, id, false, item)) continue;
        if (!Choosable(item)) return;
        if (!StartTracking(owner, menu, system, false)) return;
        NotifySelect(id, MF_HILITE | (system ? MF_SYSMENU : 0), menu);
        Choose(item);
        return;
    }
}

}  // namespace

// ---- Classes and windows -------------------------------------------------------------------------

bool RegisterClass(const std::string& name) {
    // False for an empty name and for one already registered.
    if (name.empty()) return false;
    return S().classes.insert(name).second;
}

bool UnregisterClass(const std::string& name) {
    State& s = S();
    if (!s.classes.count(name)) return false;
    // A class stays registered while a window made from it is alive.
    for (const auto& [h, w] : s.windows)
        if (w.className == name) return false;
    s.classes.erase(name);
    return true;
}

// Frame widths from style bits alone, without a window. A fixed captioned window with a menu bar
// has sides of 3 and a top of 3 + 23 + 19 = 45, so an outer size of 640 by 480 leaves a client
// area of 634 by 432.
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

// Makes the record and, unless it is an overlay, the native window, then lets the procedure accept
// or refuse. It returns 0 for an unregistered class, a native window that could not be made, a
// refusal, or a window destroyed by its own handlers.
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
    // Sizes are those of the whole window, frame included. Defaults are 640 by 480 at the origin,
    // and a negative size becomes 0.
    const int32_t width = p.width == CW_USEDEFAULT ? 640 : std::max(0, p.width);
    const int32_t height = p.height == CW_USEDEFAULT ? 480 : std::max(0, p.height);
    w.rect = {x, y, x + width, y + height};
    w.procedure = p.procedure;
    w.context = p.context;
    // A parent or menu handle that does not exist is replaced by 0, so the record starts without
    // dangling references.
    w.parent = p.parent && Find(p.parent) ? p.parent : 0;
    w.menu = p.menu && IsMenu(p.menu) ? p.menu : 0;
    const Handle h = s.nextHandle;
    s.nextHandle += 4;
    // A popup that belongs to a window is drawn inside that window's native one.
    if (Real() && !IsOverlay(w) &&
        !sdl::Create(h, ToUtf8(w.title), ClientScreenRect(w), (w.style & WS_THICKFRAME) != 0,
                     (w.style & WS_CAPTION) == WS_CAPTION))
        return 0;
    // The record must be in the map before the first message, because SendMessage finds the
    // procedure through it. `w` is moved from here on.
    s.windows.emplace(h, std::move(w));
    // The window may refuse with 0 to WM_NCCREATE or -1 to WM_CREATE. DestroyWindow then undoes
    // everything, which also means that the procedure receives WM_DESTROY.
    if (!SendMessage(h, WM_NCCREATE, 0, 0) || SendMessage(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    if (!Find(h)) return 0;
    // The size is told before the window is shown, so the procedure knows its client area by the
    // time it is activated.
    TellSize(h);
    if (p.style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

// Removes a window with all that refers to it: open menu, owned windows, timers, queued messages,
// capture and native window. The order matters, since messages sent on the way run program code
// that can change the state.
bool DestroyWindow(Handle h) {
    State& s = S();
    if (!Find(h)) return false;
    if (s.track.owner == h) EndTracking();
    // Windows that belong to this one go first.
    std::vector<Handle> owned;
    // The handles are gathered first because each destruction erases from the map this loop walks.
    // An owned window that an earlier one took down with it is harmless, as DestroyWindow answers
    // false for it.
    for (const auto& [other, rec] : s.windows)
        if (rec.parent == h) owned.push_back(other);
    for (Handle o : owned) DestroyWindow(o);
    SendMessage(h, WM_DESTROY, 0, 0);
    // The WM_DESTROY handler may itself have destroyed this window, so the record is looked up
    // again and the rest skipped if it is gone.
    WindowRec* w = Find(h);
    if (!w) return true;
    const Handle parent = w->parent;
    if (w->systemMenu) DestroyMenu(w->systemMenu);
    const bool wasActive = s.active == h;
    if (wasActive) s.active = 0;
    if (s.capture == h) ReleaseCapture();
    std::erase_if(s.timers, [h](const TimerRec& t) { return t.window == h; });
    {
        // The lock lasts just for this block: activating the parent further down runs its
        // procedure, which may post and would wait for this lock forever.
        std::lock_guard lk(g_queueLock);
        std::erase_if(g_queue, [h](const Message& m) { return m.window == h; });
    }
    if (Real()) sdl::Destroy(h);
    s.windows.erase(h);
    // The window it belonged to takes the focus back.
    if (wasActive && parent && Find(parent)) {
        const WindowRec* p = Find(parent);
        if (p->visible && !p->minimised) Activate(parent, true);
    }
    if (parent) RedrawOverlay(parent);
    return true;
}

bool IsWindow(Handle h) { return Find(h) != nullptr; }

// Runs the procedure at once on the calling thread, past the queue. The window, and others with
// it, may be gone when this returns. An unknown handle gives 0.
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

// A second call before the first is read replaces the exit code; WM_QUIT still arrives once.
void PostQuitMessage(int32_t exitCode) {
    std::lock_guard lk(g_queueLock);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

void EndOfPump() {
    if (Real()) return;
    State& s = S();
    // Matters just while a script stands at a WaitIdle. Queued messages are what counts here: a
    // pending paint or timer does not hold the script up.
    if (!s.waitingForIdle) return;
    // A pump stopped early with messages of the waited-for step still queued has not seen it all.
    std::lock_guard lk(g_queueLock);
    if (g_queue.empty()) s.idleReached = true;
}

// Hands out messages in a fixed order: posted ones, then quit, then a paint, then a due timer.
// When removing, it also updates the key state and gives the menu its share, looping until a
// message is left for a window.
bool PeekMessage(Message& m, bool remove) {
    PollBackend();
    for (;;) {
        {
            // Held for the look at the queue alone. The menu handling below sends and posts
            // messages, which would deadlock if the lock were still held.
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
                // WM_NULL serves as the sign that nothing was queued and ends the loop.
                m.message = WM_NULL;
            }
        }
        if (m.message == WM_NULL) break;
        // A mere look returns here, before the key state and the menu are touched, so looking and
        // then removing does not apply a message twice.
        if (!remove) return true;
        UpdateKeyState(m);
        // The menu's own traffic never reaches a window.
        if (m.message == kMenuChooseMessage) {
            ChooseById(m.window, static_cast<uint32_t>(m.wParam));
            continue;
        }
        if (TakeForMenu(m)) continue;
        if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) {
            Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
            if (ClientToScreen(m.window, p) && ClickOnOverlayBar(p)) continue;
        }
        return true;
    }
    State& s = S();
    // Paint messages are not queued but made up while a window is invalid. The flag stays set
    // until ValidateRect or PaintBlack clears it, so a procedure that does neither gets WM_PAINT
    // again and timers do not get their turn.
    for (auto& [h, w] : s.windows) {
        if (w.visible && !w.minimised && w.invalid) {
            m = Message{h, WM_PAINT, 0, 0, GetMilliseconds()};
            return true;
        }
    }
    const uint32_t now = GetMilliseconds();
    for (TimerRec& t : s.timers) {
        // Unsigned subtraction survives the clock's wrap: last 0xFFFFFFF0 and now 0x10 give 32 ms.
        // Since `last` becomes `now`, periods missed during a long pause yield one message and not
        // a burst.
        if (now - t.last >= t.period) {
            m = Message{t.window, WM_TIMER, t.id, 0, now};
            if (remove) t.last = now;
            return true;
        }
    }
    // Nothing left for this pump: a waiting script goes on at the next one.
    if (s.waitingForIdle) s.idleReached = true;
    return false;
}

// Makes characters of Return, Backspace, Tab and Escape alone; printable text arrives as WM_CHAR
// through OnText, so translating letters here would double them. The character goes to the front,
// to be read right after its key.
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
    // Must not be 0, which CreateWindow takes as a refusal.
    case WM_NCCREATE: return 1;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before the comparison, as the SC_ codes leave them free
        // for the system.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_RESTORE: OpenIcon(h); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes, F10 alone opens the menu bar and Alt+Space the system menu. Alt is read
        // through GetKeyState, which matches the moment this key was taken from the queue.
        if (static_cast<int>(wParam) == VK_F4 && (GetKeyState(VK_MENU) & 0x8000))
            SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (static_cast<int>(wParam) == VK_F10 && !(GetKeyState(VK_MENU) & 0x8000))
            TrackMenuBar(h);
        else if (static_cast<int>(wParam) == VK_SPACE && (GetKeyState(VK_MENU) & 0x8000))
            TrackSystemMenu(h);
        return 0;
    // Last link of the close chain: OnCloseBox or Alt+F4 sends SC_CLOSE, that sends WM_CLOSE, and
    // this destroys. As each link is a message, a procedure can stop the chain at any of them.
    case WM_CLOSE: DestroyWindow(h); return 0;
    // Without this an unhandled paint would be made again at every look at the queue.
    case WM_PAINT: ValidateRect(h); return 0;
    default: (void)lParam; return 0;
    }
}

bool SetTimer(Handle h, uintptr_t id, uint32_t periodMs) {
    if (!Find(h)) return false;
    State& s = S();
    KillTimer(h, id);
    // A period of 0 is raised to 1. With 0 the timer would be due at every look, and a pump that
    // runs until the queue is empty would not end.
    s.timers.push_back({h, id, std::max<uint32_t>(periodMs, 1), GetMilliseconds()});
    return true;
}

bool KillTimer(Handle h, uintptr_t id) {
    // WM_TIMER is made when a look finds the timer due and is not queued, so none is left waiting
    // after this.
    const size_t n = std::erase_if(S().timers, [&](const TimerRec& t) { return t.window == h && t.id == id; });
    return n > 0;
}

bool SetWindowText(Handle h, const std::string& text) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->title = text;
    // Titles are kept in cp932, as the program gave them, and converted for SDL alone.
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
    // Visibility and the minimised state live in fields of their own, which GetWindowStyle adds
    // back. A new style can change the client size; WM_SIZE follows at the next TellSize, for
    // instance from SetWindowPos.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    Mirror(h, *w);
    return true;
}

bool SetWindowPos(Handle h, ZOrder z, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    WindowRec* w = Find(h);
    if (!w) return false;
    if (!(flags & SWP_NOMOVE)) {
        // Shifting all edges by the same amount moves the window and keeps its size, in case the
        // size is not to change.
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
        // There is no full stacking order, just this flag: TopMost sets it and any other order but
        // Unchanged clears it.
        w->topMost = z == ZOrder::TopMost;
        if (Real()) sdl::SetTopMost(h, w->topMost);
    }
    Mirror(h, *w);
    if (IsOverlay(*w)) RedrawOverlay(h);
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOW);
    // Last, so that one WM_SIZE covers both a new size and the effects of showing the window.
    // TellSize finds the window again, since showing runs its procedure.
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
    // A minimised window reports an empty client area and still succeeds.
    if (w->minimised) return true;
    const Rect c = ClientScreenRect(*w);
    rect.right = c.Width();
    rect.bottom = c.Height();
    return true;
}

// Answers whether the window was visible before. Besides hiding, minimising and restoring, any
// command shows the window, and a minimised one stays minimised.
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
        // Minimise sends the size and activates by itself, so activation is called here just for a
        // window that was not minimised.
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
    // Activation ran program code, so the window is looked up again before its record is used.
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

bool OpenIcon(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    Minimise(h, false);
    return true;
}

// Covers the screen or returns to the saved rectangle. Asking for the present state changes
// nothing, which protects the saved rectangle from being overwritten with the full-screen one.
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
        // The backend switches first; Mirror then sets the client rectangle when leaving full
        // screen and skips it when entering.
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

// Answers the window that was active before, also when `h` cannot take the focus because it is
// unknown, hidden or minimised.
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

// Paints the client area black and counts as the window's paint, so it clears the invalid flag.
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
    // The fourth byte of each pixel is the alpha value. For a 2 by 1 picture these are bytes 3 and
    // 7 of 8.
    for (size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = 255;
    ++f.count;
    return true;
}

// Sizes in pixels; an unknown index gives 0. On a screen 1920 wide the largest tracking width is
// 1920 + 12 = 1932, the limit OnUserResize keeps to.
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
    // Stored on the real backend as well, because OnWheel reads the position from here.
    S().cursor = {x, y};
    return true;
}

// Shifts the point by the client origin; for an unknown window it answers false and leaves the
// point as it was. ClientToScreen is its inverse.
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
    // An unknown handle leaves the present capture in place.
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

// A counter, so that hiding and showing nest: from 0, two hides give -2 and the first show gives
// -1, still hidden; the second brings it back. The backend is told when the sign changes and not
// at every call.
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

// Changes what GetKeyState reports but not `physicalDown`, so mouse flags and the choice of system
// key messages stay as they were.
bool SetKeyboardState(const uint8_t state[256]) {
    std::memcpy(S().keys, state, 256);
    return true;
}

// Down sets the top bit, which makes the result negative; bit 0 is the toggle. A stored 0x81 gives
// 0x8001.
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
        // The backend has one switch for all windows, so it stays on while any window accepts
        // files. OnDrop sorts out the windows that do not.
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

// The drop number is invalid from here on: the count becomes 0 and DragQueryFile answers false.
void DragFinish(uintptr_t drop) { S().drops.erase(drop); }

// Shows a picture of 4 bytes per pixel; `stride` is the distance between rows in bytes and may
// exceed the width. On the headless backend the rows are packed: for width 3 and stride 16, 12
// bytes are copied and 4 skipped per row.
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
    // The index operator creates the empty item list, and the entry's presence is what makes the
    // handle a menu for IsMenu.
    s.menus[m];
    return m;
}

// Destroys a menu with its submenus and takes it off the windows that show it as their bar.
bool DestroyMenu(MenuHandle menu) {
    State& s = S();
    std::vector<MenuItem>* items = FindMenu(menu);
    if (!items) return false;
    std::vector<MenuHandle> subs;
    for (const MenuItem& item : *items)
        if (item.subMenu) subs.push_back(item.subMenu);
    // Submenu handles were copied first because this frees the items. Erasing before the recursion
    // also ends it if menus contain each other in a ring: the second visit finds the menu gone.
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
    // A menu that held itself would send the search by id in FindMenuItem round without end. The
    // submenu must exist already.
    if (item.subMenu && (!IsMenu(item.subMenu) || item.subMenu == menu)) return false;
    // A position past the end appends.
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

// Replaces the whole item, its id and submenu included. To change one part, read it with
// GetMenuItem, alter the copy and write that back.
bool SetMenuItem(MenuHandle menu, uint32_t key, bool byPosition, const MenuItem& item) {
    MenuItem* found = FindMenuItem(menu, key, byPosition);
    if (!found) return false;
    *found = item;
    return true;
}

bool SetMenu(Handle h, MenuHandle menu) {
    WindowRec* w = Find(h);
    if (!w || (menu && !IsMenu(menu))) return false;
    // The bar takes 19 pixels of the frame, so gaining or losing one changes the client height,
    // and TellSize reports it. The menu that was set before is not destroyed.
    w->menu = menu;
    Mirror(h, *w);
    TellSize(h);
    return true;
}

MenuHandle GetMenu(Handle h) {
    const WindowRec* w = Find(h);
    return w ? w->menu : 0;
}

MenuHandle GetSystemMenu(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return 0;
    // Made empty on first request, and again if the program destroyed it. TrackSystemMenu does not
    // create one, so a window whose system menu was not asked for has none to open.
    if (!w->systemMenu || !IsMenu(w->systemMenu)) w->systemMenu = CreateMenu();
    return w->systemMenu;
}

bool EnableMenuItem(MenuHandle menu, uint32_t commandId, bool enabled) {
    MenuItem* item = FindMenuItem(menu, commandId, false);
    if (!item) return false;
    item->state = enabled ? item->state & ~MFS_GRAYED : item->state | MFS_GRAYED;
    return true;
}

bool DrawMenuBar(Handle h) {
    if (!Find(h)) return false;
    RedrawOverlay(h);
    return true;
}

bool TrackMenuBar(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->menu && StartTracking(h, w->menu, false, false);
}

bool TrackSystemMenu(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->systemMenu && StartTracking(h, w->systemMenu, true, false);
}

void EndMenu() { EndTracking(); }

Handle GetMenuOwner() { return S().track.owner; }

MenuTrackState GetMenuTrackState() { return S().track; }

// ---- The input method ------------------------------------------------------------------------------

bool SetImeOpen(Handle h, bool open) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->imeOpen = open;
    return true;
}

bool IsImeOpen(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->imeOpen;
}

// Counted also when nothing was being composed; the end message and the redraw go out just when
// something was.
bool CancelComposition(Handle h) {
    WindowRec* w = Find(h);
    if (!w) return false;
    ++w->cancels;
    if (Real()) sdl::ResetTextInput();
    w->composition.clear();
    if (w->composing) {
        w->composing = false;
        Post(h, WM_IME_ENDCOMPOSITION, 0, 0);
        RedrawOverlay(h);
    }
    return true;
}

namespace {
void TellInputRect(Handle h, const WindowRec& w) {
    if (!Real()) return;
    // The font height may be negative, so its size without the sign is taken, and at least one
    // pixel keeps the rectangle from being empty.
    const int32_t height = std::max(1, std::abs(w.compositionFont.height));
    sdl::SetTextInputRect(NativeOf(h), {w.compositionPoint.x, w.compositionPoint.y, w.compositionPoint.x + 1,
                                        w.compositionPoint.y + height});
}
}  // namespace

bool SetCompositionFont(Handle h, const CompositionFont& font) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->compositionFont = font;
    ++w->fontSets;
    TellInputRect(h, *w);
    return true;
}

bool SetCompositionPoint(Handle h, Point client) {
    WindowRec* w = Find(h);
    if (!w) return false;
    w->compositionPoint = client;
    ++w->pointSets;
    TellInputRect(h, *w);
    if (w->composing) RedrawOverlay(h);
    return true;
}

// No candidates are kept, so the list is empty for any window.
std::vector<std::string> GetCandidateList(Handle) { return {}; }

// ---- Display modes -------------------------------------------------------------------------------

bool ListDisplayModes(std::vector<DisplayMode>& modes) {
    if (Real()) return sdl::ListModes(modes);
    const State& s = S();
    // Without modes set by SetDisplayModes, the headless backend offers the desktop mode alone.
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

// Refused on the real backend. Headless, it changes the screen size that GetSystemMetrics reports
// and leaves `desktop` alone, which is what RestoreDisplayMode goes back to.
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

// Records the key and posts the message for it to the active window. The physical state is updated
// even when no window is active, so later flags are right.
void OnKey(bool down, int vk, uint32_t scanCode, bool extended) {
    State& s = S();
    if (vk <= 0 || vk > 255) return;
    const bool wasDown = s.physicalDown[vk];
    s.physicalDown[vk] = down;
    const Handle target = s.active;
    if (!target) return;
    // Alt itself is tested apart from its state because on its release `physicalDown` is already
    // false, and the release must still be a system key message.
    const bool sys = s.physicalDown[VK_MENU] || vk == VK_MENU || vk == VK_F10;
    const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, scan code from bit 16, extended flag in bit 24, earlier state in bit 30,
    // release in bit 31. Right Shift with scan code 0x36 gives 0x00360001 on the press and
    // 0xC0360001 on the release.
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
    // One message per byte, so a two-byte cp932 character arrives as two WM_CHAR that the window
    // must join. They are queued before the end of the composition.
    for (unsigned char c : bytes) Post(target, WM_CHAR, c, 1);
    // Text arriving while the player composes is the composition, committed.
    WindowRec* w = Find(target);
    if (w && w->composing) {
        w->composing = false;
        w->composition.clear();
        Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
        RedrawOverlay(target);
    }
}

// Follows the text being composed. The first text starts a composition, further texts replace it
// and an empty one ends it. Without an active window Find gets 0 and nothing happens.
void OnComposition(const std::string& utf8) {
    const Handle target = S().active;
    WindowRec* w = Find(target);
    if (!w) return;
    std::string text;
    cp932::FromUtf8(utf8, text);
    if (!text.empty()) {
        if (!w->composing) {
            w->composing = true;
            Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
        }
        w->composition = text;
        Post(target, WM_IME_COMPOSITION, 0, 0);
    } else if (w->composing) {
        w->composing = false;
        w->composition.clear();
        Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    RedrawOverlay(target);
}

// Has to be called again and again: the first call that sees the cursor on the top client row
// notes the time, a later one opens the bar once 300 ms have passed. Leaving the row in between
// starts the wait anew.
void CheckMenuHover() {
    State& s = S();
    if (s.track.owner) return;
    const Handle h = s.active;
    const WindowRec* w = Find(h);
    if (!w || IsOverlay(*w) || w->fullScreen || !w->menu || !w->visible || w->minimised) {
        s.atTopRow = false;
        return;
    }
    Point p;
    if (!GetCursorPos(p)) return;
    const Rect c = ClientScreenRect(*w);
    if (p.y != c.top || p.x < c.left || p.x >= c.right) {
        s.atTopRow = false;
        return;
    }
    const uint32_t now = GetMilliseconds();
    if (!s.atTopRow) {
        s.atTopRow = true;
        s.topRowSince = now;
        return;
    }
    if (now - s.topRowSince >= kMenuHoverMs) {
        // Cleared so that, after this menu closes, the cursor has to rest for the full time again.
        s.atTopRow = false;
        StartTracking(h, w->menu, false, true);
    }
}

void SetTextMeasure(MeasureFn measure) { g_measure = measure; }

// Collects what must be drawn over the picture of `native`, in its client coordinates: captions
// and bars of the overlays inside it, the open menu and the text being composed. It is a copy and
// does not follow later changes.
Overlay GetOverlay(Handle native) {
    Overlay o;
    State& s = S();
    const WindowRec* n = Find(native);
    if (!n) return o;
    const Rect c = ClientScreenRect(*n);
    auto toClient = [&](Rect r) {
        r.left -= c.left;
        r.right -= c.left;
        r.top -= c.top;
        r.bottom -= c.top;
        return r;
    };
    auto boxToClient = [&](MenuBox b) {
        b.rect = toClient(b.rect);
        for (MenuItemBox& i : b.items) i.rect = toClient(i.rect);
        return b;
    };
    const MenuTrackState& t = s.track;
    for (const auto& [h, w] : s.windows) {
        // NativeOf also finds overlays nested in other overlays. They come in creation order,
        // oldest first.
        if (!IsOverlay(w) || !w.visible || w.minimised || NativeOf(h) != native) continue;
        const Rect f = FrameForStyle(w.style, w.menu != 0);
        CaptionBox cap;
        // The caption reaches from the window's top to where the bar or client area starts, so the
        // bar's height is taken off again: 45 - 19 = 26 for a fixed captioned window with a menu.
        cap.rect = toClient({w.rect.left, w.rect.top, w.rect.right, w.rect.top + f.top - (w.menu ? kMenuBar : 0)});
        cap.title = w.title;
        o.captions.push_back(cap);
        if (w.menu) {
            MenuBox bar = BarBox(h, w.menu);
            if (t.owner == h && !t.system && t.barItem >= 0 && t.barItem < static_cast<int32_t>(bar.items.size()))
                bar.items[t.barItem].highlighted = true;
            o.bars.push_back(boxToClient(bar));
        }
    }
    if (t.owner && NativeOf(t.owner) == native) {
        const WindowRec* ow = Find(t.owner);
        // A native window's bar covers part of its client area and is therefore drawn just while
        // its menu is open. Bars of overlays have their own strip and were added above.
        if (!t.system && ow && !IsOverlay(*ow)) {
            MenuBox bar = BarBox(t.owner, t.bar);
            if (t.barItem >= 0 && t.barItem < static_cast<int32_t>(bar.items.size()))
                bar.items[t.barItem].highlighted = true;
            o.bars.push_back(boxToClient(bar));
        }
        MenuBox popup = CurrentPopupBox();
        if (!popup.items.empty()) {
            if (t.popupItem >= 0 && t.popupItem < static_cast<int32_t>(popup.items.size()))
                popup.items[t.popupItem].highlighted = true;
            o.popups.push_back(boxToClient(popup));
        }
    }
    const Handle typing = s.active && NativeOf(s.active) == native ? s.active : 0;
    if (const WindowRec* w = Find(typing); w && w->composing) {
        o.composing = true;
        o.composition = w->composition;
        // The point is in client coordinates of the window being typed in, which may be an
        // overlay, so it goes through screen coordinates to those of the native window.
        Point p = w->compositionPoint;
        ClientToScreen(typing, p);
        o.compositionPoint = {p.x - c.left, p.y - c.top};
        o.compositionHeight = std::abs(w->compositionFont.height);
    }
    return o;
}

// Takes client coordinates of the native window `h` and turns them to the screen first, as the
// message may go to a capturing window or an overlay with an origin of its own.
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
    // Set before MouseFlags runs, so a press message includes its own button in the flags and a
    // release does not. It is recorded even if no window takes the click.
    s.physicalDown[kVk[button]] = down;
    const Handle target = MouseTarget(p);
    if (!target) return;
    Post(target, down ? kDown[button] : kUp[button], MouseFlags(), ClientLParam(target, p));
}

void OnWheel(int32_t delta) {
    const State& s = S();
    const Handle target = s.active;
    if (!target) return;
    // The turn goes to the active window wherever the cursor is, with screen coordinates in
    // lParam. The amount fills the high half as 16 bits: -120 becomes 0xFF88.
    const uintptr_t w = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
    Post(target, WM_MOUSEWHEEL, w, MakeLParam(s.cursor.x, s.cursor.y));
}

void OnCloseBox(Handle h) {
    if (Find(h)) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnFocus(Handle h, bool gained) {
    WindowRec* w = Find(h);
    if (!w) return;
    // A hidden or minimised window cannot become active, whatever the backend reports.
    if (gained && (!w->visible || w->minimised)) return;
    // A window drawn inside this one loses the focus with it.
    const Handle active = S().active;
    if (!gained && active && active != h && NativeOf(active) == h) {
        Activate(active, false);
        return;
    }
    Activate(h, gained);
}

void OnMinimised(Handle h, bool minimised) { Minimise(h, minimised); }

// Puts a size proposed by dragging to the window and then applies it, limited to what the screen
// allows.
void OnUserResize(Handle h, uint32_t edge, Rect proposed) {
    WindowRec* w = Find(h);
    if (!w || w->fullScreen || w->minimised) return;
    Rect r = proposed;
    // The procedure gets the address of the local rectangle and may change it in place, for
    // instance to keep proportions. The pointer is good for this call alone.
    SendMessage(h, WM_SIZING, edge, reinterpret_cast<intptr_t>(&r));
    w = Find(h);
    if (!w) return;
    // Limits are measured from the left and top edges. On a 1920 by 1080 screen the result is at
    // most 1932 by 1092.
    r.right = r.left + std::clamp(r.Width(), 0, GetSystemMetrics(SM_CXMAXTRACK));
    r.bottom = r.top + std::clamp(r.Height(), 0, GetSystemMetrics(SM_CYMAXTRACK));
    w->rect = r;
    Mirror(h, *w);
    TellSize(h);
}

// Takes the new client origin and shifts the outer rectangle by the difference. A window at the
// origin with a sizing frame and caption has its client area at 4, 27; told 104, 127, it moves to
// 100, 100.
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

// Files for a window that does not accept them are discarded. Otherwise the list is stored under a
// new number, which travels as wParam and which the program ends with DragFinish.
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

// Queues a step; it is played at a later look at the message queue.
void PushEvent(Event event) { S().script.push_back(std::move(event)); }

void SetScreenSize(int32_t width, int32_t height) {
    State& s = S();
    s.screenWidth = width;
    s.screenHeight = height;
    // The desktop mode follows, so RestoreDisplayMode returns to this size and not to the built-in
    // one.
    s.desktop = {width, height, 32};
}

void SetDisplayModes(std::vector<DisplayMode> modes) { S().modes = std::move(modes); }

void PlaceCursor(int32_t x, int32_t y) { S().cursor = {x, y}; }

const Frame& LastFrame() { return S().frame; }

// Brings the service back to its starting state. Windows go through DestroyWindow while the old
// state still stands, so their procedures receive WM_DESTROY.
void Reset() {
    State& s = S();
    while (!s.windows.empty()) DestroyWindow(s.windows.begin()->first);
    // Starts from the beginning each time because destroying a menu also erases its submenus,
    // which may include the next one in the map.
    for (auto it = s.menus.begin(); it != s.menus.end(); it = s.menus.begin()) DestroyMenu(it->first);
    // Handle counters start over as well, so a handle kept from before may name a new window
    // later.
    s = State{};
    joystick::headless::SetDeviceCount(0);
    // Emptied last, since the procedures that ran above may have posted messages or a quit.
    std::lock_guard lk(g_queueLock);
    g_queue.clear();
    g_quitPosted = false;
    g_quitCode = 0;
}

ImeState GetImeState(Handle h) {
    ImeState state;
    const WindowRec* w = Find(h);
    if (!w) return state;
    state.open = w->imeOpen;
    state.composing = w->composing;
    state.composition = w->composition;
    state.font = w->compositionFont;
    state.point = w->compositionPoint;
    state.fontSets = w->fontSets;
    state.pointSets = w->pointSets;
    state.cancels = w->cancels;
    return state;
}

namespace {

// The next word of a script line.
std::string_view Word(std::string_view& rest) {
    // Skips blanks, cuts the word and leaves `rest` right behind it, still with the following
    // blank. The word is a view into the script text; an empty one means that the line is used up.
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
    const std::string_view w = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return w;
}

// Reads a whole word as decimal or 0x-hexadecimal with an optional minus, so "-0x10" is -16. On
// failure `out` is not touched.
bool Number(std::string_view w, int64_t lo, int64_t hi, int32_t& out) {
    // Twelve characters hold at most twelve decimal or ten hexadecimal digits, which fits 64 bits,
    // so the sum below cannot overflow before the range is tested.
    if (w.empty() || w.size() > 12) return false;
    bool negative = false;
    if (w[0] == '-') {
        negative = true;
        w.remove_prefix(1);
    }
    int base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    if (w.empty()) return false;
    int64_t v = 0;
    for (char c : w) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A key: a code, or one letter or digit.
bool KeyCode(std::string_view w, int32_t& vk) {
    // A single digit means the key and not a code: "5" is the key with code 0x35. Code 5 has to be
    // written as "0x5" or "05".
    if (w.size() == 1 && std::isalnum(static_cast<unsigned char>(w[0]))) {
        vk = std::toupper(static_cast<unsigned char>(w[0]));
        return true;
    }
    return Number(w, 1, 255, vk);
}

// Button numbers match the tables in OnButton: 0 left, 1 right, 2 middle.
bool ButtonName(std::string_view w, int& button) {
    if (w == "left")
        button = 0;
    else if (w == "right")
        button = 1;
    else if (w == "middle")
        button = 2;
    else
        return false;
    return true;
}

}  // namespace

// Reads a script line by line and stops at the first error, with the line number, counted from 1,
// in `error`. `script` then still holds the events of the lines before it.
bool ParseEventScript(std::string_view text, EventScript& script, std::string& error) {
    using K = Event::Kind;
    script = EventScript{};
    int32_t lineNo = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Cut off before the line is parsed, so the loop moves on even when a line is skipped. The
        // last line needs no line break.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        std::string_view rest = line;
        const std::string_view verb = Word(rest);
        // A '#' makes a comment as the start of the first word; later in a line it belongs to the
        // words there.
        if (verb.empty() || verb[0] == '#') continue;
        Event e;
        int32_t a = 0, b = 0, c = 0;
        auto expectEnd = [&] { return Word(rest).empty(); };
        if (verb == "key-down" || verb == "key-up" || verb == "key") {
            if (!KeyCode(Word(rest), a) || !expectEnd()) return fail("expected a key");
            // "key" and "click" stand for a press and a release and add their two events
            // themselves, passing by the common push at the end.
            if (verb == "key") {
                script.events.push_back(KeyEvent(true, a));
                script.events.push_back(KeyEvent(false, a));
                continue;
            }
            e = KeyEvent(verb == "key-down", a);
        } else if (verb == "text" || verb == "composition") {
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
            // The rest of the line is the text, with its inner and trailing blanks. An empty text
            // is an error, while an empty composition is allowed because it ends the one in
            // progress.
            if (verb == "text" && rest.empty()) return fail("expected text");
            e = verb == "text" ? TextEvent(std::string(rest)) : CompositionEvent(std::string(rest));
        } else if (verb == "move") {
            // The tests run from left to right and each takes the next word, so their order is the
            // order of the arguments in the line.
            if (!Number(Word(rest), -32768, 32767, a) || !Number(Word(rest), -32768, 32767, b) || !expectEnd())
                return fail("expected move X Y");
            e = MouseEvent(K::MouseMove, a, b);
        } else if (verb == "button-down" || verb == "button-up" || verb == "click") {
            int button = 0;
            if (!ButtonName(Word(rest), button) || !Number(Word(rest), -32768, 32767, a) ||
                !Number(Word(rest), -32768, 32767, b) || !expectEnd())
                return fail("expected a button (left, right, middle), X and Y");
            if (verb == "click") {
                script.events.push_back(MouseEvent(K::ButtonDown, a, b, button));
                script.events.push_back(MouseEvent(K::ButtonUp, a, b, button));
                continue;
            }
            e = MouseEvent(verb == "button-down" ? K::ButtonDown : K::ButtonUp, a, b, button);
        } else if (verb == "wheel") {
            if (!Number(Word(rest), -32768, 32767, a) || !expectEnd()) return fail("expected wheel DELTA");
            e = WheelEvent(a);
        } else if (verb == "menu") {
            if (!Number(Word(rest), 0, 0xFFFF, a) || !expectEnd()) return fail("expected menu ID");
            e = MenuCommandEvent(static_cast<uint32_t>(a));
        } else if (verb == "joysticks") {
            if (!Number(Word(rest), 0, 16, a) || !expectEnd()) return fail("expected joysticks COUNT (0..16)");
            // A setting of the script and not an event, so its place among the lines does not
            // matter and the last one counts.
            script.joysticks = a;
            continue;
        } else if (verb == "joystick") {
            if (!Number(Word(rest), 0, 15, a)) return fail("expected joystick DEVICE (0..15)");
            // Each line builds a new event, so a value given on an earlier line for the same
            // device does not carry over.
            e = JoystickEvent(a, 32768, 32768, 0);
            for (std::string_view w = Word(rest); !w.empty(); w = Word(rest)) {
                const size_t eq = w.find('=');
                if (eq == std::string_view::npos) return fail("expected NAME=VALUE");
                const std::string_view name = w.substr(0, eq), value = w.substr(eq + 1);
                int axis = -1;
                if (name == "x")
                    axis = 0;
                else if (name == "y")
                    axis = 1;
                else if (name == "z")
                    axis = 2;
                else if (name == "rz")
                    axis = 3;
                if (axis >= 0) {
                    if (!Number(value, 0, 65535, c)) return fail("an axis takes 0..65535");
                    e.axes[axis] = c;
                } else if (name == "buttons") {
                    // "buttons=0,3" sets bits 0 and 3, which is 9. An empty list means no button
                    // pressed, and an empty entry between two commas is an error.
                    std::string_view list = value;
                    while (!list.empty()) {
                        const size_t comma = list.find(',');
                        if (!Number(list.substr(0, comma), 0, 31, c)) return fail("buttons are 0..31");
                        e.buttons |= 1u << c;
                        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
                    }
                } else {
                    return fail("unknown joystick value " + std::string(name));
                }
            }
        } else if (verb == "wait" || verb == "close" || verb == "activate" || verb == "deactivate" ||
                   verb == "minimise" || verb == "restore") {
            if (!expectEnd()) return fail("unexpected words after " + std::string(verb));
            // The condition above admits just these six verbs, so what is left at the end of the
            // chain is "restore".
            const K kind = verb == "wait"         ? K::WaitIdle
                           : verb == "close"      ? K::Close
                           : verb == "activate"   ? K::Activate
                           : verb == "deactivate" ? K::Deactivate
                           : verb == "minimise"   ? K::Minimise
                                                  : K::Restore;
            e = PlainEvent(kind);
        } else {
            return fail("unknown event " + std::string(verb));
        }
        script.events.push_back(std::move(e));
    }
    return true;
}

}  // namespace headless

}  // namespace platform::window
