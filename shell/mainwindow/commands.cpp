// The main window's commands: menu items, accelerators and system commands, back to title, the
// version notice, the manual, the debug items, and the 200 ms timer's work for the cursor, the
// IME and the full-screen drop-down.
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/mainwindow/mainwindow.h"
#include "sound/engine/soundengine.h"

namespace mainwindow {
namespace pw = platform::window;
using namespace pw::win;
using pw::HiWord;
using pw::LoWord;

// Windows puts 1 in the high word of wParam for an accelerator and 0 for a menu item; the two have
// separate id lists here, and other values, such as control notifications, are dropped.
void CMainWindow::OnCommand(uintptr_t wParam) {
    // The game is ending: a key or menu pressed behind Quit must not restart it, open a dialog or
    // change the settings about to be saved.
    if (!m_running) return;
    const uint32_t id = LoWord(wParam);
    const win32only::HWND hwnd = m_window.GetHandle();
    auto reload = [&] {
        // The script reloads itself; outside debug mode the key does nothing.
        if (IsDebugMode()) systemmessages::Push(systemmessages::kReload);
    };
    if (HiWord(wParam) == 1) {
        switch (id) {
        case command::kToggleFullScreenAltEnter:
        case command::kToggleFullScreenF11:
            // The toggle keys are ignored while the drop-down menu is open.
            if (!m_fullScreenMenu.IsClosed()) break;
            if (IsFullScreen())
                LeaveFullScreen();
            else
                EnterFullScreen();
            break;
        case command::kBackToTitleKey: BackToTitle(); break;
        case command::kScreenshotKey: ScreenshotCommand(); break;
        case command::kReloadKey: reload(); break;
        default: break;
        }
        return;
    }
    if (HiWord(wParam) != 0) return;
    switch (id) {
    case command::kScreenshot:
        ScreenshotCommand();
        // The dialog took the input method's settings away.
        m_inputString.Reapply();
        break;
    case command::kBackToTitle: BackToTitle(); break;
    case command::kResetPlacement: ResetWindowPlacement(); break;
    // Goes through WM_CLOSE, so Quit in the menu takes the same path as closing the window.
    case command::kQuit: pw::SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case command::kManual:
        if (HasManual()) m_openWeb.OpenFile(ManualPath().c_str());
        break;
    case command::kVersion: ShowVersion(); break;
    case command::kReload: reload(); break;
    case command::kSnapshotSave: SnapshotSaveCommand(); break;
    case command::kSnapshotLoad: SnapshotLoadCommand(); break;
    default:
        // The reverse of the numbering in PrepareMenuBar: kDebugPluginFirst is slot 0,
        // kDebugPluginFirst + 2 is slot 2. An id in the range without a plug-in does nothing,
        // since OpenPlugin checks the slot.
        if (id >= command::kDebugPluginFirst && id <= command::kDebugPluginLast)
            m_debugPlugins.OpenPlugin(static_cast<int32_t>(id - command::kDebugPluginFirst));
        break;
    }
}

intptr_t CMainWindow::OnSysCommand(win32only::HWND hwnd, uintptr_t wParam, intptr_t lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF012 becomes 0xF010. An id of our own can only match below if its low four bits
    // are zero.
    const uint32_t command = static_cast<uint32_t>(wParam & 0xFFF0);
    // Back into full screen after the window was minimised there; false when the mode is gone.
    auto reapplyFullScreen = [&] {
        int32_t w = 0, h = 0;
        return m_display.ChangeResolution(m_viewSize.width, m_viewSize.height, w, h);
    };
    switch (command) {
    case command::kResetPlacement: ResetWindowPlacement(); return 0;
    case SC_MINIMIZE:
        // Only the display mode is given back; m_fullScreen stays set here, and that is how
        // SC_RESTORE and SC_MAXIMIZE know to return to full screen.
        if (m_fullScreen) m_display.Restore();
        return pw::DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    case SC_MAXIMIZE:
        // Maximising means full screen in this window. The command is answered with 0 and not
        // passed on, so the default handling never produces an ordinary maximised window.
        if (!m_fullScreen) {
            if (pw::IsIconic(hwnd)) pw::OpenIcon(hwnd);
            EnterFullScreen();
        } else if (pw::IsIconic(hwnd)) {
            // The mode is set before the window opens again, but a failure is acted on only
            // afterwards, so that LeaveFullScreen works on a window that is no longer an icon.
            const bool reapplied = reapplyFullScreen();
            pw::OpenIcon(hwnd);
            if (!reapplied) LeaveFullScreen();
        }
        return 0;
    case SC_RESTORE:
        // Three cases: a minimised full-screen window returns to full screen, a visible one drops
        // back to windowed mode, and a windowed one is simply opened.
        if (m_fullScreen && pw::IsIconic(hwnd)) {
            const bool reapplied = reapplyFullScreen();
            pw::OpenIcon(hwnd);
            if (!reapplied) LeaveFullScreen();
        } else if (m_fullScreen) {
            LeaveFullScreen();
        } else {
            pw::OpenIcon(hwnd);
        }
        return 0;
    case SC_SCREENSAVE:
    case SC_MONITORPOWER:
        // Windows asks before it starts the screensaver or powers the monitor down; keeping the
        // message from DefWindowProc is what holds it off while the lock is active.
        if (m_screensaver.IsActive()) return 1;
        return pw::DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    default: return pw::DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    }
}

void CMainWindow::OnTimer() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (m_cursor) m_cursor->Update(hwnd);
    UpdateImeTransform();
    // Only the inactive state is passed on from here; the timer does not switch the sound back on.
    if (!IsActive()) fenno::SetSoundWindowActive(false);
    // The screensaver lock, on a desktop that never asks the window first.
    pw::SetScreensaverAllowed(!m_screensaver.IsActive());
    // The pointer is looked at only while this window is in front, so resting at the top of the
    // screen over another program does not open the menu.
    if (m_fullScreen && pw::GetForegroundWindow() == hwnd) {
        pw::Point p;
        if (pw::GetCursorPos(p) && pw::ScreenToClient(hwnd, p)) CheckTopEdge(p.y);
    }
}

// Opens the drop-down once the pointer has rested on client row 0 for kTopEdgeHoverMs. The first
// call at the edge only notes the time, later calls measure from it, and leaving the row starts
// the wait over. As the timer makes the calls, the menu can appear up to one tick late.
void CMainWindow::CheckTopEdge(int32_t y) {
    if (y != 0) {
        m_atTopEdge = false;
        return;
    }
    const uint32_t now = platform::GetMilliseconds();
    if (!m_atTopEdge) {
        m_atTopEdge = true;
        m_topEdgeSince = now;
        return;
    }
    if (now - m_topEdgeSince >= kTopEdgeHoverMs && m_fullScreenMenu.IsClosed())
        m_fullScreenMenu.Show(m_window.GetHandle(), 0, this, m_mainMenu.Get());
}

// Maps two opposite corners of the view to client coordinates and derives the offset and scale
// from them, so the input method follows however the view is placed. A view of 1280x720 shown from
// (0, 60) to (1920, 1140) gives the origin (0, 60) and 1920 / 1280 = 1080 / 720 = 1.5 for both
// scales. A view without width or height keeps the scale 1 and avoids dividing by zero.
void CMainWindow::UpdateImeTransform() {
    const common::CSize view = m_view.GetViewSize();
    common::CPoint origin, corner;
    m_view.ViewToClient({0, 0}, origin);
    m_view.ViewToClient({view.width, view.height}, corner);
    const float scaleX = view.width ? static_cast<float>(corner.x - origin.x) / static_cast<float>(view.width) : 1.0f;
    const float scaleY = view.height ? static_cast<float>(corner.y - origin.y) / static_cast<float>(view.height) : 1.0f;
    m_inputString.SetViewTransform(origin.x, origin.y, scaleX, scaleY);
}

void CMainWindow::PrepareMenuBar(win32only::HMENU menu) {
    if (!menu) return;
    if (!HasManual()) pw::EnableMenuItem(menu, command::kManual, false);
    // The debug plug-ins' popup, built anew from their menu names each time.
    if (!m_debugPluginsLoaded || m_debugPlugins.Count() == 0) return;
    const pw::MenuHandle popup = pw::CreateMenu();
    const std::vector<std::string> names = m_debugPlugins.GetMenuNames();
    for (size_t i = 0; i < names.size(); ++i) {
        pw::MenuItem item;
        // The id carries the slot index that OnCommand subtracts out again, so the names must stay
        // in slot order.
        item.id = command::kDebugPluginFirst + static_cast<uint32_t>(i);
        item.text = names[i];
        pw::InsertMenuItem(popup, static_cast<uint32_t>(i), item);
    }
    pw::MenuItem entry;
    entry.text = common::Cp932("デバッグプラグイン(&P)");
    entry.subMenu = popup;
    const int32_t count = pw::GetMenuItemCount(menu);
    // A popup left by an earlier call is recognised by its text and replaced in place; otherwise
    // each call would add another entry to the bar.
    for (int32_t i = 0; i < count; ++i) {
        pw::MenuItem existing;
        if (pw::GetMenuItem(menu, static_cast<uint32_t>(i), true, existing) && existing.subMenu &&
            existing.text == entry.text) {
            pw::SetMenuItem(menu, static_cast<uint32_t>(i), true, entry);
            // Destroyed only after the entry points to the new popup. Once detached, the old one
            // would no longer be freed together with the bar.
            pw::DestroyMenu(existing.subMenu);
            return;
        }
    }
    pw::InsertMenuItem(menu, static_cast<uint32_t>(count), entry);
}

// The folder is joined without a separator because CVormexPath::Set leaves a backslash at its end.
// Without the path service the result is a relative path, which HasManual refuses before it looks
// at the disk.
std::string CMainWindow::ManualPath() {
    auto* paths = m_mainSystem ? static_cast<IVormexPath*>(m_mainSystem->QueryInterface(&iid::IVormexPath)) : nullptr;
    const char* folder = paths ? paths->GetGameFolder() : nullptr;
    return std::string(folder ? folder : "") + "Manual\\index.html";
}

bool CMainWindow::HasManual() {
    auto* paths = m_mainSystem ? static_cast<IVormexPath*>(m_mainSystem->QueryInterface(&iid::IVormexPath)) : nullptr;
    return paths && platform::files::IsFile(ManualPath());
}

// Any answer but Yes leaves the game as it was, so the question comes before the cursor is
// touched. The restart is only requested here, from the main system.
void CMainWindow::BackToTitle() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (m_setting.confirmReturnToTitle &&
        usernotice::AskYesNo(common::Cp932("タイトル画面に戻りますか？\n\n※セーブされていないデータは失われます"),
                             pw::GetWindowText(hwnd)) != usernotice::kIDYES)
        return;
    if (m_cursor) {
        m_cursor->Set(false);
        m_cursor->Show();
    }
    if (m_mainSystem) m_mainSystem->RequestRestart();
}

// A missing main system or ini service leaves its part of the text empty; the notice is shown all
// the same.
void CMainWindow::ShowVersion() {
    auto* ini = m_mainSystem ? static_cast<IVormidIni*>(m_mainSystem->QueryInterface(&iid::IVormidIni)) : nullptr;
    const char* version = m_mainSystem ? m_mainSystem->GetVersionString() : nullptr;
    usernotice::ShowMessage(std::string(ini ? ini->GetGameName() : "") + "\r\n\r\nVersion " + (version ? version : ""));
}

}  // namespace mainwindow
