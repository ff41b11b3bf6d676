// The window service: top-level windows whose messages reach a procedure, and one message queue
// shaped like the desktop this runner comes from (message number, wParam, lParam; peek, translate,
// dispatch; posted messages, timers, paint). The real backend feeds the queue from SDL2 events;
// the headless one from a scripted event list (see `headless` below), on the installed clock.
//
// Everything runs on the main thread, except PostMessage, which any thread may call.
//
// Geometry follows the desktop's model: a window rectangle (screen coordinates) around a client
// area. The frame between them is a fixed, per-style size (frame, caption, menu bar), the same on
// both backends, so sizes computed from the metrics below always agree with the rectangles this
// service reports. Texts are cp932; dropped file names are engine paths (files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::window {

using Handle = std::uintptr_t;  // 0: no window

// ---- Message numbers and flags (the desktop's values) ----------------------------------------
namespace win {
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_INITMENU = 0x0116;
inline constexpr uint32_t WM_MENUSELECT = 0x011F;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_MOVING = 0x0216;
inline constexpr uint32_t WM_DROPFILES = 0x0233;
inline constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE (low word of wParam)
inline constexpr uint32_t WA_INACTIVE = 0;
inline constexpr uint32_t WA_ACTIVE = 1;
inline constexpr uint32_t WA_CLICKACTIVE = 2;
// WM_SIZE wParam
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;
// WM_SIZING wParam: the edge being dragged
inline constexpr uint32_t WMSZ_LEFT = 1;
inline constexpr uint32_t WMSZ_RIGHT = 2;
inline constexpr uint32_t WMSZ_TOP = 3;
inline constexpr uint32_t WMSZ_TOPLEFT = 4;
inline constexpr uint32_t WMSZ_TOPRIGHT = 5;
inline constexpr uint32_t WMSZ_BOTTOM = 6;
inline constexpr uint32_t WMSZ_BOTTOMLEFT = 7;
inline constexpr uint32_t WMSZ_BOTTOMRIGHT = 8;
// WM_SYSCOMMAND (wParam & 0xFFF0)
inline constexpr uint32_t SC_MOVE = 0xF010;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_MAXIMIZE = 0xF030;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr uint32_t SC_MONITORPOWER = 0xF170;
// Mouse-message wParam flags
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// Window styles
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;
// SetWindowPos flags
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;

// GetSystemMetrics
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;

// Virtual-key codes the shell names
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_OEM_1 = 0xBA;     // ';' / ':' on the desktop's layouts
inline constexpr int VK_OEM_PLUS = 0xBB;  // '=' / '+' (';' on a Japanese keyboard)
}  // namespace win

// SetWindowPos z-order
enum class ZOrder { Unchanged, TopMost, NotTopMost };

inline constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline constexpr intptr_t MakeLParam(int32_t lo, int32_t hi) {
    return static_cast<intptr_t>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed in an lParam.
inline constexpr int32_t XFromLParam(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
inline constexpr int32_t YFromLParam(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct Message {
    Handle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;  // the clock's milliseconds when it was queued
};

// A window procedure: the window, the message, wParam, lParam; the message's result.
using Procedure = intptr_t (*)(void* context, Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- Classes and windows ---------------------------------------------------------------------

// A class name is registered once at a time; false when it is registered already or empty.
bool RegisterClass(const std::string& name);
// False when the name is not registered or a window of the class still exists.
bool UnregisterClass(const std::string& name);

struct CreateParams {
    std::string className;  // must be registered
    std::string title;      // cp932
    uint32_t style = win::WS_OVERLAPPEDWINDOW;
    // The window rectangle; CW_USEDEFAULT places or sizes it as the service likes.
    int32_t x = win::CW_USEDEFAULT, y = win::CW_USEDEFAULT;
    int32_t width = win::CW_USEDEFAULT, height = win::CW_USEDEFAULT;
    Procedure procedure = nullptr;  // null: every message gets DefWindowProc
    void* context = nullptr;
    // A WS_POPUP window with a parent belongs to it: the real backend draws it (caption and menu
    // bar) inside the parent's window, over the picture, at its rectangle in screen coordinates;
    // when it goes, the parent is activated again.
    Handle parent = 0;
    // The menu bar the window has from the start (WM_CREATE already sees it).
    std::uintptr_t menu = 0;
};
// Makes the window (hidden unless the style has WS_VISIBLE); WM_NCCREATE and WM_CREATE reach the
// procedure before it returns (a WM_CREATE answer of -1 fails the creation). 0 on failure.
Handle CreateWindow(const CreateParams& params);
// Why the last CreateWindow made no native window on the real backend (no desktop answers, or it
// made none), in English; empty when none failed that way.
std::string CreateWindowFailure();
// The desktop went away under the windows (real backend): it refused a request on a window
// (another program destroyed it). The reason in English, given once; empty when nothing was lost.
// The end is set pending when it is found.
std::string TakeDesktopLoss();
// The desktop's connection broke (its X server ended, or the way to it did): the program's hook
// runs on the thread that found it, from inside the desktop's library, which is never returned
// into. On the thread that runs the windows it runs the program's end, which ends the process;
// should it come back (an end already under way there), the process ends with the status it
// answers. On another thread it hands the end to the main thread and returns, and that thread
// waits there for the end. `windowMade`: a window of this service had been made. The end is set
// pending first. Without a hook the reason goes to standard error and the process ends at once
// with status 1, as the desktop's library ends it.
using DesktopLostHook = int (*)(const char* reason, bool windowMade);
void SetDesktopLostHook(DesktopLostHook hook);
// The desktop's connection is known broken: from then on nothing of the platform reaches the
// desktop (windows, notice and message boxes, clipboard, display modes); the windows answer what
// was last known, and frames go nowhere.
bool DesktopGone();
// Sends WM_DESTROY, then forgets the window: later messages to it are dropped and calls on it
// fail. False for a window that does not exist.
bool DestroyWindow(Handle window);
bool IsWindow(Handle window);

// Calls the procedure now; 0 for a window that does not exist.
intptr_t SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues the message (0: for no window); one for a window that is gone by then is dropped.
bool PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int32_t exitCode);
// The next message: first what is queued, then new events of the backend, then a due timer, then
// WM_PAINT of a window that needs painting. False when there is none.
bool PeekMessage(Message& message, bool remove);
// The caller's pump for this frame is over (it may stop early, after one key or button): once
// nothing is queued, a scripted `wait` of the headless backend goes on at the next pump.
void EndOfPump();
// WM_KEYDOWN of Return, Backspace, Tab and Escape queues the WM_CHAR of its control code (text
// itself arrives as WM_CHAR from the backend, one per cp932 byte). True when it queued one.
bool TranslateMessage(const Message& message);
intptr_t DispatchMessage(const Message& message);
// What the desktop does for a message the procedure does not handle: SC_CLOSE sends WM_CLOSE,
// WM_CLOSE destroys the window, WM_PAINT validates, SC_MINIMIZE/SC_RESTORE minimise and restore;
// everything else answers 0.
intptr_t DefWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A timer posts WM_TIMER (wParam = id) each time its period has passed on the clock, at most one
// queued per timer. Setting an existing id restarts it.
bool SetTimer(Handle window, uintptr_t id, uint32_t periodMs);
bool KillTimer(Handle window, uintptr_t id);

bool SetWindowText(Handle window, const std::string& cp932);
std::string GetWindowText(Handle window);
// WS_CAPTION and WS_THICKFRAME shape the frame (a title bar, a sizing border); the rectangle
// keeps its client area until the next SetWindowPos with SWP_FRAMECHANGED or a size.
uint32_t GetWindowStyle(Handle window);
bool SetWindowStyle(Handle window, uint32_t style);

// ---- Menus: a model of items that the window's menu bar shows -----------------------------------
using MenuHandle = std::uintptr_t;  // 0: no menu
inline constexpr uint32_t MFT_STRING = 0x0000;
inline constexpr uint32_t MFT_SEPARATOR = 0x0800;
inline constexpr uint32_t MFT_RADIOCHECK = 0x0200;
inline constexpr uint32_t MFS_GRAYED = 0x0003;
inline constexpr uint32_t MFS_DISABLED = 0x0003;
inline constexpr uint32_t MFS_CHECKED = 0x0008;
struct MenuItem {
    uint32_t id = 0;  // command id (16 bits)
    uint32_t type = MFT_STRING;
    uint32_t state = 0;
    std::string text;  // cp932
    MenuHandle subMenu = 0;
};
MenuHandle CreateMenu();
// Destroys the menu and its sub-menus; a window showing it loses its menu bar.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);
// Inserts before the item at `position` (appends past the end).
bool InsertMenuItem(MenuHandle menu, uint32_t position, const MenuItem& item);
int32_t GetMenuItemCount(MenuHandle menu);
// By position in this menu, or by command id in it and its sub-menus (first found).
bool GetMenuItem(MenuHandle menu, uint32_t key, bool byPosition, MenuItem& item);
bool SetMenuItem(MenuHandle menu, uint32_t key, bool byPosition, const MenuItem& item);
// The window's menu bar (part of its frame); 0 removes it.
bool SetMenu(Handle window, MenuHandle menu);
MenuHandle GetMenu(Handle window);
// The window's system menu: a menu of the model made on first demand, destroyed with the window.
// Its items send WM_SYSCOMMAND with their id instead of WM_COMMAND.
MenuHandle GetSystemMenu(Handle window);
// Greys (or un-greys) the item with the command id in the menu and its sub-menus.
bool EnableMenuItem(MenuHandle menu, uint32_t commandId, bool enabled);
// Shows the window's menu bar again after its items changed.
bool DrawMenuBar(Handle window);

// The player works a menu: the bar of a window (F10, or on the real backend the cursor resting on
// the client area's top row) or its system menu (Alt+Space). While one is open, keys and mouse
// buttons work the menu instead of reaching windows: Left and Right move along the bar, Down or
// Return open a popup, Up and Down move in it, Return chooses, Escape goes back, F10 and Alt
// close; a click on an item chooses it, a click elsewhere closes. The owner hears WM_INITMENU and
// WM_MENUSELECT (low word: item id, or the popup's position; high word MF_* flags; lParam the
// menu) when the menu opens and WM_MENUSELECT with 0xFFFF in the high word and lParam 0 when it
// closes; a chosen item that is not greyed is then posted as WM_COMMAND (high word 0) or, from the
// system menu, WM_SYSCOMMAND.
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_HILITE = 0x0080;
inline constexpr uint32_t MF_SYSMENU = 0x2000;
bool TrackMenuBar(Handle window);
bool TrackSystemMenu(Handle window);
// Closes whatever menu is open (as Escape would, all the way).
void EndMenu();
// The window whose menu is open; 0 when none is.
Handle GetMenuOwner();
// What the player sees of an open menu: the highlighted bar item (-1 none), the open popup (0
// none) and its highlighted item (-1 none).
struct MenuTrackState {
    Handle owner = 0;
    MenuHandle bar = 0;
    bool system = false;
    int32_t barItem = -1;
    MenuHandle popup = 0;
    int32_t popupItem = -1;
};
MenuTrackState GetMenuTrackState();

// Moves and sizes the window rectangle. A new size sends WM_SIZE with the client size.
bool SetWindowPos(Handle window, ZOrder z, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
bool GetWindowRect(Handle window, Rect& rect);
// Left and top 0; right and bottom the client size (0 x 0 while minimised).
bool GetClientRect(Handle window, Rect& rect);
// The frame's thickness around the client area for a style: left, top, right, bottom.
Rect FrameForStyle(uint32_t style, bool menuBar);
bool ShowWindow(Handle window, int command);
bool IsWindowVisible(Handle window);
bool IsIconic(Handle window);
// Shown, not minimised, and not taken off the screen by the desktop (another workspace's window,
// unmapped): false while the window shows nothing at all.
bool IsWindowOnScreen(Handle window);
// Restores a minimised window.
bool OpenIcon(Handle window);
// Covers the whole screen with the window's client area, without frame, at the desktop's mode
// (the screen size); off gives the window its framed rectangle back. WM_SIZE follows.
bool SetFullScreen(Handle window, bool on);
bool IsFullScreen(Handle window);

// Activation: the active window gets the keyboard; the foreground window is the one the player
// works with (the same here: one desktop, no other processes' windows are seen).
Handle GetActiveWindow();
Handle GetForegroundWindow();
bool SetForegroundWindow(Handle window);
Handle SetFocus(Handle window);
bool InvalidateRect(Handle window);
bool ValidateRect(Handle window);
// Fills the client area black and validates it (the paint of a window with nothing to draw).
bool PaintBlack(Handle window);

int32_t GetSystemMetrics(int index);

// The cursor in screen coordinates.
// The part of the screen windows may use (the desktop less its panels; the whole screen without
// a desktop), in screen coordinates.
Rect GetWorkArea();
bool GetCursorPos(Point& point);
bool SetCursorPos(int32_t x, int32_t y);
bool ScreenToClient(Handle window, Point& point);
bool ClientToScreen(Handle window, Point& point);
// Keeps mouse messages coming to the window while the cursor is outside; the previous holder.
Handle SetCapture(Handle window);
bool ReleaseCapture();
Handle GetCapture();
// The display counter of the cursor: shown while it is 0 or more. Answers the new count.
int32_t ShowCursor(bool show);

// ---- Text input and the input method ------------------------------------------------------------
// Committed text reaches the active window as WM_CHAR, one per cp932 byte. While the player
// composes text in the input method the window hears WM_IME_STARTCOMPOSITION first and
// WM_IME_ENDCOMPOSITION once the text is committed or dropped; the real backend draws the text
// being composed itself, at the composition point in the composition font's height, and tells the
// input method that place for its own windows.
struct CompositionFont {
    int32_t height = 0;  // negative: the character height in pixels
    int32_t weight = 0;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    std::string face;  // cp932
};
// The open state is the player's switch between typing through the input method and typing
// directly. The real backend keeps the text input on either way (SDL2 cannot switch the desktop's
// input method) and only remembers the state.
bool SetImeOpen(Handle window, bool open);
bool IsImeOpen(Handle window);
// Drops the text being composed (the window hears WM_IME_ENDCOMPOSITION when something was).
bool CancelComposition(Handle window);
bool SetCompositionFont(Handle window, const CompositionFont& font);
bool SetCompositionPoint(Handle window, Point client);
// The input method's candidate strings: none on either backend (SDL2 does not offer them).
std::vector<std::string> GetCandidateList(Handle window);

// The key state, 256 entries (bit 0x80 down, bit 0x01 toggled), updated as key and button
// messages are removed from the queue.
bool GetKeyboardState(uint8_t state[256]);
bool SetKeyboardState(const uint8_t state[256]);
int16_t GetKeyState(int virtualKey);

// Files dropped on a window that accepts them arrive as WM_DROPFILES with wParam a drop handle.
bool DragAcceptFiles(Handle window, bool accept);
// index 0xFFFFFFFF: the number of files; otherwise that file's engine path, false when there is none.
uint32_t DragQueryFileCount(uintptr_t drop);
bool DragQueryFile(uintptr_t drop, uint32_t index, std::string& path);
void DragFinish(uintptr_t drop);

// Shows a finished frame (bytes R, G, B, A; rows `stride` apart) scaled to the client area.
// The headless backend keeps a copy (see headless::LastFrame), and so does the real one while an
// event script plays (PushEvent), for the script's screenshots.
bool PresentFrame(Handle window, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

// Where a point of the picture a window shows lands in its client area: an event script's mouse
// points are pixels of that picture (the game's view), and the window that shows it scaled or
// off-centre maps them as its own pointer is mapped. Without a mapping they are client pixels.
using ViewToClientFn = bool (*)(void* context, Point view, Point& client);
void SetViewToClient(Handle window, ViewToClientFn map, void* context);

// Whether the desktop's screensaver and display power saving may start.
void SetScreensaverAllowed(bool allowed);
bool IsScreensaverAllowed();

// Installs this service's one-message pump as platform::PumpOneMessage (thread.h): waits that pump
// keep the windows answering. A WM_QUIT it meets is queued again for the real pump.
void InstallPumpHook();

// ---- Display modes ----------------------------------------------------------------------------

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    bool operator==(const DisplayMode&) const = default;
};
// The modes the screen offers, in the desktop's order; false when they cannot be listed.
bool ListDisplayModes(std::vector<DisplayMode>& modes);
DisplayMode GetDesktopMode();
// Changing the screen's resolution: the headless backend records it (the screen takes the size);
// the real backend never changes it (full screen keeps the desktop's mode) and answers false.
bool ChangeDisplayMode(const DisplayMode& mode);
bool RestoreDisplayMode();

// ---- The headless backend's script (tests) -----------------------------------------------------

namespace headless {

struct Event {
    enum class Kind {
        KeyDown,     // key = virtual-key code
        KeyUp,       // key
        Text,        // text: UTF-8; one WM_CHAR per cp932 byte
        MouseMove,   // x, y: client coordinates of the first window (view pixels with `inView`)
        ButtonDown,  // button 0 left, 1 right, 2 middle; x, y as MouseMove's
        ButtonUp,
        Wheel,     // delta (120 per notch)
        Close,     // the close box: WM_SYSCOMMAND SC_CLOSE
        Activate,  // the window gains the focus
        Deactivate,
        Minimise,
        Restore,
        DropFiles,  // files: engine paths
        // The player drags the frame: edge (WMSZ_*) and the proposed window rectangle `rect`.
        Resize,
        // The text being composed in the input method (text, UTF-8): a first non-empty one starts
        // the composition, an empty one drops it; a Text event while composing commits it.
        Composition,
        // The player chooses the item `key` (a command id) from the active window's menu bar, else
        // from its system menu, as if by the mouse; a greyed or missing item chooses nothing.
        MenuCommand,
        // The scripted joystick `key` (0 the first) takes this state: `axes` X, Y, Z, Rz in
        // 0..65535 (centre 32768) and `buttons`, bit i for button i.
        Joystick,
        // The events after this one wait until a pump has run the queue empty (a look found
        // nothing): each step of a script is seen by one frame of a game that pumps once per
        // frame.
        WaitIdle,
        // Waits as WaitIdle does, then writes the frame presented last as `text`.png in the
        // screenshot folder (SetScreenshotFolder).
        Screenshot,
    };
    Kind kind = Kind::KeyDown;
    int key = 0;
    int button = 0;
    int32_t x = 0, y = 0;
    // x, y are pixels of the picture the window shows, mapped through its SetViewToClient (an
    // event script's points).
    bool inView = false;
    int32_t delta = 0;
    std::string text;
    std::vector<std::string> files;
    uint32_t edge = 0;
    Rect rect;
    int32_t axes[4] = {32768, 32768, 32768, 32768};
    uint32_t buttons = 0;
};

inline Event KeyEvent(bool down, int virtualKey) {
    Event e;
    e.kind = down ? Event::Kind::KeyDown : Event::Kind::KeyUp;
    e.key = virtualKey;
    return e;
}
inline Event TextEvent(std::string utf8) {
    Event e;
    e.kind = Event::Kind::Text;
    e.text = std::move(utf8);
    return e;
}
inline Event MouseEvent(Event::Kind kind, int32_t x, int32_t y, int button = 0) {
    Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}
inline Event WheelEvent(int32_t delta) {
    Event e;
    e.kind = Event::Kind::Wheel;
    e.delta = delta;
    return e;
}
inline Event PlainEvent(Event::Kind kind) {
    Event e;
    e.kind = kind;
    return e;
}
inline Event DropEvent(std::vector<std::string> files) {
    Event e;
    e.kind = Event::Kind::DropFiles;
    e.files = std::move(files);
    return e;
}
inline Event ResizeEvent(uint32_t edge, Rect proposed) {
    Event e;
    e.kind = Event::Kind::Resize;
    e.edge = edge;
    e.rect = proposed;
    return e;
}

inline Event CompositionEvent(std::string utf8) {
    Event e;
    e.kind = Event::Kind::Composition;
    e.text = std::move(utf8);
    return e;
}
inline Event MenuCommandEvent(uint32_t commandId) {
    Event e;
    e.kind = Event::Kind::MenuCommand;
    e.key = static_cast<int>(commandId);
    return e;
}
inline Event JoystickEvent(int device, int32_t x, int32_t y, uint32_t buttons, int32_t z = 32768, int32_t rz = 32768) {
    Event e;
    e.kind = Event::Kind::Joystick;
    e.key = device;
    e.axes[0] = x;
    e.axes[1] = y;
    e.axes[2] = z;
    e.axes[3] = rz;
    e.buttons = buttons;
    return e;
}

// Queues an event; the next PeekMessage turns pending events into messages, in order (up to a
// WaitIdle). On the real backend too: mouse moves, buttons and the close box then go through SDL's
// event queue (the pointer warped to the scripted point), the other events as the headless ones.
void PushEvent(Event event);

// An event script as text, one event a line ('#' starts a comment; blank lines are skipped):
//   key-down K | key-up K | key K      K: a virtual-key code (decimal or 0x..) or a letter or
//                                      digit; "key" is a press and a release
//   text T                             T: the rest of the line, UTF-8
//   move X Y | button-down B X Y | button-up B X Y | click B X Y    B: left, right or middle
//   wheel D | close | activate | deactivate | minimise | restore
//   composition [T]                    no text: the composition is dropped
//   menu ID                            chooses the menu item with that command id
//   joystick N [x=V] [y=V] [z=V] [rz=V] [buttons=I,J,...]   unnamed axes are centred
//   joysticks N                        N scripted joysticks are attached from the start
//   wait                               WaitIdle
//   screenshot NAME                    waits as "wait" does, then writes NAME.png; a NAME with
//                                      a path separator or ".." is refused
struct EventScript {
    std::vector<Event> events;
    int32_t joysticks = 0;
};
// False with the line number and the fault in `error` for a line it cannot read.
bool ParseEventScript(std::string_view text, EventScript& script, std::string& error);
// Checks the whole script as ParseEventScript does, then queues its events as PushEvent would,
// reading them from the text as the queue runs low (memory in step with the file, not with its
// events). `joysticks` is the script's "joysticks" count.
bool QueueEventScript(std::string text, int32_t& joysticks, std::string& error);

// What the input method was told last, for tests.
struct ImeState {
    bool open = false;
    bool composing = false;
    std::string composition;  // cp932
    CompositionFont font;
    Point point;
    int32_t fontSets = 0;   // SetCompositionFont calls
    int32_t pointSets = 0;  // SetCompositionPoint calls
    int32_t cancels = 0;
};
ImeState GetImeState(Handle window);
// The cursor's display counter (ShowCursor): shown while it is 0 or more.
int32_t CursorShowCount();
// The screen (1920 x 1080 until set); also the desktop display mode.
void SetScreenSize(int32_t width, int32_t height);
void SetDisplayModes(std::vector<DisplayMode> modes);
// Moves the cursor without a message (screen coordinates).
void PlaceCursor(int32_t x, int32_t y);
struct Frame {
    std::vector<uint8_t> pixels;  // rows packed, width * 4 bytes each
    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;  // frames presented (and black paints) since Reset
};
const Frame& LastFrame();
// Where "screenshot NAME" writes NAME.png (a native path; empty: the current folder). Reset keeps
// it.
void SetScreenshotFolder(std::string nativeFolder);
// Screenshots written, and those that could not be (no frame presented yet, or the file could not
// be written: each failure is told on the console), since Reset.
int32_t ScreenshotsWritten();
int32_t ScreenshotsFailed();
// The frame as an 8-bit RGB PNG (the presented bytes' red, green and blue; alpha is dropped, a
// window is opaque).
bool WriteFramePng(const Frame& frame, const std::string& nativePath, std::string& error);
// Destroys every window, empties the queue and the script, forgets classes, timers, key state,
// capture, cursor count and screen changes.
void Reset();

}  // namespace headless

}  // namespace platform::window
