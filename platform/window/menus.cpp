// Menus: creating them and their items, attaching bars and system menus to windows, and
// starting the player's tracking of a bar or system menu.
#include <algorithm>

#include "platform/window/core.h"

namespace platform::window {
using namespace win;
using namespace core;

// Menus are item lists in the shared state, keyed by handle, and an item opens a submenu by
// holding its handle, so a menu tree is a set of linked entries. Item calls look the list up
// afresh and fail on an unknown handle. Attaching or removing a bar can change a window's frame,
// so SetMenu also passes on the new client area. Tracking only starts here, on a menu the window
// already holds.
MenuHandle CreateMenu() {
    State& s = S();
    const MenuHandle m = s.nextMenu;
    s.nextMenu += 4;
    s.menus[m];
    return m;
}

// Takes the whole tree below the menu with it. Submenu handles are copied out first because the
// erase frees the list that items points to. A system menu handle left in a window is caught by
// GetSystemMenu, which then makes a new menu.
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
    // A position past the end appends: 9 in a menu of three items becomes 3.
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
    // FrameOf counts the bar only as present or absent, so swapping one bar for another leaves the
    // client area as it was, and TellSize then has no change to report on that account. TellSize
    // comes last since its messages run window code, after which w may no longer be valid.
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
    if (!w->systemMenu || !IsMenu(w->systemMenu)) w->systemMenu = CreateMenu();
    return w->systemMenu;
}

bool EnableMenuItem(MenuHandle menu, uint32_t commandId, bool enabled) {
    // By command id the search goes down into submenus and passes over separators and items that
    // open a submenu.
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

// Creates nothing: while systemMenu is 0 this returns false, so GetSystemMenu has to come first.
bool TrackSystemMenu(Handle h) {
    const WindowRec* w = Find(h);
    return w && w->systemMenu && StartTracking(h, w->systemMenu, true, false);
}

void EndMenu() { EndTracking(); }

Handle GetMenuOwner() { return S().track.owner; }

MenuTrackState GetMenuTrackState() { return S().track; }

}  // namespace platform::window
