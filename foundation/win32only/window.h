// The desktop objects the runner makes itself, over the platform's window service: top-level
// windows whose messages reach an object (CWindow, CWindowCallback), menus (CMenu), the
// keyboard accelerators of the main window (CAccelerator) and window timers (CTimer). Texts are
// cp932.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace win32only {

using HWND = platform::window::Handle;
using HMENU = platform::window::MenuHandle;

class CWindowCallback {
public:
    virtual intptr_t WindowProc(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~CWindowCallback() = default;
};

// One native window and its class. The owner fills the description, then Create; every message of
// the window goes to the callback (DefWindowProc without one). WM_DESTROY clears the handle
// before the callback hears it.
class CWindow {
public:
    CWindow();
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    void SetClassName(std::string name);
    void SetWindowName(std::string name);
    void SetStyle(uint32_t style);
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetCallback(CWindowCallback* callback);
    // The window it belongs to (a popup drawn inside it) and the menu bar it starts with.
    void SetParent(HWND parent);
    void SetMenu(HMENU menu);

    // Destroys a window made before and registers the class again, then makes the window. False
    // when the class cannot be registered or the window cannot be made (the class is then
    // unregistered again).
    bool Create();
    // False when this object registered the class already.
    bool RegisterWindowClass();
    HWND GetHandle() const;
    bool IsRegistered() const;

private:
    struct SImpl;
    static intptr_t Procedure(void* context, HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    std::unique_ptr<SImpl> m_impl;
};

// A menu of the platform's menu model. Only an owned menu is destroyed with the object; one
// borrowed from a window (the common case) is left alive. Every operation fails without a menu.
class CMenu {
public:
    // The command of the help menu's manual item.
    static constexpr uint32_t kManualCommand = 40104;

    CMenu() = default;
    CMenu(HMENU menu, bool owned) : m_menu(menu), m_owned(owned) {}
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    void Attach(HMENU menu, bool owned);
    HMENU Get() const { return m_menu; }

    bool InsertItem(uint32_t position, const std::string& text, uint32_t commandId);
    // Inserts the sub-menu as the third entry.
    bool InsertSubMenu(const std::string& text, HMENU subMenu);
    bool InsertSeparator(uint32_t position);
    // Greys the manual item.
    void DisableItem();
    bool SetRadioCheck(uint32_t commandId, bool checked);
    // True only when the item's state is exactly "checked" (a checked, greyed item is not).
    bool IsChecked(uint32_t commandId);

private:
    HMENU m_menu = 0;
    bool m_owned = false;
};

// The main window's keyboard accelerators: a key with modifiers gives a command.
class CAccelerator {
public:
    static constexpr uint8_t kAlt = 0x10;
    static constexpr uint8_t kControl = 0x08;
    static constexpr uint8_t kShift = 0x04;
    struct SEntry {
        uint8_t modifiers = 0;  // kAlt | kControl | kShift
        int virtualKey = 0;
        uint16_t command = 0;
    };

    void SetTable(std::vector<SEntry> table) { m_table = std::move(table); }
    bool IsLoaded() const { return !m_table.empty(); }
    // A key-down that matches an entry (the modifiers held as the key state says) sends the
    // window WM_COMMAND with 1 in the high word and the command; true then.
    bool Translate(HWND window, const platform::window::Message& message) const;

private:
    std::vector<SEntry> m_table;
};

// A window timer, killed with the object.
class CTimer {
public:
    CTimer() = default;
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    bool Set(HWND window, uintptr_t id, uint32_t periodMs);
    void Kill();
    uintptr_t GetId() const { return m_id; }

private:
    uintptr_t m_id = 0;
    HWND m_window = 0;
};

}  // namespace win32only
