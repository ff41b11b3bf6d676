/*
 * Builds the main window's menu bar and key table, inserts extra items into existing menus, and
 * runs the full-screen window that borrows the bar. Insertion works by position, so AddDebugItems
 * counts on the layout LoadMainMenu builds. The drop-down is driven by messages: Show creates it,
 * WM_CREATE sizes it and starts the timer, timer messages move it down, and a posted kCloseMessage
 * destroys it. It passes commands on to the main window, and WM_DESTROY detaches the bar and makes
 * Show possible again.
 */
#include "shell/mainwindow/menus.h"

#include "foundation/common/codepage.h"
#include "platform/clock.h"
#include "shell/mainwindow/mainwindow.h"

namespace mainwindow {
namespace pw = platform::window;
using namespace pw::win;

namespace {

constexpr const char* kDropDownClass = "TamselRunFullScreenMenuClass";
// WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
constexpr uint32_t kDropDownStyle = 0x80CB0000;
// The client height the drop-down is made with before it shrinks to caption and menu bar.
constexpr int32_t kDropDownSpare = 32;
constexpr size_t kTitleBytes = 255;
constexpr const char* kResetPlacementText = "ｳｨﾝﾄﾞｳの位置とｻｲｽﾞを初期化(&I)";

// Appends: the position passed is the current item count, one past the last item.
void Item(pw::MenuHandle menu, const char* utf8, uint32_t id) {
    pw::MenuItem item;
    item.id = id;
    item.text = common::Cp932(utf8);
    pw::InsertMenuItem(menu, static_cast<uint32_t>(pw::GetMenuItemCount(menu)), item);
}

void Separator(pw::MenuHandle menu, uint32_t position) {
    pw::MenuItem item;
    item.type = pw::MFT_SEPARATOR;
    pw::InsertMenuItem(menu, position, item);
}

void Popup(pw::MenuHandle bar, const char* utf8, pw::MenuHandle popup) {
    pw::MenuItem item;
    item.text = common::Cp932(utf8);
    item.subMenu = popup;
    pw::InsertMenuItem(bar, static_cast<uint32_t>(pw::GetMenuItemCount(bar)), item);
}

}  // namespace

win32only::HMENU LoadMainMenu() {
    // Each separator's position equals the number of entries before it. The finished popup has
    // screenshot at 0, title at 2, reset at 4 and quit at 6, with separators at 1, 3 and 5.
    const pw::MenuHandle system = pw::CreateMenu();
    Item(system, "画像保存(&S)...\tAlt+S", command::kScreenshot);
    Separator(system, 1);
    Item(system, "タイトル画面に戻る(&R)\tAlt+R", command::kBackToTitle);
    Separator(system, 3);
    // The system menu's reset too: most desktops keep Alt+Space for their own window menu.
    Item(system, kResetPlacementText, command::kResetPlacement);
    Separator(system, 5);
    Item(system, "ゲームを終了する(&X)\tAlt+F4", command::kQuit);
    const pw::MenuHandle help = pw::CreateMenu();
    Item(help, "プレイングマニュアル(&M)", command::kManual);
    Separator(help, 1);
    Item(help, "バージョン情報(&A)", command::kVersion);
    const pw::MenuHandle bar = pw::CreateMenu();
    Popup(bar, "システム(&S)", system);
    Popup(bar, "ヘルプ(&H)", help);
    return bar;
}

std::vector<win32only::CAccelerator::SEntry> AcceleratorTable() {
    using A = win32only::CAccelerator;
    // Reload, title and screenshot have key ids apart from their menu ids, so the receiver can
    // tell a key from a menu choice.
    return {
        {0, VK_F11, static_cast<uint16_t>(command::kToggleFullScreenF11)},
        {A::kAlt, VK_RETURN, static_cast<uint16_t>(command::kToggleFullScreenAltEnter)},
        {A::kAlt, 'L', static_cast<uint16_t>(command::kReloadKey)},
        {A::kAlt, 'R', static_cast<uint16_t>(command::kBackToTitleKey)},
        {A::kAlt, 'S', static_cast<uint16_t>(command::kScreenshotKey)},
    };
}

void AddResetPlacementItem(win32only::HMENU systemMenu) {
    pw::MenuItem item;
    item.id = command::kResetPlacement;
    item.text = common::Cp932(kResetPlacementText);
    pw::InsertMenuItem(systemMenu, 0, item);
    Separator(systemMenu, 1);
}

void AddDebugItems(win32only::HMENU mainMenu) {
    pw::MenuItem first;
    if (!pw::GetMenuItem(mainMenu, 0, true, first) || !first.subMenu) return;
    const pw::MenuHandle system = first.subMenu;
    auto insert = [&](uint32_t position, const char* utf8, uint32_t id) {
        pw::MenuItem item;
        item.id = id;
        item.text = common::Cp932(utf8);
        pw::InsertMenuItem(system, position, item);
    };
    // Inserted in ascending order, so each position already counts the ones before it. The new
    // separator follows the title item at 2; the old one moves from 3 to 8, reset to 9 and quit to
    // 11.
    Separator(system, 3);
    insert(4, "リロード(&L)\tAlt+L", command::kReload);
    Separator(system, 5);
    insert(6, "スナップショット(&N)...", command::kSnapshotSave);
    insert(7, "スナップショットの読み込み(&P)...", command::kSnapshotLoad);
}

// ---- The full-screen drop-down ------------------------------------------------------------------------

CFullScreenMenu::~CFullScreenMenu() { m_window.SetCallback(nullptr); }

bool CFullScreenMenu::Show(win32only::HWND parent, std::uintptr_t, CMainWindow* mainWindow, win32only::HMENU mainMenu) {
    if (!m_closed) return false;
    std::string title = pw::GetWindowText(parent);
    if (title.size() > kTitleBytes) title.resize(kTitleBytes);
    m_width = pw::GetSystemMetrics(SM_CXSCREEN);
    // Only a starting height, which OnCreate corrects by the real client area. With a caption of
    // 22, a frame of 3 and a menu of 20 it is 22 + 6 + 20 + 32 = 80.
    m_height = pw::GetSystemMetrics(SM_CYCAPTION) + 2 * pw::GetSystemMetrics(SM_CYFIXEDFRAME) +
               pw::GetSystemMetrics(SM_CYMENU) + kDropDownSpare;
    m_mainWindow = mainWindow;
    m_menu = mainMenu;
    m_window.SetClassName(kDropDownClass);
    m_window.SetStyle(kDropDownStyle);
    m_window.SetWindowName(title);
    m_window.SetParent(parent);
    m_window.SetMenu(mainMenu);
    m_window.SetCallback(this);
    m_window.SetRect(0, -m_height, m_width, m_height);
    // Set before Create, because WM_CREATE can reach OnCreate while Create still runs. A failure
    // sets m_closed back so that a later Show can try again.
    m_closed = false;
    m_slidDown = false;
    if (!m_window.Create()) {
        m_closed = true;
        return false;
    }
    const win32only::HWND h = m_window.GetHandle();
    pw::SetFocus(h);
    pw::SetForegroundWindow(h);
    pw::ShowWindow(h, SW_SHOWMAXIMIZED);
    return true;
}

bool CFullScreenMenu::CursorBelow(win32only::HWND hwnd) const {
    pw::Point p;
    pw::Rect r;
    // False when the cursor or the rectangle cannot be read, so a failed query does not close the
    // menu. With the bottom at 48, row 49 is still tolerated and row 50 counts as below.
    return pw::GetCursorPos(p) && pw::GetWindowRect(hwnd, r) && p.y > r.bottom + 1;
}

void CFullScreenMenu::CheckCursor() {
    const win32only::HWND h = m_window.GetHandle();
    if (!m_closed && h && CursorBelow(h)) pw::PostMessage(h, kCloseMessage, 0, 0);
}

void CFullScreenMenu::OnCreate(win32only::HWND hwnd) {
    pw::EnableMenuItem(pw::GetSystemMenu(hwnd), SC_MOVE, false);
    // Only the caption, the frame and the menu bar stay.
    pw::Rect client;
    pw::GetClientRect(hwnd, client);
    // Takes the client area off: a window 80 high with a client height of 32 becomes 48.
    m_height -= client.Height();
    // Its maximised place: just above the top edge, so the slide starts with its bottom on row 0
    // and a cursor resting there is not taken as leaving below.
    pw::SetWindowPos(hwnd, pw::ZOrder::Unchanged, 0, -m_height, m_width, m_height, SWP_NOZORDER);
    pw::SetMenu(hwnd, m_menu);
    if (m_mainWindow) m_mainWindow->PrepareMenuBar(m_menu);
    pw::DrawMenuBar(hwnd);
    m_timer.Set(hwnd, kTimerId, kTimerMs);
    m_created = platform::GetMilliseconds();
}

// The slide goes one step per timer message, so the game keeps drawing while it runs.
void CFullScreenMenu::OnTimer(win32only::HWND hwnd) {
    // Unsigned subtraction gives the right span even when the millisecond counter wraps past zero.
    const uint32_t elapsed = platform::GetMilliseconds() - m_created;
    if (elapsed < kSlideMs) {
        // Multiplies before dividing, or the integer quotient would stay 0 for the whole slide.
        // With a height of 48, 0 ms gives -48 and 75 ms gives 75 * 48 / 150 - 48 = -24.
        const int32_t y = static_cast<int32_t>(elapsed) * m_height / static_cast<int32_t>(kSlideMs) - m_height;
        pw::SetWindowPos(hwnd, pw::ZOrder::Unchanged, 0, y, m_width, m_height, SWP_NOZORDER);
        if (CursorBelow(hwnd)) pw::PostMessage(hwnd, kCloseMessage, 0, 0);
        return;
    }
    // A timer message need not land on the exact end of the slide, so the final place is set here,
    // once; later timer messages change nothing.
    if (!m_slidDown) {
        pw::SetWindowPos(hwnd, pw::ZOrder::Unchanged, 0, 0, m_width, m_height, SWP_NOZORDER);
        m_slidDown = true;
    }
}

intptr_t CFullScreenMenu::WindowProc(win32only::HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const win32only::HWND main = m_mainWindow ? m_mainWindow->GetHWND() : 0;
    switch (message) {
    case WM_CREATE: OnCreate(hwnd); return 0;
    case WM_INITMENU: pw::EnableMenuItem(pw::GetSystemMenu(hwnd), SC_MOVE, false); return 0;
    case WM_TIMER:
        if (wParam == kTimerId) OnTimer(hwnd);
        return 0;
    case WM_COMMAND:
    case WM_CLOSE:
        // WM_CLOSE is passed on as well, so closing the drop-down also asks the main window to
        // close.
        pw::PostMessage(main, message, wParam, lParam);
        pw::PostMessage(hwnd, kCloseMessage, 0, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_RESTORE) {
            pw::PostMessage(main, message, wParam, lParam);
            pw::PostMessage(hwnd, kCloseMessage, 0, 0);
            return 0;
        }
        return pw::DefWindowProc(hwnd, message, wParam, lParam);
    case kCloseMessage: pw::DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
        m_timer.Kill();
        // The menu bar is the main window's: it outlives this window.
        pw::SetMenu(hwnd, 0);
        m_closed = true;
        return 0;
    default: return pw::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace mainwindow
