// Windows drawn inside others, and menus the player works: a popup window with a parent is
// drawn over its native window (frame, title and menu bar), and menu bars and popups are
// laid out, tracked with keys and mouse, and chosen from here for both backends.
#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/window/core.h"

namespace platform::window::core {
using namespace win;

// Both parts are needed: a popup without a parent has a native window of its own.
bool IsOverlay(const WindowRec& w) { return (w.style & WS_POPUP) && w.parent; }

// The window whose native window shows h.
Handle NativeOf(Handle h) {
    const WindowRec* w = Find(h);
    // Climbs through the parents, at most eight steps, so a loop among them cannot hang it. The
    // result is 0 for an unknown window, a missing parent or a deeper chain; callers take 0 as
    // nothing to draw on.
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

// Set through SetTextMeasure. While it is null, TextWidth falls back to its fixed width.
detail::MeasureFn g_measure = nullptr;

// The menu text as drawn: the part before the tab (or after it: the key), '&' marks dropped.
static std::string MenuLabel(const std::string& text, bool keyPart) {
    // For "&Save\tCtrl+S" the label is "Save" and the key part "Ctrl+S". Without a tab the key
    // part is empty.
    const size_t tab = text.find('\t');
    const std::string part =
        keyPart ? (tab == std::string::npos ? std::string() : text.substr(tab + 1)) : text.substr(0, tab);
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        // The character after a mark is copied unseen, so "&&" gives one '&'. A mark at the very
        // end has nothing to mark and is kept.
        if (part[i] == '&' && i + 1 < part.size()) ++i;
        out += part[i];
    }
    return out;
}

// The key the item's '&' marks, upper-cased; 0 without one.
static int Mnemonic(const std::string& text) {
    // "&&" is a literal '&' and is skipped as a pair: "A && &b" gives 'B'. A marked byte from 0x80
    // up gives 0. Upper case matters because the result is compared with virtual key codes, which
    // for letters and digits are the upper-case ASCII values.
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

// Without a measuring function each byte counts 7 pixels, so a double-byte character takes 14 and
// headless layouts do not depend on a font.
static int32_t TextWidth(const std::string& cp932) {
    if (Real() && g_measure) return g_measure(cp932);
    return static_cast<int32_t>(cp932.size()) * 7;
}

constexpr int32_t kMenuItemHeight = kMenuBar;
constexpr int32_t kMenuSeparatorHeight = 9;
constexpr int32_t kBarItemPad = 7;
constexpr int32_t kPopupLeft = 22;
constexpr int32_t kPopupRight = 16;
constexpr int32_t kKeyGap = 28;

static bool Selectable(const MenuItem& item) { return item.type != MFT_SEPARATOR; }
// Stricter than Selectable: greyed items and those with a submenu can be highlighted but not
// chosen.
static bool Choosable(const MenuItem& item) {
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
        const Rect f = FrameForStyle(w->style, true);
        x = w->rect.left + f.left;
        // The menu strip is the lowest kMenuBar pixels of the top frame, just above the client
        // area.
        y = w->rect.top + f.top - kMenuBar;
        width = w->rect.Width() - f.left - f.right;
    } else {
        const Rect c = ClientScreenRect(*w);
        x = c.left;
        y = c.top;
        width = c.Width();
    }
    box.rect = {x, y, x + std::max(0, width), y + kMenuBar};
    for (const MenuItem& item : *items) {
        detail::MenuItemBox b;
        b.label = MenuLabel(item.text, false);
        // The fallback width makes "File" 4 * 7 + 2 * 7 = 42 pixels wide.
        const int32_t iw = TextWidth(b.label) + 2 * kBarItemPad;
        b.rect = {x, y, x + iw, y + kMenuBar};
        b.separator = item.type == MFT_SEPARATOR;
        b.greyed = (item.state & MFS_GRAYED) != 0;
        // Each menu item gets a box, separators too, so an index into the boxes is also an index
        // into the menu. HitItem's callers rely on this.
        box.items.push_back(std::move(b));
        x += iw;
    }
    return box;
}

// Lays the popup out in two passes: the widest label and key first, then the rows. With "Save" and
// "Ctrl+S" as the widest, the fallback width gives 22 + 28 + 28 + 42 + 16 = 136; with no keys at
// all, the key column and its gap are left out.
static detail::MenuBox PopupBox(MenuHandle popup, int32_t x, int32_t y) {
    detail::MenuBox box;
    const std::vector<MenuItem>* items = FindMenu(popup);
    if (!items) return box;
    int32_t labels = 0, keys = 0;
    for (const MenuItem& item : *items) {
        labels = std::max(labels, TextWidth(MenuLabel(item.text, false)));
        keys = std::max(keys, TextWidth(MenuLabel(item.text, true)));
    }
    const int32_t width = kPopupLeft + labels + (keys ? kKeyGap + keys : 0) + kPopupRight;
    // Two pixels stay free on all four sides as a border; a point there is inside the popup but
    // hits no item.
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
static Point SystemMenuOrigin(Handle owner) {
    const WindowRec* w = Find(owner);
    if (!w) return {};
    if (IsOverlay(*w)) return {w->rect.left, w->rect.top};
    const Rect c = ClientScreenRect(*w);
    return {c.left, c.top};
}

// Worked out from the tracking state at each call and never stored, so drawing and hit tests agree
// and follow a window that moves. An empty box means no popup is open.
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

// Right and bottom edges are outside, so neighbouring items never both claim a point. -1 means no
// item was hit.
static int32_t HitItem(const detail::MenuBox& box, const Point& p) {
    for (size_t i = 0; i < box.items.size(); ++i) {
        const Rect& r = box.items[i].rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int32_t>(i);
    }
    return -1;
}

static bool Inside(const Rect& r, const Point& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The flags fill the high word and the item's position or id the low one. It is sent, so the
// window's handler runs before this returns.
static void NotifySelect(uint32_t itemOrId, uint32_t flags, MenuHandle menu) {
    const MenuTrackState& t = S().track;
    if (t.owner)
        SendMessage(t.owner, WM_MENUSELECT, (static_cast<uintptr_t>(flags & 0xFFFF) << 16) | (itemOrId & 0xFFFF),
                    static_cast<intptr_t>(menu));
}

void EndTracking() {
    State& s = S();
    const Handle owner = s.track.owner;
    if (!owner) return;
    // The state is cleared before the message goes out, so a handler that ends tracking again
    // returns at once. The owner was copied first because the line wipes it.
    s.track = MenuTrackState{};
    s.trackByHover = false;
    s.menuPress = false;
    // Flags of 0xFFFF with no menu are the standard sign that the menu has closed.
    SendMessage(owner, WM_MENUSELECT, uintptr_t{0xFFFF} << 16, 0);
    RedrawOverlay(owner);
}

// Begins tracking on a window's bar or its system menu, ending any tracking already under way.
// False means no menu is open for this owner: it is hidden, minimised or gone, the menu is missing
// or empty, or the window's handler broke the tracking off.
bool StartTracking(Handle owner, MenuHandle bar, bool system, bool byHover) {
    State& s = S();
    const WindowRec* w = Find(owner);
    const std::vector<MenuItem>* items = FindMenu(bar);
    if (!w || !w->visible || w->minimised || !items || items->empty()) return false;
    EndTracking();
    s.track.owner = owner;
    s.track.bar = bar;
    s.track.system = system;
    s.trackByHover = byHover;
    // The window hears of the menu before anything is highlighted, so it can still grey or check
    // items.
    SendMessage(owner, WM_INITMENU, bar, 0);
    // That handler may have destroyed the window or ended the tracking, so both are tested again.
    if (!Find(owner) || s.track.owner != owner) return false;
    if (system) {
        // A system menu has no bar: the menu itself is the popup, open from the start on its first
        // item that is not a separator.
        s.track.popup = bar;
        for (size_t i = 0; i < items->size(); ++i)
            if (Selectable((*items)[i])) {
                s.track.popupItem = static_cast<int32_t>(i);
                break;
            }
        const int32_t id = s.track.popupItem >= 0 ? static_cast<int32_t>((*items)[s.track.popupItem].id) : 0;
        NotifySelect(static_cast<uint32_t>(id), MF_SYSMENU | MF_HILITE, bar);
    } else {
        // A bar opened by hovering starts with nothing highlighted; otherwise the first item is.
        s.track.barItem = byHover ? -1 : 0;
        NotifySelect(0, byHover ? MF_POPUP : MF_POPUP | MF_HILITE, bar);
    }
    RedrawOverlay(owner);
    return true;
}

// Keys pass selectFirst so the arrows have a starting point; the mouse does not. A bar item
// without a submenu is still highlighted, with `popup` left at 0.
static void OpenPopup(int32_t barItem, bool selectFirst) {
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

static void HighlightPopupItem(int32_t index) {
    MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    // Mouse moves within one item stop here, so the window is told only of changes.
    if (!items || index == t.popupItem) return;
    t.popupItem = index;
    if (index >= 0 && index < static_cast<int32_t>(items->size()))
        NotifySelect((*items)[index].id, MF_HILITE | ((*items)[index].state & MFS_GRAYED), t.popup);
    RedrawOverlay(t.owner);
}

static void MovePopupItem(int step) {
    const MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    if (!items || items->empty()) return;
    const int32_t n = static_cast<int32_t>(items->size());
    int32_t i = t.popupItem;
    // At most one round, so a popup of separators alone leaves the highlight where it is.
    for (int32_t tries = 0; tries < n; ++tries) {
        // Wraps at both ends: with four items, a step down from 3 gives (3 + 1 + 4) % 4 = 0. With
        // nothing highlighted, it begins at the first item going down and at the last going up.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable((*items)[i])) {
            HighlightPopupItem(i);
            return;
        }
    }
}

// The item is chosen: the menu closes, then the command goes to its window.
static void Choose(const MenuItem& item) {
    // A copy and not a reference: EndTracking wipes the state, and the owner and the kind of menu
    // are still needed after it.
    const MenuTrackState t = S().track;
    // A greyed item or one with a submenu leaves the menu open and sends nothing.
    if (!Choosable(item)) return;
    EndTracking();
    // The owner may have been destroyed while handling the closing message. The command is posted,
    // so it arrives through the queue like other input.
    if (Find(t.owner)) Post(t.owner, t.system ? WM_SYSCOMMAND : WM_COMMAND, item.id & 0xFFFF, 0);
}

static void ChoosePopupItem(int32_t index) {
    const MenuTrackState& t = S().track;
    const std::vector<MenuItem>* items = FindMenu(t.popup);
    if (!items || index < 0 || index >= static_cast<int32_t>(items->size())) return;
    Choose((*items)[index]);
}

// Uses every key while a menu is open, so one with no meaning here does nothing.
static bool HandleMenuKey(int vk) {
    MenuTrackState& t = S().track;
    const std::vector<MenuItem>* bar = FindMenu(t.bar);
    const int32_t barCount = bar ? static_cast<int32_t>(bar->size()) : 0;
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
        if (!t.system && barCount > 0) {
            // Adding barCount keeps the sum from going negative: with three items, left from the
            // first gives (0 - 1 + 3) % 3 = 2. With no item highlighted, it counts from the first.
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
        // With a popup open but nothing highlighted in it, Enter does nothing.
        if (t.popup && t.popupItem >= 0)
            ChoosePopupItem(t.popupItem);
        else if (!t.system && !t.popup)
            OpenPopup(t.barItem < 0 ? 0 : t.barItem, true);
        return true;
    case VK_ESCAPE:
        // Escape goes back one level: the first closes the popup and keeps the bar, the next ends
        // the tracking. A system menu has no bar to go back to and closes at once.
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
    for (size_t i = 0; list && i < list->size(); ++i) {
        if (Mnemonic((*list)[i].text) != vk) continue;
        if (t.popup)
            ChoosePopupItem(static_cast<int32_t>(i));
        else
            OpenPopup(static_cast<int32_t>(i), true);
        // When two items share a mark, the first one wins.
        break;
    }
    return true;
}

static void HandleMenuMouse(uint32_t message, const Point& p) {
    State& s = S();
    MenuTrackState& t = s.track;
    // Popup, bar and hits are worked out once, before anything changes, so the whole message is
    // judged by the layout the player saw.
    const detail::MenuBox popup = CurrentPopupBox();
    const detail::MenuBox bar = t.system ? detail::MenuBox{} : BarBox(t.owner, t.bar);
    const int32_t onBar = t.system ? -1 : HitItem(bar, p);
    const int32_t onPopup = t.popup ? HitItem(popup, p) : -1;
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    if (message == WM_MOUSEMOVE) {
        // With a popup open, moving along the bar opens each item's popup in turn; without one
        // only the highlight moves.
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
            // Pressing the bar item whose popup is open closes that popup, but the bar stays
            // tracked.
            if (t.popup && t.barItem == onBar) {
                t.popup = 0;
                t.popupItem = -1;
                RedrawOverlay(t.owner);
            } else {
                OpenPopup(onBar, false);
            }
        } else if (onPopup >= 0) {
            // A release chooses an item only after a press inside the popup. The release that ends
            // the click on the bar therefore chooses nothing.
            s.menuPress = true;
            if (!popup.items[onPopup].separator) HighlightPopupItem(onPopup);
        } else if (!Inside(popup.rect, p) && !Inside(bar.rect, p)) {
            // A press elsewhere closes the menu, and TakeForMenu still reports it as used, so the
            // window beneath does not get it.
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
    if (!Find(s.track.owner)) {
        // With the owner gone there is no one to tell, so the state is simply reset and the
        // message goes on its normal way.
        s.track = MenuTrackState{};
        return false;
    }
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: HandleMenuKey(static_cast<int>(m.wParam & 0xFF)); return true;
    // Releases, characters and the wheel are used up too, so the window does not see the tail of a
    // key the menu took.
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
        Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
        // The message holds client coordinates of its own window, which need not be the menu's
        // owner; the menu boxes are in screen coordinates.
        ClientToScreen(m.window, p);
        HandleMenuMouse(m.message, p);
        return true;
    }
    default: return false;
    }
}

// A click on the menu bar of a window drawn inside another opens that menu; true when it was one.
bool ClickOnOverlayBar(const Point& p) {
    State& s = S();
    // Runs from the highest handle down, the reverse of GetOverlay's order, so where bars overlap
    // the one listed last there gets the click.
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
        const WindowRec& w = it->second;
        if (!IsOverlay(w) || !w.visible || w.minimised || !w.menu) continue;
        const detail::MenuBox bar = BarBox(it->first, w.menu);
        const int32_t hit = HitItem(bar, p);
        if (hit < 0) continue;
        const Handle owner = it->first;
        // StartTracking highlights the first bar item, then OpenPopup moves to the one clicked.
        // The click counts as used even if tracking is refused.
        if (StartTracking(owner, w.menu, false, false)) OpenPopup(hit, false);
        return true;
    }
    return false;
}

// The script's choice of an item by its command id, as the player would make it with the mouse.
void ChooseById(Handle owner, uint32_t id) {
    const WindowRec* w = Find(owner);
    if (!w) return;
    // The window's own menu is searched before its system menu. The first one that has the id
    // decides: if the item there is greyed, the search stops and nothing is sent.
    for (const bool system : {false, true}) {
        const MenuHandle menu = system ? w->systemMenu : w->menu;
        MenuItem item;
        if (!menu || !GetMenuItem(menu, id, false, item)) continue;
        if (!Choosable(item)) return;
        // Tracking is really started, so the window gets the opening, select and closing messages
        // before the command, in the order a player's choice gives. `item` was read before the
        // window heard of the menu, so a change its handler makes does not alter this choice.
        if (!StartTracking(owner, menu, system, false)) return;
        NotifySelect(id, MF_HILITE | (system ? MF_SYSMENU : 0), menu);
        Choose(item);
        return;
    }
}

}  // namespace platform::window::core
