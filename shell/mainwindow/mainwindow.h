// The runner's one window: its procedure, the pump the script drives, closing with confirmation,
// placement, the aspect-keeping sizing border, scale, free resize, full screen, the window
// settings (WindowSetting.sav), and the small services engines reach by GUID. It is also where
// finished frames are shown (graphdevice::IPresentTarget). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/windowservices.h"
#include "foundation/win32only/displaysetting.h"
#include "foundation/win32only/window.h"
#include "graphengine/device/presenttarget.h"
#include "shell/input/joystick.h"
#include "shell/input/mousecursor.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "shell/mainwindow/inputstring.h"
#include "shell/mainwindow/mainview.h"
#include "shell/mainwindow/menus.h"
#include "shell/mainwindow/windowsetting.h"

namespace mainwindow {

class CMainWindow;

// ---- The services, each a face of the window -------------------------------------------------------

template <class W>
class CWinMsg final : public IWinMsg {
public:
    explicit CWinMsg(W* window) : m_window(window) {}
    bool Pump() override { return m_window->IsRunning() && m_window->PumpMessages(); }

private:
    W* m_window;
};

template <class W>
class CShutdown final : public IShutdown {
public:
    explicit CShutdown(W* window) : m_window(window) {}
    void Shutdown() override { m_window->EndGameOnRequest(); }

private:
    W* m_window;
};

template <class W>
class CWindowSettingProxy final : public IWindowSetting {
public:
    explicit CWindowSettingProxy(W* window) : m_window(window) {}
    bool Set(int32_t id, int32_t value) override { return m_window->SetSetting(id, value); }
    bool Get(int32_t id, int32_t* value) override { return m_window->GetSetting(id, value); }

private:
    W* m_window;
};

class CWindowActiveState final : public IWindowActiveState {
public:
    explicit CWindowActiveState(const bool* active) : m_active(active) {}
    bool IsActive() override { return *m_active; }

private:
    const bool* m_active;
};

template <class W>
class COpenWeb final : public IOpenWeb {
public:
    explicit COpenWeb(W* window) : m_window(window) {}
    void OpenURL(const char* address) override { m_window->OpenURL(address); }
    void OpenFile(const char* path) override { m_window->OpenFile(path); }

private:
    W* m_window;
};

template <class W>
class CInputDevice final : public IInputDevice {
public:
    explicit CInputDevice(W* window) : m_window(window) {}
    bool GetCursorPos(int32_t* x, int32_t* y) override { return m_window->GetCursorInView(x, y); }

private:
    W* m_window;
};

template <class W>
class CMouseCursorPos final : public IMouseCursorPos {
public:
    explicit CMouseCursorPos(W* window) : m_window(window) {}
    bool SetCursorPos(int32_t x, int32_t y) override { return m_window->SetCursorInView(x, y); }

private:
    W* m_window;
};

// Whole notches of the wheel: WM_MOUSEWHEEL adds its delta to a remainder that gives a count per
// 120 either way.
class CMouseWheel final : public IMouseWheel {
public:
    void Add(int32_t delta);
    void Reset() override { m_forward = m_backward = 0; }
    int32_t GetForward() override { return m_forward; }
    int32_t GetBackward() override { return m_backward; }

private:
    int32_t m_forward = 0;
    int32_t m_backward = 0;
    int32_t m_remainder = 0;
};

// The screensaver is held off for 30 s after each Set(true).
class CDisableScreensaver final : public IDisableScreensaver {
public:
    static constexpr uint32_t kHoldMs = 29999;
    CDisableScreensaver();
    void Set(bool on) override;
    bool IsActive() override;

private:
    bool m_on = false;
    uint32_t m_stamp = 0;
};

// The mouse cursor's options and the game's hide request, answered by the input engine's cursor
// object once one is attached; without one, Set and Get answer false.
class CMouseCursorConfigProxy final : public IMouseCursorConfig {
public:
    void Attach(IMouseCursorConfig* cursor) { m_cursor = cursor; }
    bool Set(int32_t id, int32_t value) override { return m_cursor && m_cursor->Set(id, value); }
    bool Get(int32_t id, int32_t* value) override { return m_cursor && m_cursor->Get(id, value); }

private:
    IMouseCursorConfig* m_cursor = nullptr;
};

class CHideMouseCursorByGameProxy final : public IHideMouseCursorByGame {
public:
    void Attach(IHideMouseCursorByGame* cursor) { m_cursor = cursor; }
    void Set(bool hide) override {
        if (m_cursor) m_cursor->Set(hide);
    }
    bool Get() override { return m_cursor && m_cursor->Get(); }

private:
    IHideMouseCursorByGame* m_cursor = nullptr;
};

// Called at the start of every pump the script asks for (one frame of a game); okbrun counts
// frames with it for --max-frames. Null removes it. Main thread only.
void SetPumpObserver(void (*observer)());

// Ends the game as the player's close without the question ends it, writing what a close writes
// (a frame or time limit): the next pump takes it, and modal loops give way to it
// (platform::EndPending). Any thread.
void RequestEndAsClose();
// A run's limits begin (a process may run several, in tests): a request left from an earlier run
// is forgotten. A signal's end stays.
void ForgetEndAsClose();

// ---- The window -------------------------------------------------------------------------------------

class CMainWindow final : public win32only::CWindowCallback,
                          public common::SuicideRefCounter<IMainWindow>,
                          public graphdevice::IPresentTarget {
public:
    // The private message that saves the settings and destroys the window.
    static constexpr uint32_t kEndGameMessage = 0x7FFF;
    // Messages from companion tools, forwarded to the script in debug mode.
    static constexpr uint32_t kToolMessageFirst = 0x8A00;
    static constexpr uint32_t kToolMessageLast = 0x8A03;
    // Private messages: those the window does not handle reach every debug plug-in; the tools'
    // frames are delivered only in this range.
    static constexpr uint32_t kPrivateMessageFirst = 0x400;
    static constexpr uint32_t kPrivateMessageLast = 0xBFFF;
    static constexpr uint32_t kTimerId = 1;
    static constexpr uint32_t kTimerMs = 200;
    // A machine stopped after a fatal error waits this long between pumps for the window's
    // events, instead of pumping a core busy (about one frame at 60 Hz).
    static constexpr uint32_t kStoppedFrameMs = 16;
    // In full screen the cursor resting this long on the top row opens the drop-down menu.
    static constexpr uint32_t kTopEdgeHoverMs = 300;

    CMainWindow();
    ~CMainWindow() override;

    // ---- IMainWindow
    bool Create(IMainSystem* mainSystem) override;
    bool AttachInputDevices() override;
    void AddDebugMenu() override;
    void LoadDebugPlugins(bool buildMenu, bool openDebugger) override;
    bool SetTitle(const char* title) override;
    void SaveSystemData() override;
    void ReleaseView() override;
    void ReleaseGraphicsDevice() override { m_view.ShutDownDevice(); }
    void UnloadDebugPlugins() override;
    int32_t GetExitCode() override { return m_exitCode; }
    void Finish() override;
    bool PumpMessages() override;
    std::uintptr_t GetHWND() override { return m_window.GetHandle(); }
    bool ResetWindowPlacement() override;
    bool IsActive() override;
    bool Redraw() override;
    int32_t GetScaledWidth() override { return m_scaledSize.width; }
    int32_t GetScaledHeight() override { return m_scaledSize.height; }
    int32_t GetViewWidth() override { return m_viewSize.width; }
    int32_t GetViewHeight() override { return m_viewSize.height; }
    bool SetViewSize(int32_t width, int32_t height) override;
    bool SetScale(float scale) override;
    float GetScale() override { return m_setting.scale; }
    bool SetWindowPosition(int32_t x, int32_t y) override;
    int32_t GetWindowX() override;
    int32_t GetWindowY() override;
    bool GetSavedFullScreen() override { return m_setting.savedFullScreen; }
    bool IsFullScreen() override { return m_fullScreen; }
    bool EnterFullScreen() override;
    bool LeaveFullScreen() override;
    bool SetFreeResize(bool on) override;
    bool IsFreeResize() override { return m_freeResize; }
    bool SaveScreenshot(const char* path, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool SetResizable(bool on) override;
    bool IsResizable() override { return m_setting.resizable; }
    void* QueryInterface(const common::GUID* iid) override;
    bool DeleteWindowSetting() override { return m_setting.Delete(); }

    // ---- the window procedure
    intptr_t WindowProc(win32only::HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // ---- IPresentTarget: frames go to the window's client area.
    void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) override;
    bool IsMinimised() override;

    // ---- for the services
    bool IsRunning() const { return m_running; }
    // The player's close (or an end from outside the game) is on its way; the script's own
    // EndGame is not counted.
    bool IsClosing() const { return !m_running && !m_endRequested; }
    void PostEndGame();
    void EndGameNow();
    // The game itself ends the run (IShutdown): a machine stopped by then is not a fatal error.
    void EndGameOnRequest() {
        m_endRequested = true;
        PostEndGame();
    }
    bool SetSetting(int32_t id, int32_t value);
    bool GetSetting(int32_t id, int32_t* value);
    void OpenURL(const char* address);
    void OpenFile(const char* path);
    bool GetCursorInView(int32_t* x, int32_t* y);
    bool SetCursorInView(int32_t x, int32_t y);

    // ---- menus and commands (commands.cpp)
    // A menu bar being shown: the manual item greyed without a manual, the debug plug-ins' popup.
    void PrepareMenuBar(win32only::HMENU menu);
    // <game folder>Manual\index.html, and whether it is a file.
    std::string ManualPath();
    bool HasManual();
    // Asks (when the setting says so), shows the cursor and restarts the game.
    void BackToTitle();
    // The game's name and version in a notice.
    void ShowVersion();
    CFullScreenMenu& DropDownMenu() { return m_fullScreenMenu; }
    CDebugPluginList& DebugPlugins() { return m_debugPlugins; }
    // Hands what the tools sent since the last pump to the window procedure, as their messages.
    void PumpToolLinks();
    CInputString& InputString() { return m_inputString; }
    suvo::CJoystick* Joystick() { return m_joystick.Get(); }
    const std::shared_ptr<suvo::CMouseCursor>& MouseCursor() const { return m_cursor; }
    win32only::HMENU MainMenu() const { return m_mainMenu.Get(); }

    // Placement: 0 placed as asked, 1 placed by the fallback, 2 the window does not fit the
    // screen, 3 no window.
    int32_t Place(bool useSaved, bool useGiven, common::CSize givenSize, common::CPoint givenPosition, bool fallback);
    void RememberPlacement();
    // WM_MOVE, WM_SIZE: the place recorded (see m_seen).
    void OnPlaced();

    CWindowSetting& Setting() { return m_setting; }
    CMainView& View() { return m_view; }
    const CMainView& View() const { return m_view; }

    // ---- screenshots and snapshots (the menu commands call these)
    // Type 0 BMP, 1 JPEG: that rectangle of the current frame, clipped to the view, to the file.
    bool SaveViewImage(const std::string& path, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height);
    // The player's screenshot: asks for a file in the remembered folder and type, saves the whole
    // view, tells the player, remembers folder and type.
    void ScreenshotCommand();
    // The screenshot command on a desktop without a file dialog: `proposed`, or the next free name
    // beside it, told to the player (why, the first time).
    void SaveScreenshotWithoutDialog(const std::string& proposed, int32_t type, const std::string& why);
    // Debug mode: asks for a snapshot file name to save or load and hands it to the script.
    void SnapshotSaveCommand();
    void SnapshotLoadCommand();
    // Tests: called on every pump that gets through; false ends the run like a closed window.
    void SetPumpHook(std::function<bool()> hook) { m_pumpHook = std::move(hook); }

private:
    void OnSize(int32_t width, int32_t height);
    void OnActivate(uintptr_t wParam, intptr_t lParam);
    void OnClose();
    void OnTerminationSignal(const char* signal);
    void OnDesktopLost(const std::string& reason);
    void OnEndGame();
    void OnDestroy();
    bool OnSizing(uint32_t edge, platform::window::Rect& rect);
    void OnDropFiles(uintptr_t drop);
    void OnToolMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ClearKeyboardState();
    bool IsDebugMode();
    void OnCommand(uintptr_t wParam);
    intptr_t OnSysCommand(win32only::HWND hwnd, uintptr_t wParam, intptr_t lParam);
    void OnTimer();
    // Full screen: the cursor on the client's top row (y) long enough opens the drop-down menu.
    void CheckTopEdge(int32_t y);
    // The IME's view offset and scale from the view's place in the client area.
    void UpdateImeTransform();
    // Shows the cursor and lets it go, saving its settings first unless the end's list has just
    // written them (closing, restart).
    void DropMouseCursor(bool save);
    // The frame around the client area the sizing rules assume.
    void ApplyFullScreenStyle(bool on);

    win32only::CWindow m_window;
    uint32_t m_processId = 0;
    int32_t m_exitCode = 0;
    CShutdown<CMainWindow> m_shutdown{this};
    bool m_quit = true;
    CWinMsg<CMainWindow> m_winMsg{this};
    bool m_running = true;
    bool m_fittingSavedPlacement = false;  // Create's placement from WindowSetting.sav
    // The place the player last saw: recorded at every move and size of the window, from the
    // start's placement on, so that any end saves it (minimised too) without asking the window;
    // not while full screen is entered or left (the window passes through places nobody chose).
    struct SSeenPlace {
        bool known = false;
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    SSeenPlace m_seen;
    bool m_placementLive = false;
    bool m_toldNoDialog = false;  // the player knows why screenshots are saved without a dialog
    bool m_switchingFullScreen = false;
    bool m_endRequested = false;
    bool m_desktopLost = false;  // the run ends with kExitDesktopLost
    bool m_active = false;
    CWindowActiveState m_activeState{&m_active};
    bool m_freeResize = false;
    common::CSize m_scaledSize{1280, 720};
    common::CSize m_baseSize{1280, 720};
    common::CSize m_viewSize{1280, 720};
    common::CSize m_clientSize{0, 0};
    CWindowSetting m_setting;
    CWindowSettingProxy<CMainWindow> m_settingProxy{this};
    CMainView m_view;
    CInputDevice<CMainWindow> m_inputDevice{this};
    CMouseWheel m_wheel;
    std::shared_ptr<suvo::CMouseCursor> m_cursor;
    CInputString m_inputString;
    CDisableScreensaver m_screensaver;
    common::CInterfacePtr<suvo::CJoystick> m_joystick;
    CMouseCursorPos<CMainWindow> m_cursorPos{this};
    CMouseCursorConfigProxy m_cursorConfig;
    CHideMouseCursorByGameProxy m_hideCursor;
    int32_t m_captureCount = 0;
    bool m_drawEnabled = false;
    bool m_made = false;  // the window was made: its setting is the player's
    bool m_fullScreen = false;
    CFullScreenMenu m_fullScreenMenu;
    CDebugPluginList m_debugPlugins;
    CShowDPSetting m_showDPSetting;
    bool m_debugPluginsLoaded = false;
    bool m_atTopEdge = false;
    uint32_t m_topEdgeSince = 0;
    win32only::CDisplaySetting m_display;
    win32only::CAccelerator m_accelerator;
    win32only::CMenu m_mainMenu;
    win32only::CTimer m_timer;
    COpenWeb<CMainWindow> m_openWeb{this};
    IMainSystem* m_mainSystem = nullptr;
    // The view was released at shutdown: a window nobody closed goes once the queue is empty.
    bool m_closing = false;
    std::function<bool()> m_pumpHook;
    // Last, so that they leave the end's list before anything they write goes.
    endstore::CEntry m_settingStore;       // once the window is made
    endstore::CEntry m_shownPluginsStore;  // while the debug plug-ins are loaded
    bool m_shownPluginsWritten = false;    // by the end's walk
};

}  // namespace mainwindow
