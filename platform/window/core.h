// Inside the window service (platform/window/): the state every part shares and the helpers one
// part offers the others. Nothing outside platform/window/ includes it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "platform/window_internal.h"

namespace platform::window::core {
using namespace win;

// The frame's parts, as the desktop this runner comes from draws them at 96 dpi.
constexpr int32_t kSizingFrame = 4;
constexpr int32_t kFixedFrame = 3;
constexpr int32_t kCaption = 23;
constexpr int32_t kMenuBar = 19;
// How far past the screen a window may be dragged larger.
constexpr int32_t kMaxTrackExtra = 12;
// Posted by the script's MenuCommand event; handled by the queue itself, in order.
constexpr uint32_t kMenuChooseMessage = 0xBFFF;

struct WindowRec {
    std::string className;
    std::string title;
    uint32_t style = 0;
    MenuHandle menu = 0;
    Rect rect;
    Rect beforeFullScreen;
    int32_t sentClientWidth = -1;
    int32_t sentClientHeight = -1;
    // The client area's screen origin last told by WM_MOVE.
    bool sentClientPlace = false;
    Point sentClientOrigin;
    bool visible = false;
    bool minimised = false;
    bool unmapped = false;  // the desktop took it off the screen (SDL: hidden)
    bool fullScreen = false;
    bool topMost = false;
    bool invalid = false;
    bool acceptFiles = false;
    // WM_DESTROY is being sent: the window is no longer shown and its native one is about to go.
    bool destroying = false;
    Procedure procedure = nullptr;
    void* context = nullptr;
    Handle parent = 0;
    MenuHandle systemMenu = 0;
    ViewToClientFn viewToClient = nullptr;
    void* viewToClientContext = nullptr;
    // The input method.
    bool imeOpen = false;
    bool composing = false;
    std::string composition;  // cp932
    CompositionFont compositionFont;
    Point compositionPoint;
    int32_t fontSets = 0;
    int32_t pointSets = 0;
    int32_t cancels = 0;
};

struct TimerRec {
    Handle window = 0;
    uintptr_t id = 0;
    uint32_t period = 0;
    uint32_t last = 0;
};

struct State {
    std::map<Handle, WindowRec> windows;
    Handle nextHandle = 0x10000;
    std::set<std::string> classes;
    std::vector<TimerRec> timers;
    uint8_t keys[256] = {};
    bool physicalDown[256] = {};
    Point cursor;
    int32_t cursorCount = 0;
    Handle capture = 0;
    Handle active = 0;
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    std::vector<DisplayMode> modes;
    bool modeChanged = false;
    DisplayMode desktop{1920, 1080, 32};
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    std::map<MenuHandle, std::vector<MenuItem>> menus;
    MenuHandle nextMenu = 0x20000;
    std::deque<headless::Event> script;
    // The rest of a queued event script's text, read into `script` as it runs low.
    std::shared_ptr<std::string> scriptText;
    std::string_view scriptRest;
    int32_t scriptLine = 0;
    // A WaitIdle at the script's front holds the rest until a pump has found the queue empty.
    bool waitingForIdle = false;
    // The queue ran empty and a look found nothing: the pump that saw the step is over.
    bool idleReached = false;
    headless::Frame frame;
    // An event script was queued: a real window keeps a copy of each frame for its screenshots.
    bool scripted = false;
    int32_t shotsWritten = 0;
    int32_t shotsFailed = 0;
    bool screensaverAllowed = true;
    MenuTrackState track;
    // A menu bar opened by the cursor resting on the top row (closed again when the cursor
    // leaves it while no popup is open); the time the cursor reached the row.
    bool trackByHover = false;
    uint32_t topRowSince = 0;
    bool atTopRow = false;
    // The mouse button went down on a popup item: the release on it chooses it.
    bool menuPress = false;
};

// How long the cursor rests on a window's top row before its menu bar opens.
constexpr uint32_t kMenuHoverMs = 300;

// The one state of every window, menu, timer and the input, read and changed on the main thread.
State& S();
// Reads more of a queued event script's text into the state's queue while it runs low.
void RefillScript(State& s);

// Posted messages may come from any thread.
extern std::mutex g_queueLock;
extern std::deque<Message> g_queue;
extern bool g_quitPosted;
extern int32_t g_quitCode;

// Widths of menu texts as the real backend draws them (null: a fixed width per byte).
extern detail::MeasureFn g_measure;

// ---- Window state and the queue (state.cpp)
bool Real();
WindowRec* Find(Handle h);
Rect ClientScreenRect(const WindowRec& w);
std::string ToUtf8(const std::string& cp932);
// The real backend's window takes the style's frame and the client rectangle.
void Mirror(Handle h, const WindowRec& w);
// WM_SIZE whenever the client size differs from the one last told.
void TellSize(Handle h);
// Deactivation names the window activated instead (lParam; 0: another program's), activation the
// one that lost it.
void Activate(Handle h, bool on, Handle other = 0);
void Minimise(Handle h, bool on);
void Post(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam, bool front = false);
uintptr_t MouseFlags();
// The window that gets a mouse message at a screen point: the capture, else the visible window
// under the point.
Handle MouseTarget(const Point& screen);
intptr_t ClientLParam(Handle h, const Point& screen);
void UpdateKeyState(const Message& m);
void PollBackend();
bool PumpOne();
// A script's "screenshot": the frame presented last, written into the screenshot folder.
void TakeScreenshot(const std::string& name);
std::vector<MenuItem>* FindMenu(MenuHandle m);
MenuItem* FindMenuItem(MenuHandle menu, uint32_t key, bool byPosition);

// ---- Windows drawn inside others, and menus the player works (inside.cpp)
bool IsOverlay(const WindowRec& w);
// The window whose native window shows h.
Handle NativeOf(Handle h);
// What is drawn over the picture changed: the real backend shows it again.
void RedrawOverlay(Handle h);
// The bar of a window in screen coordinates.
detail::MenuBox BarBox(Handle owner, MenuHandle bar);
detail::MenuBox CurrentPopupBox();
bool StartTracking(Handle owner, MenuHandle bar, bool system, bool byHover);
void EndTracking();
// While a menu is open it takes the player's keys and mouse buttons. True when the message was
// taken.
bool TakeForMenu(const Message& m);
// A click on the menu bar of a window drawn inside another opens that menu; true when it was one.
bool ClickOnOverlayBar(const Point& p);
// The script's choice of an item by its command id, as the player would make it with the mouse.
void ChooseById(Handle owner, uint32_t id);

}  // namespace platform::window::core
