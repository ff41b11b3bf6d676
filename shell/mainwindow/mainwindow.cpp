#include "shell/mainwindow/mainwindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "adv/msgskip/msgskip.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/openwebdlg.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "foundation/win32only/shellopen.h"
#include "graphengine/device/d3d11.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/namedobjects.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/toollink.h"
#include "shell/input/inputengine.h"
#include "shell/mainsystem/exitstatus.h"
#include "shell/mainsystem/signalwatch.h"
#include "sound/engine/soundengine.h"
#include "vm/vm.h"

namespace mainwindow {

namespace {
// A frame or time limit asked for the end as a close (RequestEndAsClose); the pump takes it.
std::atomic<bool> g_endAsClose{false};
}  // namespace

namespace pw = platform::window;
using namespace pw::win;
using common::CPoint;
using common::CSize;
using pw::HiWord;
using pw::LoWord;

namespace {

constexpr const char* kClassName = "TamselRunWindowClass";
// WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; the caption
// comes with the overlapped style.
constexpr uint32_t kStyle = 0x020F0000;
constexpr const char* kToolMapping = "TamselRunUserMessage";
// Coordinates and sizes stay inside the desktop's 16-bit coordinate space, whatever a damaged
// settings file says.
constexpr int32_t kCoordinateLimit = 32767;

int32_t ClampCoordinate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
}

// The client area is the device's back buffer: a larger one is never drawn.
constexpr int32_t kDeviceSideLimit = static_cast<int32_t>(D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION);

// The saved position lies in the desktop's coordinate space and the device can draw the saved
// client size.
bool CanHoldPlacement(const CWindowSetting& s) {
    const auto inSpace = [](int32_t v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
    return inSpace(s.x) && inSpace(s.y) && s.width <= kDeviceSideLimit && s.height <= kDeviceSideLimit;
}

}  // namespace

// ---- Small services -------------------------------------------------------------------------------

void CMouseWheel::Add(int32_t delta) {
    m_remainder += delta;
    while (m_remainder >= 120) {
        m_remainder -= 120;
        ++m_forward;
    }
    while (m_remainder <= -120) {
        m_remainder += 120;
        ++m_backward;
    }
}

CDisableScreensaver::CDisableScreensaver() : m_stamp(platform::GetMilliseconds()) {}

void CDisableScreensaver::Set(bool on) {
    m_on = on;
    if (on) m_stamp = platform::GetMilliseconds();
}

bool CDisableScreensaver::IsActive() { return m_on && platform::GetMilliseconds() - m_stamp <= kHoldMs; }

// ---- Construction and creation ----------------------------------------------------------------------

CMainWindow::CMainWindow() : m_joystick(new suvo::CJoystick()) { m_joystick->SetScreensaver(&m_screensaver); }

CMainWindow::~CMainWindow() {
    // A window still open at the end goes quietly: its procedure would reach members already gone.
    if (const win32only::HWND hwnd = m_window.GetHandle()) {
        if (mainsystem::MainWindowHandle() == hwnd) mainsystem::SetMainWindowHandle(0);
        m_window.SetCallback(nullptr);
        pw::DestroyWindow(hwnd);
    }
}

bool CMainWindow::Create(IMainSystem* mainSystem) {
    m_quit = false;
    m_mainSystem = mainSystem;
    auto* ini = mainSystem ? static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni)) : nullptr;
    if (!ini) return false;
    m_setting.Load();
    if (!CanHoldPlacement(m_setting)) {
        // Used, it would give a window that never shows a frame, at every start: the default
        // placement instead, and the quit saves that one.
        common::TraceOutputLine(std::string(CWindowSetting::kFileName) + ": the saved window at (" +
                                std::to_string(m_setting.x) + ", " + std::to_string(m_setting.y) + "), " +
                                std::to_string(m_setting.width) + " x " + std::to_string(m_setting.height) +
                                ", is more than the desktop or the graphics device can hold; the default "
                                "placement is used");
        m_setting.ForgetPlacement();
    }

    m_window.SetClassName(kClassName);
    m_window.SetStyle(kStyle);
    // An untitled window reads as nobody's on the task bar: the program's name stands in, as on
    // the notice boxes.
    const std::string gameName = ini->GetGameName() ? ini->GetGameName() : "";
    m_window.SetWindowName(gameName.empty() ? formatconst::kNoticeCaptionWithoutGameName : gameName.c_str());
    m_window.SetCallback(this);
    // Full screen keeps the desktop's mode on this platform, whatever the setting says; the
    // setting is kept and saved for the player all the same.
    m_display.SetMethod(2);

    const float scale = m_setting.scale;
    m_baseSize = {ini->GetViewWidth(), ini->GetViewHeight()};
    m_scaledSize = {static_cast<int32_t>(m_baseSize.width * scale), static_cast<int32_t>(m_baseSize.height * scale)};
    m_viewSize = m_scaledSize;
    m_view.SetViewSize(m_viewSize);

    m_window.SetRect(0, 0, m_scaledSize.width + 2 * pw::GetSystemMetrics(SM_CXFRAME),
                     m_scaledSize.height + 2 * pw::GetSystemMetrics(SM_CYFRAME) + pw::GetSystemMetrics(SM_CYMENU) +
                         pw::GetSystemMetrics(SM_CYCAPTION));
    if (!m_window.Create()) {
        // Nothing shown, the start ended as if the game had: say why, where a launcher reads it too.
        const std::string why = pw::CreateWindowFailure();
        usernotice::Error(common::Cp932("メインウィンドウの作成に失敗しました") +
                          (why.empty() ? std::string() : "\n" + common::Cp932(why)));
        platform::ErrorWrite("tamsel: the main window could not be made" + (why.empty() ? "" : ": " + why) + "\n");
        return false;
    }
    const win32only::HWND hwnd = m_window.GetHandle();
    m_made = true;
    // From here the placement is the player's: every end writes it where the window stood.
    // The place it saves is recorded as the window moves and changes size (m_seen): the end, from
    // whatever thread, asks the window nothing.
    m_settingStore.Join(
        "the window's setting", endstore::EOrder::kWindowSetting,
        [](void* window) {
            auto* self = static_cast<CMainWindow*>(window);
            if (self->m_seen.known) {
                self->m_setting.x = self->m_seen.x;
                self->m_setting.y = self->m_seen.y;
                self->m_setting.width = self->m_seen.width;
                self->m_setting.height = self->m_seen.height;
            }
            return self->m_setting.Save();
        },
        this);
    mainsystem::SetMainWindowHandle(hwnd);
    // Waits elsewhere in the program keep this window answering.
    pw::InstallPumpHook();
    if (m_joystick.IsValid()) {
        m_joystick->SetEnabled(ini->IsUseJoypad());
        m_joystick->Initialize(hwnd, 0);
    }

    m_timer.Set(hwnd, kTimerId, kTimerMs);
    m_processId = platform::process::CurrentProcessId();
    m_accelerator.SetTable(AcceleratorTable());
    if (IsDebugMode()) pw::DragAcceptFiles(hwnd, true);

    // Only the placement read from the file is fitted to this desktop: one the player makes later
    // (leaving full screen, a view size the game sets) stays as the desktop allows it.
    m_fittingSavedPlacement = true;
    const int32_t placed = Place(true, false, {}, {}, false);
    m_fittingSavedPlacement = false;
    m_placementLive = true;
    OnPlaced();
    if (placed == 1 || placed == 2) EnterFullScreen();

    pw::ShowWindow(hwnd, SW_SHOW);
    m_drawEnabled = true;
    m_active = true;
    SetResizable(m_setting.resizable);
    return true;
}

bool CMainWindow::AttachInputDevices() {
    // Without the input engine the cursor proxies answer false and nothing hides the cursor.
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    if (!engine) return true;
    m_cursor = engine->GetMouseCursor();
    m_cursorConfig.Attach(m_cursor.get());
    m_hideCursor.Attach(m_cursor.get());
    if (m_joystick.IsValid()) m_joystick->SetMouseCursor(m_cursor);
    m_cursor->SetTimer(m_mainSystem ? static_cast<ITimer*>(m_mainSystem->QueryInterface(&iid::ITimer)) : nullptr);
    m_cursor->Load();
    return true;
}

void CMainWindow::DropMouseCursor(bool save) {
    if (!m_cursor) return;
    if (save) m_cursor->Save();
    m_cursor->Show();
    m_cursorConfig.Attach(nullptr);
    m_hideCursor.Attach(nullptr);
    if (m_joystick.IsValid()) m_joystick->SetMouseCursor(nullptr);
    m_cursor.reset();
}

void CMainWindow::AddDebugMenu() {
    AddDebugItems(m_mainMenu.Get());
    pw::DrawMenuBar(m_window.GetHandle());
}

void CMainWindow::LoadDebugPlugins(bool buildMenu, bool openDebugger) {
    // A failure leaves the plug-ins loaded before it; the start goes on.
    m_debugPlugins.LoadBuiltInPlugins(m_window.GetHandle());
    m_debugPluginsLoaded = true;
    if (buildMenu) {
        PrepareMenuBar(m_mainMenu.Get());
        pw::DrawMenuBar(m_window.GetHandle());
        if (openDebugger) m_debugPlugins.OpenPlugin(0);
    }
    m_showDPSetting.Load();
    m_debugPlugins.OpenPlugins(m_showDPSetting.GetShownPlugins());
    m_shownPluginsStore.Join(
        "the shown debug plug-ins", endstore::EOrder::kDebugPlugins,
        [](void* window) {
            auto* self = static_cast<CMainWindow*>(window);
            self->m_showDPSetting.SetShownPlugins(self->m_debugPlugins.GetOpenPluginIndices());
            self->m_shownPluginsWritten = true;
            return self->m_showDPSetting.Save();
        },
        this);
}

void CMainWindow::UnloadDebugPlugins() {
    if (!m_debugPluginsLoaded) return;
    // The end's walk wrote them already (or told why not): once is enough.
    if (!m_shownPluginsWritten) endstore::SaveNow(m_shownPluginsStore);
    m_shownPluginsStore.Leave();
    m_debugPlugins.CloseEveryPlugin();
}

void CMainWindow::PumpToolLinks() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (!hwnd) return;
    platform::PollToolLinks([&](uint64_t id, const platform::SToolFrame& frame) {
        // A tool may speak only in the private range: nothing below it (closing, commands, input)
        // and not the window's own end-of-game message.
        if (frame.message < kPrivateMessageFirst || frame.message > kPrivateMessageLast ||
            frame.message == kEndGameMessage)
            return;
        const intptr_t lParam =
            debugplugin::IsAnnounce(frame.message) ? static_cast<intptr_t>(id) : static_cast<intptr_t>(frame.lParam);
        pw::SendMessage(hwnd, frame.message, static_cast<uintptr_t>(frame.wParam), lParam);
    });
}

bool CMainWindow::SetTitle(const char* title) {
    const win32only::HWND hwnd = m_window.GetHandle();
    return hwnd && pw::SetWindowText(hwnd, title ? title : "");
}

void CMainWindow::SaveSystemData() {
    // A store the script never touched holds nothing of the player's.
    if (commonsystemdata::CCommonSystemData* store = commonsystemdata::GetCommonSystemData(); store && store->IsInUse())
        store->Save();
    if (msgskip::CMsgSkip* skip = msgskip::GetMsgSkip()) skip->Save();
}

void CMainWindow::ReleaseView() {
    m_view.ReleaseEngine();
    m_closing = true;
}

// The main system calls Finish before a restart takes the engines down: the way back to the
// title is an end for the stores. Every store is written as a close writes it (the common data,
// the read marks, the cursor, the volumes, PassRegister, an open file, the window's setting), so
// the restarted game finds them as the player left them. Left unwritten, the common data and the
// read marks set since the start were lost to every restart: an "ending seen" flag, the pages read.
void CMainWindow::Finish() {
    endstore::SaveAll();
    if (m_freeResize) SetFreeResize(false);
    m_view.ReleasePlugins();
    // The walk wrote the cursor settings: once is enough.
    DropMouseCursor(false);
}

bool CMainWindow::IsDebugMode() {
    auto* debug = m_mainSystem ? static_cast<IDebugMode*>(m_mainSystem->QueryInterface(&iid::IDebugMode)) : nullptr;
    return debug && debug->IsDebugMode();
}

// ---- The pump and the frame ------------------------------------------------------------------------

namespace {

// Each pump hands the script at most one key or button transition; the rest wait for the next.
bool EndsPump(uint32_t message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return true;
    default: return false;
    }
}

}  // namespace

namespace {
void (*g_pumpObserver)() = nullptr;

// The machine runs nothing more until a player closes the window: paused with its continue flag
// clear, as a fatal error's 停止 leaves it (and the game's own end on its way out).
bool MachineStopped() {
    vormelvm::CPellamVM* vm = vormelvm::GetVM();
    return vm && vm->GetRunState() == vormelvm::kPaused && !vm->GetContinue();
}
}  // namespace

void SetPumpObserver(void (*observer)()) { g_pumpObserver = observer; }

void RequestEndAsClose() {
    g_endAsClose.store(true);
    platform::SetEndPending();
}

void ForgetEndAsClose() {
    g_endAsClose.store(false);
    platform::ClearEndPending();
}

bool CMainWindow::PumpMessages() {
    if (g_pumpObserver) g_pumpObserver();
    if (m_quit) return false;
    // The ends are taken before a pending restart stops the machine: the main system does not
    // restart a game whose end is on its way.
    if (const char* signal = platform::TakeTerminationRequest()) OnTerminationSignal(signal);
    if (const std::string lost = pw::TakeDesktopLoss(); !lost.empty()) OnDesktopLost(lost);
    if (g_endAsClose.exchange(false)) {
        // A game already on its way out ends with the quit alone.
        if (m_running && m_window.GetHandle())
            EndGameNow();
        else
            pw::PostQuitMessage(mainsystem::kExitEnded);
    }
    // Another thread's escaped exception ends the game from here, the main thread's safe place.
    fatalend::EndIfHandedOver();
    if (m_mainSystem && m_mainSystem->IsRestartRequested()) return false;
    pw::Message m;
    bool emptied = true;
    while (pw::PeekMessage(m, true)) {
        if (m.message == WM_QUIT) {
            m_exitCode = static_cast<int32_t>(m.wParam);
            // A window closed after a fatal error ends the run as a windowless run ends then.
            if (m_desktopLost) {
                m_exitCode = mainsystem::kExitDesktopLost;
            } else if (m_exitCode == mainsystem::kExitEnded && !m_endRequested && MachineStopped()) {
                common::TraceOutputLine("the script stopped after a fatal error; the window was closed");
                m_exitCode = mainsystem::kExitFatalError;
            }
            m_quit = true;
            return false;
        }
        if (!m_accelerator.IsLoaded() || !m_accelerator.Translate(m_window.GetHandle(), m)) {
            pw::TranslateMessage(m);
            pw::DispatchMessage(m);
        }
        if (EndsPump(m.message)) {
            emptied = false;
            break;
        }
    }
    if (m_debugPluginsLoaded) PumpToolLinks();
    pw::EndOfPump();
    m_fullScreenMenu.CheckCursor();
    // The run ended without the window being closed (a failed start, a script that stopped): the
    // window goes without saving its settings, which ends the pump. Only once the queue is empty:
    // an end-of-game message behind a click or a key saves them first.
    if (m_closing && emptied && m_window.GetHandle()) {
        pw::DestroyWindow(m_window.GetHandle());
        return PumpMessages();
    }
    // A window that was never made (its start failed) has nothing to serve: the shutdown's pump
    // ends here, where it spun for ever.
    if (m_closing && !m_window.GetHandle()) {
        m_quit = true;
        return false;
    }
    // The stepped capture of a scripted run (--pcm-out) is driven from here; every other sink keeps
    // time on its own.
    fenno::PumpSoundOutput();
    if (platform::CurrentBackend() == platform::Backend::Headless) {
        // A machine paused with its continue flag cleared waits for a player to close the window;
        // without a display nobody will.
        if (MachineStopped()) {
            common::TraceOutputLine("the script stopped after a fatal error; without a window the run ends");
            // As the close that ends a stopped game in a window: every store is written.
            if (m_running) {
                m_running = false;
                endstore::SaveAll();
            }
            m_quit = true;
            m_exitCode = mainsystem::kExitFatalError;
            return false;
        }
    } else if (MachineStopped()) {
        // The stopped machine pumps in a loop of its own: wait a frame for the window's events
        // rather than keep a core busy until the window is closed.
        platform::SleepUnlessEndPending(kStoppedFrameMs);
    }
    if (m_pumpHook && !m_pumpHook()) {
        m_quit = true;
        return false;
    }
    return true;
}

bool CMainWindow::Redraw() { return m_view.Render(this, 0, m_setting.filterMode, IsDebugMode()); }

void CMainWindow::PostEndGame() {
    m_running = false;
    pw::PostMessage(m_window.GetHandle(), kEndGameMessage, 0, 0);
}

// An end from outside the game (a signal, a limit, a lost desktop) writes at once, here in the
// pump, ahead of what the queue still holds (a backlog behind a modal box, frames to paint): the
// signal's watch and the time limit wait for nothing the player would.
void CMainWindow::EndGameNow() {
    m_running = false;
    pw::SendMessage(m_window.GetHandle(), kEndGameMessage, 0, 0);
}

// ---- The window procedure ---------------------------------------------------------------------------

intptr_t CMainWindow::WindowProc(win32only::HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_CREATE:
        m_inputString.SetWindow(hwnd);
        m_mainMenu.Attach(LoadMainMenu(), true);
        PrepareMenuBar(m_mainMenu.Get());
        pw::SetMenu(hwnd, m_mainMenu.Get());
        AddResetPlacementItem(pw::GetSystemMenu(hwnd));
        // An event script's points are pixels of the game's picture, wherever and at whatever
        // scale the view shows it (at a saved scale of 0.5 the view is drawn at half the size).
        pw::SetViewToClient(
            hwnd,
            [](void* self, pw::Point view, pw::Point& client) {
                CPoint p;
                auto* window = static_cast<CMainWindow*>(self);
                window->m_view.PictureToClient({view.x, view.y}, window->m_baseSize, window->m_scaledSize, p);
                client = {p.x, p.y};
                return true;
            },
            this);
        return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            OnSize(LoWord(static_cast<uintptr_t>(lParam)), HiWord(static_cast<uintptr_t>(lParam)));
            OnPlaced();
        }
        return 0;
    case WM_MOVE: OnPlaced(); return 0;
    case WM_ACTIVATE: OnActivate(wParam, lParam); return 0;
    case WM_SETFOCUS: ClearKeyboardState(); return 0;
    case WM_PAINT:
        // Exposed or painted black: the window no longer shows the last frame.
        m_view.ForgetShownFrame();
        if (!m_view.IsBusy() && !m_view.HasFailed() && m_view.HasDevice()) {
            pw::ValidateRect(hwnd);
            Redraw();
        } else {
            pw::PaintBlack(hwnd);
        }
        return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_KEYDOWN: {
        const int vk = static_cast<int>(wParam);
        if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || !m_cursor) return 0;
        pw::Point p;
        pw::Rect c;
        if (pw::GetCursorPos(p) && pw::ScreenToClient(hwnd, p) && pw::GetClientRect(hwnd, c) && p.x >= 0 && p.y >= 0 &&
            p.x < c.right && p.y < c.bottom)
            m_cursor->OnInput();
        return 0;
    }
    case WM_KEYUP: {
        const int vk = static_cast<int>(wParam);
        if (vk == VK_SHIFT || vk == VK_NUMLOCK || vk == VK_LSHIFT || vk == VK_RSHIFT) {
            // Releasing Shift over a held keypad key would leave the key marked as down.
            uint8_t keys[256];
            pw::GetKeyboardState(keys);
            for (int k = VK_NUMPAD0; k <= VK_NUMPAD9; ++k) keys[k] = 0;
            for (int k : {VK_DECIMAL, VK_INSERT, VK_DELETE, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT,
                          VK_HOME, VK_UP, VK_PRIOR})
                keys[k] = 0;
            pw::SetKeyboardState(keys);
        }
        return 0;
    }
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wParam & 0xFF);
        if (c != 127 && (c >= 0x80 || c > 31)) {
            const char text[2] = {static_cast<char>(c), '\0'};
            m_inputString.AppendText(text);
        }
        return pw::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        m_inputString.SetComposing(message == WM_IME_STARTCOMPOSITION);
        return pw::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam, lParam);
    case WM_TIMER:
        if (wParam == kTimerId) OnTimer();
        return 0;
    case WM_COMMAND: OnCommand(wParam); return 0;
    case WM_MENUSELECT:
        if (m_cursor) m_cursor->SetMenuOpen(!(HiWord(wParam) == 0xFFFF && lParam == 0));
        return 0;
    case WM_MOUSEMOVE:
        if (m_cursor) m_cursor->Update(hwnd);
        if (m_fullScreen && pw::GetForegroundWindow() == hwnd) CheckTopEdge(pw::YFromLParam(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_captureCount == 0) pw::SetCapture(hwnd);
        ++m_captureCount;
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (m_captureCount >= 1 && --m_captureCount == 0) pw::ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL: m_wheel.Add(static_cast<int16_t>(HiWord(wParam))); return 0;
    case WM_SIZING:
        if (OnSizing(static_cast<uint32_t>(wParam), *reinterpret_cast<pw::Rect*>(lParam))) return 1;
        return pw::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_DROPFILES: OnDropFiles(wParam); return 0;
    case kEndGameMessage: OnEndGame(); return 0;
    default: break;
    }
    if (message >= kToolMessageFirst && message <= kToolMessageLast) {
        OnToolMessage(message, wParam, lParam);
        return 0;
    }
    if (message >= kPrivateMessageFirst) m_debugPlugins.BroadcastMessage(hwnd, message, wParam, lParam);
    return pw::DefWindowProc(hwnd, message, wParam, lParam);
}

void CMainWindow::ClearKeyboardState() {
    uint8_t keys[256] = {};
    pw::SetKeyboardState(keys);
}

void CMainWindow::OnSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    if (width == m_clientSize.width && height == m_clientSize.height) return;
    m_clientSize = {width, height};
    m_view.SetClientSize(m_clientSize);
    if (m_freeResize) {
        m_viewSize = m_clientSize;
        m_view.SetViewSize(m_viewSize);
    }
    if (!m_drawEnabled && !(m_freeResize && m_view.HasDevice())) return;
    if (m_view.HasDevice()) {
        if (!m_view.ReleaseDeviceObjects())
            usernotice::Error(common::Cp932("ウィンドウサイズ変更時のDirect3Dデバイス解放に失敗しました"));
        else if (!m_view.RestoreDeviceObjects())
            usernotice::Error(common::Cp932("ウィンドウサイズ変更時のDirect3Dデバイス再構築に失敗しました"));
    } else {
        Redraw();
    }
}

void CMainWindow::OnActivate(uintptr_t wParam, intptr_t lParam) {
    const win32only::HWND hwnd = m_window.GetHandle();
    const bool activated = LoWord(wParam) != WA_INACTIVE && HiWord(wParam) == 0;
    if (activated) {
        ClearKeyboardState();
        m_active = true;
        pw::SetFocus(hwnd);
        pw::InvalidateRect(hwnd);
        // Sound that stops in the background comes back (the timer below takes it away again).
        fenno::SetSoundWindowActive(true);
    } else {
        m_active = false;
        // The window activated instead (lParam) is another program's: none of ours are named.
        const bool otherProgram = lParam == 0;
        if (m_setting.minimizeOnDeactivate && m_fullScreen && LoWord(wParam) == WA_INACTIVE && otherProgram) {
            m_display.Restore();
            pw::ShowWindow(hwnd, SW_MINIMIZE);
        }
        if (m_captureCount > 0) pw::ReleaseCapture();
        m_captureCount = 0;
    }
    if (m_joystick.IsValid()) m_joystick->SetActive(activated);
}

void CMainWindow::OnClose() {
    // Closed again behind Quit: the game is ending already, nothing to ask.
    if (!m_running) return;
    if (systemmessages::TakesCloseRequests()) {
        systemmessages::Push(systemmessages::kCloseRequest);
        return;
    }
    const win32only::HWND hwnd = m_window.GetHandle();
    if (m_setting.confirmQuit &&
        usernotice::AskYesNo(common::Cp932("ゲームを終了しますか？\n\n※セーブされていないデータは失われます"),
                             pw::GetWindowText(hwnd)) != usernotice::kIDYES)
        return;
    PostEndGame();
}

// kill, Ctrl+C or a desktop's logout: the player's close without the question (and without the
// script's say), so that the settings, read marks and volumes of the session are written.
void CMainWindow::OnTerminationSignal(const char* signal) {
    common::TraceOutputLine(std::string(signal) + ": the game ends as a close of its window ends it");
    if (m_running && m_window.GetHandle()) EndGameNow();
}

// The desktop went away (its connection broke, or another program destroyed the window): nobody
// is left to answer a question or read a notice, so the game ends as a close without the question
// ends it, writing what a close writes, with a status of its own.
void CMainWindow::OnDesktopLost(const std::string& reason) {
    const std::string line = reason + ": the game ends as a close of its window ends it (exit status " +
                             std::to_string(mainsystem::kExitDesktopLost) + ")";
    common::TraceOutputLine(line);
    platform::ErrorWrite("tamsel: " + line + "\n");
    m_desktopLost = true;
    if (m_running && m_window.GetHandle()) EndGameNow();
}

void CMainWindow::OnEndGame() {
    mainsystem::NoteClosing();
    if (m_mainSystem) m_mainSystem->ClearCallbacks();
    // Every store of the game in the end's one order, the window's setting first: the same walk
    // every other end makes.
    endstore::SaveAll();
    // The game is over: a modal loop or a wait the main thread is still in gives way, so that the
    // script comes back to the pump that quits. A close taken by a dialog's wait (it pumps the
    // window) left the process waiting for an answer behind a window already gone.
    platform::SetEndPending();
    DropMouseCursor(false);
    m_display.Restore();
    const win32only::HWND hwnd = m_window.GetHandle();
    pw::ShowWindow(hwnd, SW_HIDE);
    pw::DestroyWindow(hwnd);
}

void CMainWindow::OnDestroy() {
    m_mainMenu.Attach(0, false);
    m_running = false;
    if (m_captureCount > 0) pw::ReleaseCapture();
    m_captureCount = 0;
    if (m_joystick.IsValid()) {
        m_joystick->Clear();
        m_joystick.Reset();
    }
    m_timer.Kill();
    if (mainsystem::MainWindowHandle() != 0) mainsystem::SetMainWindowHandle(0);
    pw::PostQuitMessage(0);
}

void CMainWindow::OnDropFiles(uintptr_t drop) {
    if (IsDebugMode()) {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; pw::DragQueryFile(drop, i, name); ++i) names.push_back(name);
        if (!names.empty()) {
            systemmessages::Push(systemmessages::kDroppedFiles);
            systemmessages::Push(static_cast<int32_t>(names.size()));
            for (const std::string& n : names) systemmessages::PushText(n);
        }
    }
    pw::DragFinish(drop);
}

void CMainWindow::OnToolMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!IsDebugMode()) return;
    std::string text;
    const bool withText = message == kToolMessageFirst + 1 || message == kToolMessageLast;
    if (withText) {
        platform::process::SharedMemory memory;
        if (!platform::process::OpenSharedMemory(kToolMapping, memory)) return;
        const char* p = static_cast<const char*>(memory.view);
        // The text ends at its NUL, or at the end of the block when a tool left none.
        text.assign(p, strnlen(p, memory.size));
        platform::process::CloseSharedMemory(memory);
    }
    systemmessages::Push(systemmessages::kToolMessage);
    systemmessages::Push(static_cast<int32_t>(message));
    systemmessages::Push(static_cast<int32_t>(wParam));
    systemmessages::Push(static_cast<int32_t>(lParam));
    if (withText) systemmessages::PushText(text);
}

// ---- Sizes, placement, full screen --------------------------------------------------------------------

bool CMainWindow::OnSizing(uint32_t edge, pw::Rect& r) {
    if (m_freeResize || m_fullScreen || m_viewSize.width < 1 || m_viewSize.height < 1) return false;
    const int32_t vx = pw::GetSystemMetrics(SM_XVIRTUALSCREEN), vy = pw::GetSystemMetrics(SM_YVIRTUALSCREEN);
    auto keepTop = [&] {
        if (r.top < vy) {
            r.bottom += vy - r.top;
            r.top = vy;
        }
    };
    auto keepLeft = [&] {
        if (r.left < vx) {
            r.right += vx - r.left;
            r.left = vx;
        }
    };
    keepTop();
    keepLeft();
    const int32_t frameW = 2 * pw::GetSystemMetrics(SM_CXFRAME);
    const int32_t frameH =
        pw::GetSystemMetrics(SM_CYMENU) + 2 * pw::GetSystemMetrics(SM_CYFRAME) + pw::GetSystemMetrics(SM_CYCAPTION);
    const int64_t cw = r.Width() - frameW, ch = r.Height() - frameH;
    const int64_t W = m_viewSize.width, H = m_viewSize.height;
    const int32_t maxW = pw::GetSystemMetrics(SM_CXMAXTRACK), maxH = pw::GetSystemMetrics(SM_CYMAXTRACK);

    // One axis follows the other: the moving edge of the `across` axis takes the length the
    // aspect gives the `along` axis; past the largest size the desktop allows, the along axis
    // gives way at its side edge.
    struct SAxis {
        int32_t* lo;
        int32_t* hi;
        int64_t client;
        int64_t view;
        int32_t frame;
        int32_t max;
    };
    const SAxis horizontal{&r.left, &r.right, cw, W, frameW, maxW};
    const SAxis vertical{&r.top, &r.bottom, ch, H, frameH, maxH};
    auto follow = [](const SAxis& along, const SAxis& across, bool moveLo, bool sideLo) {
        const int64_t wanted = along.client * across.view / along.view;
        const int32_t delta = static_cast<int32_t>(wanted - across.client);
        if (moveLo)
            *across.lo -= delta;
        else
            *across.hi += delta;
        const int32_t length = *across.hi - *across.lo;
        if (length <= across.max) return;
        const int64_t allowed = wanted - (length - across.max);
        const int32_t alongNew = static_cast<int32_t>(allowed * along.view / across.view);
        if (sideLo)
            *along.lo = *along.hi - (alongNew + along.frame);
        else
            *along.hi = *along.lo + alongNew + along.frame;
        if (moveLo)
            *across.lo = *across.hi - across.max;
        else
            *across.hi = *across.lo + across.max;
    };
    auto heightFromWidth = [&](bool moveTop, bool sideLeft) { follow(horizontal, vertical, moveTop, sideLeft); };
    auto widthFromHeight = [&](bool moveLeft, bool sideTop) { follow(vertical, horizontal, moveLeft, sideTop); };
    const int64_t a = H * cw / W;
    switch (edge) {
    case WMSZ_LEFT: heightFromWidth(false, true); break;
    case WMSZ_RIGHT: heightFromWidth(false, false); break;
    case WMSZ_TOP: widthFromHeight(false, true); break;
    case WMSZ_BOTTOM: widthFromHeight(false, false); break;
    case WMSZ_TOPLEFT:
        if (a >= ch) {
            heightFromWidth(true, true);
            keepTop();
        } else {
            widthFromHeight(true, true);
            keepLeft();
        }
        break;
    case WMSZ_TOPRIGHT:
        if (a < ch) {
            widthFromHeight(false, true);
        } else {
            heightFromWidth(true, false);
            keepTop();
        }
        break;
    case WMSZ_BOTTOMLEFT:
        if (a >= ch) {
            heightFromWidth(false, true);
        } else {
            widthFromHeight(true, false);
            keepLeft();
        }
        break;
    case WMSZ_BOTTOMRIGHT:
        if (a < ch)
            widthFromHeight(false, false);
        else
            heightFromWidth(false, false);
        break;
    default: break;
    }
    return true;
}

void CMainWindow::OnPlaced() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (!m_placementLive || m_switchingFullScreen || !hwnd || m_freeResize || m_fullScreen || pw::IsIconic(hwnd))
        return;
    pw::Rect r;
    if (!pw::GetWindowRect(hwnd, r)) return;
    const endstore::CEntry::CChange change(m_settingStore);
    m_seen = {true, r.left, r.top, m_clientSize.width, m_clientSize.height};
}

void CMainWindow::RememberPlacement() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (!hwnd || m_freeResize || m_fullScreen || pw::IsIconic(hwnd)) return;
    pw::Rect r;
    if (!pw::GetWindowRect(hwnd, r)) return;
    m_setting.x = r.left;
    m_setting.y = r.top;
    m_setting.width = m_clientSize.width;
    m_setting.height = m_clientSize.height;
}

int32_t CMainWindow::Place(bool useSaved, bool useGiven, CSize given, CPoint givenPosition, bool fallback) {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (!hwnd) return 3;
    const bool saved = useSaved && m_setting.width > 0 && m_setting.height > 0;
    pw::Rect wr, cr;
    pw::GetWindowRect(hwnd, wr);
    pw::GetClientRect(hwnd, cr);
    CSize want;
    if (m_fullScreen)
        want = {cr.Width(), cr.Height()};
    else if (useGiven)
        want = given;
    else if (saved)
        want = {m_setting.width, m_setting.height};
    else
        want = fallback ? m_baseSize : m_viewSize;
    const int32_t frameW = wr.Width() - cr.Width(), frameH = wr.Height() - cr.Height();
    const bool fromSetting = m_fittingSavedPlacement && saved && !useGiven && !m_fullScreen;
    const pw::Rect work = pw::GetWorkArea();
    if (fromSetting && want.width > 0 && want.height > 0 &&
        (int64_t{want.width} + frameW > work.Width() || int64_t{want.height} + frameH > work.Height())) {
        // Saved on a larger desktop: shrunk onto this one with its aspect, so that no button of
        // the game lies off the screen.
        const double f = std::min(static_cast<double>(work.Width() - frameW) / want.width,
                                  static_cast<double>(work.Height() - frameH) / want.height);
        want = {std::max(1, static_cast<int32_t>(want.width * f)), std::max(1, static_cast<int32_t>(want.height * f))};
    }
    const int32_t width = ClampCoordinate(int64_t{want.width} + frameW);
    const int32_t height = ClampCoordinate(int64_t{want.height} + frameH);
    const int32_t screenW = pw::GetSystemMetrics(SM_CXSCREEN), screenH = pw::GetSystemMetrics(SM_CYSCREEN);
    CPoint position;
    if (m_fullScreen)
        position = {0, 0};
    else if (useGiven)
        position = givenPosition;
    else if (saved)
        position = {m_setting.x, m_setting.y};
    else
        position = {(screenW - width) / 2, (screenH - height) / 2};
    if (fromSetting) {
        // Moved wholly onto the work area: a saved x of 2500 on a 1920 wide desktop left 127
        // pixels of the window to find.
        position = {std::clamp(position.x, work.left, std::max(work.left, work.right - width)),
                    std::clamp(position.y, work.top, std::max(work.top, work.bottom - height))};
        if (position.x != m_setting.x || position.y != m_setting.y || want.width != m_setting.width ||
            want.height != m_setting.height)
            common::TraceOutputLine(std::string(CWindowSetting::kFileName) + ": the saved window at (" +
                                    std::to_string(m_setting.x) + ", " + std::to_string(m_setting.y) + "), " +
                                    std::to_string(m_setting.width) + " x " + std::to_string(m_setting.height) +
                                    ", does not fit the desktop's work area; it is placed at (" +
                                    std::to_string(position.x) + ", " + std::to_string(position.y) + "), " +
                                    std::to_string(want.width) + " x " + std::to_string(want.height));
    }
    position = {ClampCoordinate(position.x), ClampCoordinate(std::max(0, position.y))};
    const bool fits = width <= screenW && height <= screenH;
    const bool ok = useGiven || saved || m_fullScreen || fits;
    if (!ok && m_setting.scale == 1.0f && !fallback) return Place(false, false, {}, {}, true);
    pw::SetWindowPos(hwnd, m_fullScreen ? pw::ZOrder::TopMost : pw::ZOrder::NotTopMost, position.x, position.y,
                     std::max(0, width), std::max(0, height), SWP_SHOWWINDOW);
    pw::GetClientRect(hwnd, cr);
    m_view.SetClientSize({cr.Width(), cr.Height()});
    pw::SetFocus(hwnd);
    pw::SetForegroundWindow(hwnd);
    return ok ? (fallback ? 1 : 0) : 2;
}

bool CMainWindow::ResetWindowPlacement() {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (!hwnd) return true;
    if (pw::IsIconic(hwnd) && !pw::OpenIcon(hwnd)) return true;
    if (m_fullScreen && !LeaveFullScreen()) return true;
    pw::ShowWindow(hwnd, SW_RESTORE);
    if (Place(false, false, {}, {}, false) == 2)
        usernotice::Error(
            common::Cp932("ウィンドウのサイズが画面内に収まりませんでした。\nウィンドウサイズを変更するかフルスクリーン"
                          "でプレイすることをおすすめします。"));
    return true;
}

bool CMainWindow::IsActive() { return m_active || pw::GetForegroundWindow() != 0; }

bool CMainWindow::SetViewSize(int32_t width, int32_t height) {
    // A view of no size has nothing to draw at and nothing to keep the aspect of.
    if (width < 1 || height < 1) return false;
    m_viewSize = {width, height};
    m_view.SetViewSize(m_viewSize);
    int32_t placed;
    if (!m_freeResize) {
        placed = Place(true, false, {}, {}, false);
    } else {
        placed = Place(true, true, m_viewSize, {GetWindowX(), GetWindowY()}, false);
    }
    return placed == 0 || placed == 1;
}

bool CMainWindow::SetScale(float scale) {
    auto* ini = m_mainSystem ? static_cast<IVormidIni*>(m_mainSystem->QueryInterface(&iid::IVormidIni)) : nullptr;
    if (!ini) return false;
    const int32_t w0 = ini->GetViewWidth(), h0 = ini->GetViewHeight();
    m_drawEnabled = false;
    m_view.SetBusy(true);
    m_view.ReleaseRenderObjects();
    const bool hadDevice = m_view.HasDevice();
    if (hadDevice) m_view.ReleaseDeviceObjects();
    if (m_fullScreen && !m_display.Restore()) usernotice::Error(common::Cp932("画面スケールの変更に失敗しました"));
    m_setting.scale = CWindowSetting::ClampScale(scale);
    m_scaledSize = {static_cast<int32_t>(w0 * m_setting.scale), static_cast<int32_t>(h0 * m_setting.scale)};
    OnSize(m_scaledSize.width, m_scaledSize.height);
    m_viewSize = m_scaledSize;
    m_view.SetViewSize(m_viewSize);
    if (m_fullScreen) {
        int32_t w = 0, h = 0;
        if (m_display.ChangeResolution(m_viewSize.width, m_viewSize.height, w, h)) {
            // In full screen the client area stays the whole screen.
            m_clientSize = {w, h};
            m_view.SetClientSize(m_clientSize);
            ApplyFullScreenStyle(true);
        } else {
            usernotice::Error(common::Cp932("画面スケールの変更に失敗しました"));
        }
    }
    Place(true, true, m_clientSize, {GetWindowX(), GetWindowY()}, false);
    if (hadDevice && !m_view.RestoreDeviceObjects()) return true;
    m_view.SetBusy(false);
    m_drawEnabled = true;
    return true;
}

bool CMainWindow::SetWindowPosition(int32_t x, int32_t y) {
    if (m_fullScreen) return true;
    return pw::SetWindowPos(m_window.GetHandle(), pw::ZOrder::Unchanged, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

int32_t CMainWindow::GetWindowX() {
    pw::Rect r;
    return pw::GetWindowRect(m_window.GetHandle(), r) ? r.left : 0;
}

int32_t CMainWindow::GetWindowY() {
    pw::Rect r;
    return pw::GetWindowRect(m_window.GetHandle(), r) ? r.top : 0;
}

void CMainWindow::ApplyFullScreenStyle(bool on) {
    const win32only::HWND hwnd = m_window.GetHandle();
    const uint32_t style = pw::GetWindowStyle(hwnd) & ~(WS_VISIBLE | WS_MINIMIZE);
    if (on) {
        pw::SetMenu(hwnd, 0);
        pw::SetWindowStyle(hwnd, style & ~(WS_CAPTION | WS_THICKFRAME));
        pw::SetFullScreen(hwnd, true);
    } else {
        pw::SetWindowStyle(hwnd, style | WS_CAPTION | WS_THICKFRAME);
        PrepareMenuBar(m_mainMenu.Get());
        pw::SetMenu(hwnd, m_mainMenu.Get());
        pw::SetFullScreen(hwnd, false);
    }
}

bool CMainWindow::EnterFullScreen() {
    if (m_fullScreen) return true;
    RememberPlacement();
    m_switchingFullScreen = true;
    m_drawEnabled = false;
    m_view.SetBusy(true);
    m_view.ReleaseRenderObjects();
    const bool hadDevice = m_view.HasDevice();
    if (hadDevice) m_view.ReleaseDeviceObjects();
    int32_t w = 0, h = 0;
    if (m_display.ChangeResolution(m_viewSize.width, m_viewSize.height, w, h)) {
        m_clientSize = {w, h};
        m_view.SetClientSize(m_clientSize);
        m_fullScreen = true;
        ApplyFullScreenStyle(true);
        Place(true, false, {}, {}, false);
    } else {
        usernotice::Error(common::Cp932("フルスクリーンへの切り替えに失敗しました"));
    }
    m_switchingFullScreen = false;
    if (hadDevice && !m_view.RestoreDeviceObjects())
        return usernotice::Error(common::Cp932("Direct3Dの再構築に失敗しました"));
    m_view.SetBusy(false);
    m_drawEnabled = true;
    m_setting.savedFullScreen = true;
    return true;
}

bool CMainWindow::LeaveFullScreen() {
    if (!m_fullScreen) return true;
    m_drawEnabled = false;
    m_view.SetBusy(true);
    m_view.ReleaseRenderObjects();
    const bool hadDevice = m_view.HasDevice();
    if (hadDevice) m_view.ReleaseDeviceObjects();
    if (!m_display.Restore()) {
        // Still full screen: go on drawing there rather than stop for good.
        m_view.SetBusy(false);
        m_drawEnabled = true;
        return false;
    }
    m_fullScreen = false;
    m_switchingFullScreen = true;
    ApplyFullScreenStyle(false);
    m_switchingFullScreen = false;
    Place(true, false, {}, {}, false);
    if (hadDevice && !m_view.RestoreDeviceObjects()) return false;
    m_view.SetBusy(false);
    m_drawEnabled = true;
    m_setting.savedFullScreen = false;
    SetResizable(m_setting.resizable);
    return true;
}

bool CMainWindow::SetFreeResize(bool on) {
    if (on == m_freeResize) return true;
    RememberPlacement();
    m_freeResize = on;
    if (on) {
        pw::Rect c;
        pw::GetClientRect(m_window.GetHandle(), c);
        OnSize(c.Width(), c.Height());
        m_viewSize = {c.Width(), c.Height()};
        m_view.SetViewSize(m_viewSize);
        return true;
    }
    LeaveFullScreen();
    return SetViewSize(m_scaledSize.width, m_scaledSize.height);
}

bool CMainWindow::SetResizable(bool on) {
    const win32only::HWND hwnd = m_window.GetHandle();
    if (hwnd) {
        const uint32_t style = pw::GetWindowStyle(hwnd) & ~(WS_VISIBLE | WS_MINIMIZE);
        // A full-screen window has no frame to give a border; leaving full screen applies it.
        if (!m_fullScreen) {
            // The frame changes its thickness around a client area that keeps its size: kept
            // inside the old rectangle, the client would grow or shrink by the difference, and
            // the saved placement with it at every start.
            const uint32_t next = on ? style | WS_THICKFRAME : style & ~WS_THICKFRAME;
            const bool menu = pw::GetMenu(hwnd) != 0;
            const pw::Rect before = pw::FrameForStyle(style, menu), after = pw::FrameForStyle(next, menu);
            pw::Rect r;
            pw::GetWindowRect(hwnd, r);
            pw::SetWindowStyle(hwnd, next);
            pw::SetWindowPos(hwnd, pw::ZOrder::Unchanged, 0, 0,
                             r.Width() + after.left + after.right - before.left - before.right,
                             r.Height() + after.top + after.bottom - before.top - before.bottom,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
    }
    m_setting.resizable = on;
    return true;
}

// ---- Window settings through IWindowSetting -----------------------------------------------------------

bool CMainWindow::SetSetting(int32_t id, int32_t value) {
    switch (id) {
    case 0: {
        const bool keep = value != 0;
        if (keep == m_setting.keepDisplayMode) return true;
        m_setting.keepDisplayMode = keep;
        // The method stays 2 (see Create); a switch in full screen still goes out and in again.
        if (m_fullScreen) {
            LeaveFullScreen();
            platform::Sleep(200);
            EnterFullScreen();
        }
        return true;
    }
    case 1:
        if (value != m_setting.filterMode) {
            m_setting.filterMode = value;
            Redraw();
        }
        return true;
    case 2: m_setting.minimizeOnDeactivate = value != 0; return true;
    case 3: m_setting.confirmReturnToTitle = value != 0; return true;
    case 4: m_setting.confirmQuit = value != 0; return true;
    default: return false;
    }
}

bool CMainWindow::GetSetting(int32_t id, int32_t* value) {
    if (!value) return false;
    switch (id) {
    case 0: *value = m_setting.keepDisplayMode ? 1 : 0; return true;
    case 1: *value = m_setting.filterMode; return true;
    case 2: *value = m_setting.minimizeOnDeactivate ? 1 : 0; return true;
    case 3: *value = m_setting.confirmReturnToTitle ? 1 : 0; return true;
    case 4: *value = m_setting.confirmQuit ? 1 : 0; return true;
    default: return false;
    }
}

// ---- Opening pages and documents ----------------------------------------------------------------------

void CMainWindow::OpenURL(const char* address) {
    if (!address) return;
    LeaveFullScreen();
    const std::string url = address;
    const std::string lower = common::ToLowerSJIS(url);
    const bool internet = lower.starts_with("http://") || lower.starts_with("https://");
    usernotice::COpenWebDlg dialog(common::Cp932(internet ? "インターネット接続確認" : "webブラウザ起動確認"), url,
                                   common::Cp932(internet ? "インターネットに接続します。よろしいですか？"
                                                          : "webブラウザを開きます。よろしいですか？"));
    if (dialog.Open() != 1) return;
    // The opener would read a leading '-' as one of its options.
    if (url.empty() || url[0] == '-') {
        common::TraceOutputLine("open web page: refused an address that begins with '-'");
        return;
    }
    platform::StartProgram({"xdg-open", url});
}

void CMainWindow::OpenFile(const char* path) {
    if (!path) return;
    const std::string lower = common::ToLowerSJIS(path);
    if (!lower.ends_with("html") && !lower.ends_with("htm")) return;
    LeaveFullScreen();
    platform::Sleep(200);
    win32only::ShellOpen(path);
}

// ---- The cursor in view coordinates -------------------------------------------------------------------

bool CMainWindow::GetCursorInView(int32_t* x, int32_t* y) {
    if (!x || !y) return false;
    *x = *y = 0;
    const win32only::HWND hwnd = m_window.GetHandle();
    pw::Point p;
    if (!m_active || !pw::GetCursorPos(p) || !pw::ScreenToClient(hwnd, p)) return false;
    if (m_captureCount > 0) {
        // A held button keeps the cursor inside the client area.
        pw::Rect c;
        pw::GetClientRect(hwnd, c);
        p.x = std::clamp(p.x, c.left, std::max(c.left, c.right - 1));
        p.y = std::clamp(p.y, c.top, std::max(c.top, c.bottom - 1));
    }
    CPoint view;
    const bool inside = m_view.ClientToView({p.x, p.y}, view);
    *x = view.x;
    *y = view.y;
    return inside;
}

bool CMainWindow::SetCursorInView(int32_t x, int32_t y) {
    const win32only::HWND hwnd = m_window.GetHandle();
    CPoint client;
    if (!m_active || !m_view.ViewToClient({x, y}, client)) return false;
    pw::Point p{client.x, client.y};
    if (!pw::ClientToScreen(hwnd, p) || pw::IsIconic(hwnd)) return false;
    pw::Rect c;
    pw::GetClientRect(hwnd, c);
    pw::Point origin{0, 0};
    pw::ClientToScreen(hwnd, origin);
    if (p.x < origin.x || p.y < origin.y || p.x >= origin.x + c.right || p.y >= origin.y + c.bottom) return false;
    return pw::SetCursorPos(p.x, p.y);
}

// ---- IPresentTarget -------------------------------------------------------------------------------------

void CMainWindow::PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    pw::PresentFrame(m_window.GetHandle(), pixels, width, height, stride);
}

// Minimised, hidden or taken off the screen by the desktop: the frame shows nothing anywhere.
bool CMainWindow::IsMinimised() { return !pw::IsWindowOnScreen(m_window.GetHandle()); }

// ---- Services by GUID ------------------------------------------------------------------------------------

void* CMainWindow::QueryInterface(const common::GUID* iid) {
    if (!iid) return nullptr;
    const common::GUID& g = *iid;
    if (common::IsSameGUID(g, iid::IWinMsg)) return static_cast<IWinMsg*>(&m_winMsg);
    if (common::IsSameGUID(g, iid::IShutdown)) return static_cast<IShutdown*>(&m_shutdown);
    if (common::IsSameGUID(g, iid::IWindowSetting)) return static_cast<IWindowSetting*>(&m_settingProxy);
    if (common::IsSameGUID(g, iid::IWindowActiveState)) return static_cast<IWindowActiveState*>(&m_activeState);
    if (common::IsSameGUID(g, iid::IDXOption)) return m_view.GetDXOption();
    // The one answer with a reference: the caller releases it.
    if (common::IsSameGUID(g, iid::IGraphEngine)) return m_view.GetEngine(this, 0, IsDebugMode());
    if (common::IsSameGUID(g, iid::IOpenWeb)) return static_cast<IOpenWeb*>(&m_openWeb);
    if (common::IsSameGUID(g, iid::IInputDevice)) return static_cast<IInputDevice*>(&m_inputDevice);
    if (common::IsSameGUID(g, iid::IMouseWheel)) return static_cast<IMouseWheel*>(&m_wheel);
    if (common::IsSameGUID(g, iid::IJoystick)) {
        // The one service handed out with a reference of its own.
        if (m_joystick.IsNull()) return nullptr;
        m_joystick->AddRef();
        return static_cast<IJoystick*>(m_joystick.Get());
    }
    if (common::IsSameGUID(g, iid::IMouseCursorPos)) return static_cast<IMouseCursorPos*>(&m_cursorPos);
    if (common::IsSameGUID(g, iid::IMouseCursorConfig)) return static_cast<IMouseCursorConfig*>(&m_cursorConfig);
    if (common::IsSameGUID(g, iid::IHideMouseCursorByGame)) return static_cast<IHideMouseCursorByGame*>(&m_hideCursor);
    if (common::IsSameGUID(g, iid::IDisableScreensaver)) return static_cast<IDisableScreensaver*>(&m_screensaver);
    if (common::IsSameGUID(g, iid::IInputString)) return static_cast<IInputString*>(&m_inputString);
    // Any other GUID goes to the debug plug-ins (the output-log sink among them).
    return m_debugPlugins.QueryInterface(g);
}

}  // namespace mainwindow
