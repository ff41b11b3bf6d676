// Input: keys, text, the mouse, the wheel, the close box, focus, minimising, the player's
// resizing and moving, dropped files and the input method's composition, as either backend
// reports them, turned into the messages a window receives; and what is drawn over a
// native window's picture.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

namespace detail {

void OnKey(bool down, int vk, uint32_t scanCode, bool extended) {
    State& s = S();
    if (vk <= 0 || vk > 255) return;
    const bool wasDown = s.physicalDown[vk];
    // Recorded before the active window is looked up, so a key released while no window is active
    // does not stay marked as down.
    s.physicalDown[vk] = down;
    const Handle target = s.active;
    if (!target) return;
    // The table is already updated here, so on Alt's own release its entry is false; the test on
    // `vk` keeps that release a system key.
    const bool sys = s.physicalDown[VK_MENU] || vk == VK_MENU || vk == VK_F10;
    const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1, the scan code sits in bits 16 to 23, and bit 24 marks
    // an extended key. Bit 30 says the key was down before, bit 31 that it is being released. Scan
    // code 0x1E gives 0x001E0001 on a first press and 0xC01E0001 on release.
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
    // One message per byte: a double-byte character arrives as two WM_CHAR messages, lead byte
    // first, and the window joins them.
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

// `composing` decides which messages go out. The first non-empty text posts a start and then a
// composition message, later ones only the composition message, and empty text posts an end if one
// was open. The text is stored before its message is posted, so the window finds it when it asks.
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

// Opens the menu bar of a native window that shows none of its own: the cursor has to rest on the
// top pixel row of the client area for kMenuHoverMs. Leaving the row starts the wait again.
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
        // Cleared so that, once this menu closes, a new one needs the full wait again.
        s.atTopRow = false;
        StartTracking(h, w->menu, false, true);
    }
}

void SetTextMeasure(MeasureFn measure) { g_measure = measure; }

// Builds a fresh description of all that is drawn over one native window, moved from screen
// coordinates to that window's client area. The highlights are set on copies, so the tracking
// state is not changed.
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
        if (!IsOverlay(w) || !w.visible || w.minimised || NativeOf(h) != native) continue;
        const Rect f = FrameForStyle(w.style, w.menu != 0);
        CaptionBox cap;
        // The top frame includes the menu strip when there is a menu; taking kMenuBar off leaves
        // the caption alone.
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
        // A native window's own bar is listed only while it is being tracked, whereas the bars of
        // windows drawn inside it are listed all the time.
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
    // The typing window may be one drawn inside the native window, so its composition point goes
    // through screen coordinates to reach the native window's client area.
    const Handle typing = s.active && NativeOf(s.active) == native ? s.active : 0;
    if (const WindowRec* w = Find(typing); w && w->composing) {
        o.composing = true;
        o.composition = w->composition;
        Point p = w->compositionPoint;
        ClientToScreen(typing, p);
        o.compositionPoint = {p.x - c.left, p.y - c.top};
        o.compositionHeight = std::abs(w->compositionFont.height);
    }
    return o;
}

void OnMouseMove(Handle h, int32_t cx, int32_t cy) {
    Point p{cx, cy};
    if (!ClientToScreen(h, p)) return;
    S().cursor = p;
    // The window under the point may not be `h`, so the stored screen position is converted again
    // for the window that receives it.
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
    // Cursor and button state are kept even when no window takes the message, so a release over
    // nothing still clears the button.
    s.physicalDown[kVk[button]] = down;
    const Handle target = MouseTarget(p);
    if (!target) return;
    // A press activates the window it lands on before it arrives, as on the desktop these games
    // come from. A desktop that tells of the focus only after the press (X11 under a window
    // manager) would otherwise have the press seen while inactive and then cleared by the
    // activation, and the first click on the window lost.
    if (down) {
        const Handle native = NativeOf(target);
        // Native windows are compared, so a press on a window drawn inside the already active one
        // causes no new focus change.
        if (native && NativeOf(s.active) != native) OnFocus(native, true);
    }
    Post(target, down ? kDown[button] : kUp[button], MouseFlags(), ClientLParam(target, p));
}

// The wheel goes to the active window, not the one under the cursor, and carries screen
// coordinates. The turn is the high word as 16 bits: -120 becomes 0xFF88.
void OnWheel(int32_t delta) {
    const State& s = S();
    const Handle target = s.active;
    if (!target) return;
    const uintptr_t w = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | MouseFlags();
    Post(target, WM_MOUSEWHEEL, w, MakeLParam(s.cursor.x, s.cursor.y));
}

// Sends the close command and destroys nothing itself.
void OnCloseBox(Handle h) {
    if (Find(h)) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnFocus(Handle h, bool gained) {
    WindowRec* w = Find(h);
    if (!w) return;
    // A hidden or minimised window cannot become active, even if the backend reports the focus.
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

void OnUserResize(Handle h, uint32_t edge, Rect proposed) {
    WindowRec* w = Find(h);
    if (!w || w->fullScreen || w->minimised) return;
    Rect r = proposed;
    // Sent and not posted: the message points at the local rectangle, which the window may change
    // before the call returns.
    SendMessage(h, WM_SIZING, edge, reinterpret_cast<intptr_t>(&r));
    // The handler may have destroyed the window, so the old pointer cannot be used.
    w = Find(h);
    if (!w) return;
    // The left and top edges stay put. A right edge left of the left one gives width 0: left 100
    // and right 80 end as 100 and 100.
    r.right = r.left + std::clamp(r.Width(), 0, GetSystemMetrics(SM_CXMAXTRACK));
    r.bottom = r.top + std::clamp(r.Height(), 0, GetSystemMetrics(SM_CYMAXTRACK));
    w->rect = r;
    Mirror(h, *w);
    TellSize(h);
}

// The position given is that of the client area's corner on the screen. The whole window rectangle
// moves by the difference, so its size and frame are kept: a client corner going from x 108 to 118
// shifts both sides by 10.
void OnMoved(Handle h, int32_t cx, int32_t cy) {
    WindowRec* w = Find(h);
    if (!w || w->fullScreen) return;
    const Rect c = ClientScreenRect(*w);
    const int32_t dx = cx - c.left, dy = cy - c.top;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
    TellSize(h);
}

void OnExposed(Handle h) { InvalidateRect(h); }

void OnMapped(Handle h, bool mapped) {
    WindowRec* w = Find(h);
    // Repeated reports of the same state stop here, so only a real return to view causes a redraw.
    if (!w || w->unmapped == !mapped) return;
    w->unmapped = !mapped;
    if (mapped) InvalidateRect(h);
}

void OnDrop(Handle h, std::vector<std::string> paths) {
    WindowRec* w = Find(h);
    if (!w || !w->acceptFiles || paths.empty()) return;
    State& s = S();
    // The message carries only this number; the paths wait under it in `drops`, stored before the
    // message is posted.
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

}  // namespace platform::window
