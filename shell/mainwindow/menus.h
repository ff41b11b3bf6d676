// The main window's menus and keys: the menu bar (System and Help), the accelerator table, the
// item the system menu gains, the debug items, and the full-screen drop-down copy of the menu
// bar that slides in from the top edge. Texts are cp932.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win32only/window.h"

namespace mainwindow {

class CMainWindow;

// Command ids of the menus and accelerators.
namespace command {
inline constexpr uint32_t kToggleFullScreenAltEnter = 40001;
inline constexpr uint32_t kBackToTitleKey = 40002;
inline constexpr uint32_t kScreenshotKey = 40003;
inline constexpr uint32_t kToggleFullScreenF11 = 40004;
inline constexpr uint32_t kScreenshot = 40101;
inline constexpr uint32_t kBackToTitle = 40102;
inline constexpr uint32_t kQuit = 40103;
inline constexpr uint32_t kManual = 40104;
inline constexpr uint32_t kVersion = 40105;
inline constexpr uint32_t kResetPlacement = 40112;
inline constexpr uint32_t kDebugPluginFirst = 40120;
inline constexpr uint32_t kDebugPluginLast = 40129;
inline constexpr uint32_t kReload = 43011;
inline constexpr uint32_t kSnapshotSave = 43012;
inline constexpr uint32_t kSnapshotLoad = 43013;
inline constexpr uint32_t kReloadKey = 43014;
}  // namespace command

// Menu 102: "システム(&S)" (screenshot, back to title, the window's reset, quit) and "ヘルプ(&H)"
// (manual, version).
win32only::HMENU LoadMainMenu();
// Accelerators 103: F11, Alt+Enter, Alt+L, Alt+R, Alt+S.
std::vector<win32only::CAccelerator::SEntry> AcceleratorTable();
// The system menu's first item "ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)" and a separator after it.
void AddResetPlacementItem(win32only::HMENU systemMenu);
// The debug items, by position into the first popup (System).
void AddDebugItems(win32only::HMENU mainMenu);

// The full-screen drop-down: a window of its own, above the screen's top edge, with the main
// window's title and its menu bar (lent while the drop-down is open), sliding down over 150 ms.
// Its commands go to the main window; it closes once the cursor leaves it downwards.
class CFullScreenMenu final : public win32only::CWindowCallback {
public:
    static constexpr uint32_t kTimerId = 1;
    static constexpr uint32_t kTimerMs = 10;
    static constexpr uint32_t kSlideMs = 150;
    static constexpr uint32_t kCloseMessage = 0x7FFF;

    CFullScreenMenu() = default;
    ~CFullScreenMenu();
    CFullScreenMenu(const CFullScreenMenu&) = delete;
    CFullScreenMenu& operator=(const CFullScreenMenu&) = delete;

    // Opens it (only while closed); false when its window cannot be made.
    bool Show(win32only::HWND parent, std::uintptr_t instance, CMainWindow* mainWindow, win32only::HMENU mainMenu);
    // After every pump: a cursor more than one pixel below the drop-down closes it.
    void CheckCursor();
    bool IsClosed() const { return m_closed; }
    bool IsSlidDown() const { return m_slidDown; }
    win32only::HWND GetHandle() const { return m_window.GetHandle(); }

    intptr_t WindowProc(win32only::HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
    void OnCreate(win32only::HWND hwnd);
    void OnTimer(win32only::HWND hwnd);
    bool CursorBelow(win32only::HWND hwnd) const;

    win32only::CWindow m_window;
    win32only::CTimer m_timer;
    uint32_t m_created = 0;
    bool m_slidDown = false;
    bool m_closed = true;
    int32_t m_width = 0;
    int32_t m_height = 0;
    win32only::HMENU m_menu = 0;
    CMainWindow* m_mainWindow = nullptr;
};

}  // namespace mainwindow
