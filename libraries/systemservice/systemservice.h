// The SystemService library: the script's way to the runner's host services (game version and
// name, full screen, window and view sizes, position and scale, anti-aliasing, window and cursor
// settings, two tables of system variables that outlive a restart, the playing manual, a queue of
// messages the main window posts for the script, date and time, descriptions of the machine, the
// screensaver and graphics-engine statistics). Nearly every function forwards to one service of
// the main system or its window; the library keeps one object, systemservice::CApp, which fetches
// those services on first use and holds the message queue.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/windowservices.h"
#include "vm/hllvalue.h"

namespace systemservice {

// Function numbers, in the order a script declares them (tools/okbasm/include/systemservice.s).
enum EFunction : uint32_t {
    kGetGameVersion = 0,
    kGetGameName = 1,
    kIsFullScreen = 2,
    kChangeToWindowed = 3,
    kChangeToFullScreen = 4,
    kRestoreWindow = 5,
    kRedrawWindow = 6,
    kGetWindowWidth = 7,
    kGetWindowHeight = 8,
    kGetViewWidth = 9,
    kGetViewHeight = 10,
    kSetWindowScale = 11,
    kGetWindowScale = 12,
    kSetViewSize = 13,
    kSetWindowPosition = 14,
    kGetWindowX = 15,
    kGetWindowY = 16,
    kCaptureScreen = 17,
    kCaptureScreenReduced = 18,
    kSetViewFollowsWindow = 19,
    kGetViewFollowsWindow = 20,
    kSaveScreenRect = 21,
    kSetWindowResizable = 22,
    kIsWindowResizable = 23,
    kSetAntialiasLevel = 24,
    kGetAntialiasLevel = 25,
    kSetWindowSetting = 26,
    kGetWindowSetting = 27,
    kSetMouseCursorSetting = 28,
    kGetMouseCursorSetting = 29,
    kGetGameFolder = 30,
    kGetDate = 31,
    kGetTime = 32,
    kWasRestarted = 33,
    kExistsSystemVariable = 34,
    kSetSystemVariable = 35,
    kGetSystemVariable = 36,
    kGetSystemVariableCount = 37,
    kGetSystemVariableAt = 38,
    kDeleteSystemVariable = 39,
    kExistsSystemVariable2 = 40,
    kSetSystemVariable2 = 41,
    kGetSystemVariable2 = 42,
    kGetSystemVariableCount2 = 43,
    kGetSystemVariableAt2 = 44,
    kDeleteSystemVariable2 = 45,
    kReturnZero = 46,
    kIgnoreInt = 47,
    kIgnoreBool = 48,
    kIgnoreBool2 = 49,
    kOpenManual = 50,
    kExistsManual = 51,
    kHasMessage = 52,
    kPopMessage = 53,
    kPopMessageText = 54,
    kGetStartupToken = 55,
    kSetScriptTakesCloseRequests = 56,
    kGetScriptTakesCloseRequests = 57,
    kGetProcessorInfo = 58,
    kGetMemoryInfo = 59,
    kGetOSName = 60,
    kGetDisplayModeText = 61,
    kGetLocaleText = 62,
    kKeepScreensaverOff = 63,
    kGetProcessMemoryMB = 64,
    kGetGraphicsMemoryUse = 65,
    kSetTextureHighlight = 66,
    kGetTextureHighlight = 67,
    kFunctionCount = 68,
};

// The kinds the main window pushes ahead of each group of items in the message queue.
enum EMessageKind : int32_t {
    kMessageReload = 4,        // debug menu "reload": no items follow
    kMessageSnapshotSave = 5,  // debug menu snapshot save: one text, the chosen path
    kMessageSnapshotLoad = 6,  // debug menu snapshot load: one text, the chosen path
    kMessageCloseRequest = 7,  // the player asked to close while the script takes close requests
    kMessageUser = 8,          // a user message: message number, wParam, lParam [, its text]
    kMessageDroppedFiles = 9,  // files dropped: their count, then one text per full path
};

// The services the library forwards to, all fetched by Bind.
struct SServices {
    IMainSystem* mainSystem = nullptr;  // not counted
    IGameVersion* gameVersion = nullptr;
    common::CInterfacePtr<IGraph> graph;  // the one counted pointer
    IDXOption* dxOption = nullptr;
    IVormidIni* ini = nullptr;
    IVormexPath* paths = nullptr;
    IWindowSetting* windowSetting = nullptr;
    IMouseCursorConfig* mouseCursor = nullptr;
    IDisableScreensaver* screensaver = nullptr;
    IMainWindow* window = nullptr;
    IOpenWeb* openWeb = nullptr;
    ISystemVariable* systemVariables = nullptr;
};

class CApp {
public:
    CApp() = default;
    virtual ~CApp() = default;
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Fetches every service from the process-wide main system, once: false at the first one
    // missing (the next call tries again). The first success empties the queue and clears the
    // close-request flag.
    bool Bind();
    bool IsReady() const { return m_ready; }
    // Valid once Bind succeeded.
    const SServices& Services() const { return m_services; }

    // ---- The main window's side of the queue. Each binds first: false, adding nothing, when
    // that fails.
    // An int item, or a text item (value 0), at the back.
    bool PushMessage(int32_t value);
    bool PushMessageText(const std::string& text);
    // The player asked to close the game: while the script takes close requests, kind 7 is
    // queued and true tells the window to neither ask nor close; false: the window goes on as
    // usual.
    bool PushCloseRequest();
    // A debug-mode group (kinds 4, 5, 6, 8 and 9): the kind, its int items, then its text items;
    // nothing, and false, outside debug mode or for another kind.
    bool PushDebugMessage(int32_t kind, const std::vector<int32_t>& ints, const std::vector<std::string>& texts);

    // ---- The script's side (the queue as it is; the dispatcher binds first).
    bool HasMessage() const { return !m_queue.empty(); }
    // Takes the front item: its int value (0 for a text item) into `value` when given; false,
    // nothing taken or stored, when the queue is empty.
    bool PopMessage(int32_t* value);
    // Takes the front item: its text ("" for an int item) into `text` when given.
    bool PopMessageText(std::string* text);
    void SetTakesCloseRequests(bool on) { m_takesCloseRequests = on; }
    bool TakesCloseRequests() const { return m_takesCloseRequests; }

    // The manual: the game folder's Manual\index.html; "" before binding.
    std::string GetManualPath() const;

private:
    struct SMessage {
        int32_t value = 0;
        std::string text;
    };
    bool IsDebugMode() const;

    bool m_ready = false;
    SServices m_services;
    std::deque<SMessage> m_queue;
    bool m_takesCloseRequests = false;
};

// Component start-up: destroys any previous object and makes a new one (unbound, empty queue,
// close requests not taken); true.
bool CreateApp();
// Teardown (also before a restart): the queue and the flag go with the object.
void DestroyApp();
// The library's object; null outside start-up and teardown. The main window pushes through it.
CApp* GetApp();

// For the parts engine: the window's view size, 0 without the object or its
// services; a window coordinate in view coordinates (divided by the window scale unless that is
// exactly 1), unchanged without them. The int form truncates toward zero.
int32_t GetViewWidth();
int32_t GetViewHeight();
int32_t ToViewCoordinate(int32_t value);
float ToViewCoordinateF(float value);

// The dispatcher (a vormelvm::HLLDispatchFunc). A number above 67 gives the invalid result.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

}  // namespace systemservice
