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
#include "libraries/systemservice/systemservicetable.h"
#include "vm/hllvalue.h"

namespace systemservice {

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
