/*
 * Answers script calls about the window, settings, system variables, manual, clock and machine,
 * and keeps a queue of messages for the script. A call enters at Dispatch, which either serves it
 * directly or first has the single CApp object bind its services and then hands over to
 * DispatchBound. Binding is lazy and is tried again at each use until every service is found.
 * Messages arrive through hooks installed by CreateApp or through the push methods, and the script
 * pops them in order. CreateApp has to run before bound calls can give more than their fallback
 * answers.
 */
#include "libraries/systemservice/systemservice.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <type_traits>

#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/memory/fastmemory.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/win32only/systeminfo.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "vm/api/vmarray.h"

namespace systemservice {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// The one owner of the object. It is null before CreateApp and after DestroyApp, so each reader
// tests it first.
std::unique_ptr<CApp> g_app;

// ---- argument helpers

// The int slot behind a reference argument; null for an argument the declaration passes by value.
int32_t* RefInt(const CHLLArg& arg) { return arg.IsReference() ? arg.GetRefInt() : nullptr; }
// The same rule for a string slot: null means the argument was passed by value and there is
// nowhere to write.
IString* RefString(const CHLLArg& arg) { return arg.IsReference() ? arg.GetRefString() : nullptr; }

// Accepts the null that RefInt gives for a by-value argument, so callers can store each output
// without testing it.
void Store(int32_t* slot, int32_t value) {
    if (slot) *slot = value;
}

// Functions that work without the bound services.
bool NeedsNoBinding(uint32_t function) {
    // This list has to agree with the switch in Dispatch. A number listed here without a case
    // there gives the invalid result, and so does one that has a case there but is missing here,
    // because it is sent to DispatchBound instead.
    switch (function) {
    case kGetDate:
    case kGetTime:
    case kReturnZero:
    case kIgnoreInt:
    case kIgnoreBool:
    case kIgnoreBool2:
    case kGetStartupToken:
    case kGetProcessorInfo:
    case kGetMemoryInfo:
    case kGetOSName:
    case kGetDisplayModeText:
    case kGetLocaleText:
    case kGetProcessMemoryMB:
    case kGetGraphicsMemoryUse:
    case kSetTextureHighlight:
    case kGetTextureHighlight: return true;
    default: return false;
    }
}

// The current frame at the view size, reduced by the divisor (a power of two), into the array:
// one element per pixel, rows top first, each element 0xAARRGGBB. The array is left as it was
// when anything fails before it is filled.
bool CaptureScreen(const SServices& s, vormelvm::IVMArray* array, int32_t divisor) {
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 8 & 7 is 0 and
    // passes, while 6 & 5 is 4 and is refused. The test for values below 1 is needed as well,
    // since 0 would pass the bit test and then be divided by.
    if (!array || divisor < 1 || (divisor & (divisor - 1)) != 0) return false;
    const int32_t W = s.window->GetViewWidth(), H = s.window->GetViewHeight();
    if (W < 1 || H < 1) return false;
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (factory.IsNull()) return false;
    const common::CInterfacePtr<ISurface> frame(factory->CreateColourSurface(W, H, 32));
    if (frame.IsNull()) return false;
    // Stays empty for divisor 1, where the full frame itself is read out.
    common::CInterfacePtr<ISurface> reduced;
    if (divisor != 1) {
        // Integer division drops the remainder: a view 1366 wide with divisor 4 gives 341 columns.
        // The stretch below still covers the whole frame, so no edge is cut off.
        reduced.Attach(factory->CreateColourSurface(W / divisor, H / divisor, 32));
        if (reduced.IsNull()) return false;
    }
    // Both surfaces exist by now, so a failed creation costs no drawing.
    if (!quabbit::DrawScreenToSurface(frame.Get())) return false;
    ISurface* out = frame.Get();
    if (divisor != 1) {
        out = reduced.Get();
        const float w = static_cast<float>(out->GetWidth()), h = static_cast<float>(out->GetHeight());
        // The whole frame is always drawn at view size first and then filtered down, so the
        // reduced picture shows the same content as the full one.
        s.graph->CopyStretchBilinear(out, 0.0f, 0.0f, w, h, frame.Get(), 0.0f, 0.0f, static_cast<float>(W),
                                     static_cast<float>(H));
    }
    const int32_t width = out->GetWidth(), height = out->GetHeight();
    // The size is taken from the surface that is read, not from the view. The array is resized
    // only after drawing and reducing, so a failure up to here leaves the script's array alone.
    if (!array->Alloc(width * height)) return false;
    int32_t* first = array->GetIntAddress(0);
    if (!first) return false;
    // Elements of one int each, or more (an optional int): step by what the array holds.
    const ptrdiff_t step = width * height > 1 ? array->GetIntAddress(1) - first : 1;
    if (step < 1) return false;
    int32_t* element = first;
    for (int32_t y = 0; y < height; ++y) {
        // The row address is fetched anew for each line, so the loop does not depend on rows lying
        // directly behind one another in memory. Within a row a pixel is four bytes, red first: 10
        // 20 30 FF in hex becomes 0xFF102030.
        const uint8_t* p = out->GetPixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, p += 4, element += step)
            *element = static_cast<int32_t>(uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16 |
                                            uint32_t{p[3]} << 24);
    }
    return true;
}

// The graphics engine, asked for at each call: the answer carries a reference, dropped at once.
common::CInterfacePtr<IGraphEngine> QueryGraphEngine() {
    IMainSystem* system = mainsystem::GetMainSystem();
    // Callers get an empty pointer here, or when the engine is not found, and have to test it
    // before use.
    if (!system) return {};
    return common::CInterfacePtr<IGraphEngine>(static_cast<IGraphEngine*>(system->QueryInterface(&iid::IGraphEngine)));
}

// Writes the processor's description only when all four arguments are references.
void GetProcessorInfo(const std::vector<CHLLArg>& args) {
    IString* vendorOut = RefString(ArgAt(args, 0));
    int32_t* signatureOut = RefInt(ArgAt(args, 1));
    int32_t* featuresOut = RefInt(ArgAt(args, 2));
    IString* brandOut = RefString(ArgAt(args, 3));
    if (!vendorOut || !signatureOut || !featuresOut || !brandOut) return;
    // The query fills locals first, and the script's variables are written only after it returns.
    std::string vendor, brand;
    int32_t signature = 0, features = 0;
    win32only::GetCpuInfo(vendor, signature, features, brand);
    vendorOut->SetString(vendor.c_str());
    *signatureOut = signature;
    *featuresOut = features;
    brandOut->SetString(brand.c_str());
}

// Writes both figures or neither: a by-value argument or a failed query leaves the script's
// variables as they were.
void GetMemoryInfo(const std::vector<CHLLArg>& args) {
    int32_t* totalOut = RefInt(ArgAt(args, 0));
    int32_t* usedOut = RefInt(ArgAt(args, 1));
    if (!totalOut || !usedOut) return;
    int32_t total = 0, used = 0;
    if (!win32only::GetPhysicalMemoryMB(total, used)) return;
    *totalOut = total;
    *usedOut = used;
}

// All four values come from one reading of the clock, so they belong to the same day even at
// midnight. Unlike the processor and memory queries, each output is optional, and a failed reading
// changes none of them.
void GetDate(const std::vector<CHLLArg>& args) {
    platform::SLocalDateTime now;
    if (!platform::GetLocalDateTime(now)) return;
    Store(RefInt(ArgAt(args, 0)), now.year);
    Store(RefInt(ArgAt(args, 1)), now.month);
    Store(RefInt(ArgAt(args, 2)), now.day);
    Store(RefInt(ArgAt(args, 3)), now.weekday);
}

// Takes hour, minute and second from a single reading, so 10:59:59 cannot come out as 10:00:00
// when the hour turns between two stores.
void GetTime(const std::vector<CHLLArg>& args) {
    platform::SLocalDateTime now;
    if (!platform::GetLocalDateTime(now)) return;
    Store(RefInt(ArgAt(args, 0)), now.hour);
    Store(RefInt(ArgAt(args, 1)), now.minute);
    Store(RefInt(ArgAt(args, 2)), now.second);
}

// One of the window's or the cursor's settings: (number, value), or (number, ref value) whose
// reference takes the value when it is one.
template <class Settings>
bool SetSetting(Settings* settings, const std::vector<CHLLArg>& args) {
    // The template serves any settings object with Set(number, value); whether a number or value
    // is acceptable is left to that object, and its answer goes back to the script.
    const int32_t number = ArgAt(args, 0).ToInt();
    return settings->Set(number, ArgAt(args, 1).ToInt());
}

template <class Settings>
bool GetSetting(Settings* settings, const std::vector<CHLLArg>& args) {
    int32_t value = 0;
    const bool ok = settings->Get(ArgAt(args, 0).ToInt(), &value);
    // A refused number leaves the script's variable unchanged. With a by-value argument the answer
    // still tells whether the number was accepted.
    if (ok) Store(RefInt(ArgAt(args, 1)), value);
    return ok;
}

bool ManualExists(const CApp& app) {
    // The path is empty until the object is bound, and that case must not reach the file test.
    const std::string path = app.GetManualPath();
    return !path.empty() && platform::files::IsFile(path);
}

// The scale the window divides by, or 0 when there is none to apply.
float ViewScale() {
    CApp* app = g_app.get();
    // Binds on demand, so a coordinate conversion can be the first use of the services.
    if (!app || !app->Bind()) return 0.0f;
    const float scale = app->Services().window->GetScale();
    // A scale the window never gives (0, negative, not finite) leaves coordinates as they are.
    return scale == 1.0f || !(scale > 0.0f) || !std::isfinite(scale) ? 0.0f : scale;
}

// Functions that read from the bound services (`s`, null when binding failed) or the object.
void DispatchBound(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args, CApp* app, const SServices* s) {
    // Both stay null when binding failed, and the cases below test them and fall back to a neutral
    // answer such as 0, false or an empty string. A new case needs the same test before it uses
    // either.
    IMainWindow* w = s ? s->window : nullptr;
    ISystemVariable* v = s ? s->systemVariables : nullptr;
    switch (function) {
    case kGetGameVersion: result->InitInt(s ? s->gameVersion->GetVersion() : 0); break;
    case kGetGameName: {
        const char* name = s ? s->ini->GetGameName() : nullptr;
        result->InitString(name ? name : "");
        break;
    }
    case kIsFullScreen: result->InitBool(w && w->IsFullScreen()); break;
    case kChangeToWindowed: result->InitBool(w && w->LeaveFullScreen()); break;
    case kChangeToFullScreen: result->InitBool(w && w->EnterFullScreen()); break;
    case kRestoreWindow: result->InitBool(w && w->ResetWindowPlacement()); break;
    case kRedrawWindow: result->InitBool(w && w->Redraw()); break;
    case kCaptureScreen:
    case kCaptureScreenReduced: {
        vormelvm::IVMArray* array = ArgAt(args, 0).GetArray();
        // The plain capture is the reduced one with divisor 1; its second argument is not read.
        const int32_t divisor = function == kCaptureScreen ? 1 : ArgAt(args, 1).ToInt();
        result->InitBool(s && CaptureScreen(*s, array, divisor));
        break;
    }
    case kSaveScreenRect: {
        const std::string path = ArgAt(args, 0).ToString();
        int32_t rect[4];
        // Argument 0 is the path, so the four numbers are arguments 1 to 4 and are passed on in
        // that order.
        for (size_t i = 0; i < 4; ++i) rect[i] = ArgAt(args, i + 1).ToInt();
        result->InitBool(w && w->SaveScreenshot(path.c_str(), rect[0], rect[1], rect[2], rect[3]));
        break;
    }
    case kGetWindowWidth: result->InitInt(w ? w->GetScaledWidth() : 0); break;
    case kGetWindowHeight: result->InitInt(w ? w->GetScaledHeight() : 0); break;
    case kGetViewWidth: result->InitInt(w ? w->GetViewWidth() : 0); break;
    case kGetViewHeight: result->InitInt(w ? w->GetViewHeight() : 0); break;
    case kSetWindowScale: {
        const float scale = ArgAt(args, 0).ToFloat();
        if (w) w->SetScale(scale);
        result->InitVoid();
        break;
    }
    // Without a window the scale reads as 1, the value at which ViewScale converts nothing.
    case kGetWindowScale: result->InitFloat(w ? w->GetScale() : 1.0f); break;
    case kSetViewSize: {
        const int32_t width = ArgAt(args, 0).ToInt();
        const int32_t height = ArgAt(args, 1).ToInt();
        if (w) w->SetViewSize(width, height);
        result->InitVoid();
        break;
    }
    case kSetWindowPosition: {
        const int32_t x = ArgAt(args, 0).ToInt();
        const int32_t y = ArgAt(args, 1).ToInt();
        if (w) w->SetWindowPosition(x, y);
        result->InitVoid();
        break;
    }
    case kGetWindowX: result->InitInt(w ? w->GetWindowX() : 0); break;
    case kGetWindowY: result->InitInt(w ? w->GetWindowY() : 0); break;
    case kSetViewFollowsWindow: {
        const bool on = ArgAt(args, 0).ToBool();
        if (w) w->SetFreeResize(on);
        result->InitVoid();
        break;
    }
    case kGetViewFollowsWindow: result->InitBool(w && w->IsFreeResize()); break;
    case kSetWindowResizable: {
        const bool on = ArgAt(args, 0).ToBool();
        if (w) w->SetResizable(on);
        result->InitVoid();
        break;
    }
    case kIsWindowResizable: result->InitBool(!w || w->IsResizable()); break;
    case kSetAntialiasLevel: {
        const int32_t level = ArgAt(args, 0).ToInt();
        // Option 0 holds the antialias level; the getter below has to use the same number.
        result->InitBool(s && s->dxOption->Set(0, level));
        break;
    }
    case kGetAntialiasLevel: {
        int32_t level = 0;
        // Clears whatever a failed Get may have left behind, so the script sees 0 and not a stray
        // value.
        if (s && !s->dxOption->Get(0, &level)) level = 0;
        result->InitInt(level);
        break;
    }
    // Without services, this case and the next three answer true without reading an argument, so
    // the getters leave the script's variable as it was.
    case kSetWindowSetting: result->InitBool(!s || SetSetting(s->windowSetting, args)); break;
    case kGetWindowSetting: result->InitBool(!s || GetSetting(s->windowSetting, args)); break;
    case kSetMouseCursorSetting: result->InitBool(!s || SetSetting(s->mouseCursor, args)); break;
    case kGetMouseCursorSetting: result->InitBool(!s || GetSetting(s->mouseCursor, args)); break;
    case kGetGameFolder: {
        const char* folder = s ? s->paths->GetGameFolder() : nullptr;
        result->InitString(folder ? folder : "");
        break;
    }
    case kWasRestarted: result->InitBool(!s || s->mainSystem->IsRestarting()); break;
    case kExistsSystemVariable:
    case kExistsSystemVariable2: {
        const std::string name = ArgAt(args, 0).ToString();
        // Each system variable operation exists twice, and the form ending in 2 goes to the
        // matching method ending in 2. A name set through one form should be read, tested and
        // deleted through the same form.
        result->InitBool(
            v && (function == kExistsSystemVariable ? v->IsVariable(name.c_str()) : v->IsVariable2(name.c_str())));
        break;
    }
    case kSetSystemVariable:
    case kSetSystemVariable2: {
        const std::string name = ArgAt(args, 0).ToString();
        const std::string value = ArgAt(args, 1).ToString();
        if (v) {
            if (function == kSetSystemVariable)
                v->SetVariable(name.c_str(), value.c_str());
            else
                v->SetVariable2(name.c_str(), value.c_str());
        }
        result->InitVoid();
        break;
    }
    case kGetSystemVariable:
    case kGetSystemVariable2: {
        const std::string name = ArgAt(args, 0).ToString();
        const char* value = nullptr;
        if (v) value = function == kGetSystemVariable ? v->GetVariable(name.c_str()) : v->GetVariable2(name.c_str());
        // Null reads as an empty string, just like a variable whose value is empty; the exists
        // functions are there to tell the two apart.
        result->InitString(value ? value : "");
        break;
    }
    case kGetSystemVariableCount: result->InitInt(v ? v->GetVariableCount() : 0); break;
    case kGetSystemVariableCount2: result->InitInt(v ? v->GetVariableCount2() : 0); break;
    case kGetSystemVariableAt:
    case kGetSystemVariableAt2: {
        const int32_t index = ArgAt(args, 0).ToInt();
        const char* value = nullptr;
        if (v) value = function == kGetSystemVariableAt ? v->GetVariableAt(index) : v->GetVariableAt2(index);
        result->InitString(value ? value : "");
        break;
    }
    case kDeleteSystemVariable:
    case kDeleteSystemVariable2: {
        const std::string name = ArgAt(args, 0).ToString();
        if (v) {
            if (function == kDeleteSystemVariable)
                v->DeleteVariable(name.c_str());
            else
                v->DeleteVariable2(name.c_str());
        }
        result->InitVoid();
        break;
    }
    case kOpenManual:
        // Dispatch passes services only together with an object, so testing s also covers app. The
        // file is checked again at each call, because the manual may appear or vanish while the
        // game runs.
        if (s && ManualExists(*app)) s->openWeb->OpenFile(app->GetManualPath().c_str());
        result->InitVoid();
        break;
    case kExistsManual: result->InitBool(s && ManualExists(*app)); break;
    case kHasMessage: result->InitBool(s && app->HasMessage()); break;
    case kPopMessage:
        // An argument passed by value cannot take the value; the item is still taken, so that a
        // script draining the queue this way ends.
        result->InitBool(s && app->PopMessage(RefInt(ArgAt(args, 0))));
        break;
    case kPopMessageText: {
        std::string text;
        // The item leaves the queue even when the argument cannot take the text, as with the
        // integer form above.
        const bool ok = s && app->PopMessageText(&text);
        if (ok)
            if (IString* out = RefString(ArgAt(args, 0))) out->SetString(text.c_str());
        result->InitBool(ok);
        break;
    }
    case kSetScriptTakesCloseRequests: {
        const bool on = ArgAt(args, 0).ToBool();
        // Switches whether PushCloseRequest queues anything; it is off after binding until the
        // script asks for it.
        if (s) app->SetTakesCloseRequests(on);
        result->InitVoid();
        break;
    }
    case kGetScriptTakesCloseRequests: result->InitBool(s && app->TakesCloseRequests()); break;
    case kKeepScreensaverOff:
        // One way only: the function takes no argument, and nothing in this dispatcher passes
        // false.
        if (s) s->screensaver->Set(true);
        result->InitVoid();
        break;
    default: result->InitInvalid(); break;
    }
}

}  // namespace

// ---- CApp

bool CApp::Bind() {
    // After the first success this is a plain flag test, which is why callers can afford to bind
    // at every use. The fetched services are then kept for the life of the object.
    if (m_ready) return true;
    SServices& s = m_services;
    s.mainSystem = mainsystem::GetMainSystem();
    if (!s.mainSystem) return false;
    IMainSystem* system = s.mainSystem;
    // In this order; what was fetched before a missing one stays until the next try.
    auto fetch = [system](auto*& slot, const common::GUID& guid) {
        // The slot is written even when the answer is null, so a retry replaces whatever an
        // earlier attempt left there.
        slot = static_cast<std::remove_reference_t<decltype(slot)>>(system->QueryInterface(&guid));
        return slot != nullptr;
    };
    if (!fetch(s.gameVersion, iid::IGameVersion)) return false;
    // The graph comes from its own getter and not from the main system, hence the separate null
    // test.
    s.graph = graph::GetGraph();
    if (s.graph.IsNull()) return false;
    // The chain stops at the first missing service and leaves later slots untouched. Services must
    // therefore not be used before Bind has answered true.
    if (!fetch(s.dxOption, iid::IDXOption) || !fetch(s.ini, iid::IVormidIni) || !fetch(s.paths, iid::IVormexPath) ||
        !fetch(s.windowSetting, iid::IWindowSetting) || !fetch(s.mouseCursor, iid::IMouseCursorConfig) ||
        !fetch(s.screensaver, iid::IDisableScreensaver) || !fetch(s.window, iid::IMainWindow) ||
        !fetch(s.openWeb, iid::IOpenWeb) || !fetch(s.systemVariables, iid::ISystemVariable))
        return false;
    // Runs once per object, since m_ready turns later calls away at the top. Nothing is lost by
    // clearing, because every push binds first.
    m_queue.clear();
    m_takesCloseRequests = false;
    // Set last, so that an attempt which failed part of the way is repeated from the start.
    m_ready = true;
    return true;
}

bool CApp::PushMessage(int32_t value) {
    if (!Bind()) return false;
    // The text half stays empty, so an item pushed here but popped as text yields an empty string.
    m_queue.push_back({value, {}});
    return true;
}

bool CApp::PushMessageText(const std::string& text) {
    if (!Bind()) return false;
    // The value half is 0, which is what the script reads if it pops this item as an integer.
    m_queue.push_back({0, text});
    return true;
}

bool CApp::PushCloseRequest() {
    // Bind has to come first, because the first successful one resets the flag tested after it.
    // False tells the caller that the request was not queued.
    if (!Bind() || !m_takesCloseRequests) return false;
    return PushMessage(kMessageCloseRequest);
}

bool CApp::IsDebugMode() const {
    // Requires a successful Bind beforehand: the main system pointer is used without a test. The
    // service itself is optional, and its absence counts as not being in debug mode.
    auto* debug = static_cast<IDebugMode*>(m_services.mainSystem->QueryInterface(&iid::IDebugMode));
    return debug && debug->IsDebugMode();
}

// Queues one message as a run of items: the kind, then the integers, then the texts. A kind with
// integers {3, 4} and texts {"a"} makes four items, which the script has to pop as three integers
// and one text. No lengths are added, so sender and script must agree on the layout of each kind.
bool CApp::PushDebugMessage(int32_t kind, const std::vector<int32_t>& ints, const std::vector<std::string>& texts) {
    switch (kind) {
    case kMessageReload:
    case kMessageSnapshotSave:
    case kMessageSnapshotLoad:
    case kMessageUser:
    case kMessageDroppedFiles: break;
    default: return false;
    }
    // The order matters, because IsDebugMode relies on the main system that Bind fetches.
    if (!Bind() || !IsDebugMode()) return false;
    // The results of these pushes can be ignored: a push fails only when binding fails, and that
    // has just succeeded.
    PushMessage(kind);
    for (int32_t value : ints) PushMessage(value);
    for (const std::string& text : texts) PushMessageText(text);
    return true;
}

// Takes the front item whichever way it was pushed. An empty queue answers false and leaves the
// output alone; a null output discards the value but still removes the item.
bool CApp::PopMessage(int32_t* value) {
    if (m_queue.empty()) return false;
    if (value) *value = m_queue.front().value;
    m_queue.pop_front();
    return true;
}

bool CApp::PopMessageText(std::string* text) {
    if (m_queue.empty()) return false;
    // The text can be moved out because the item is removed on the next line.
    if (text) *text = std::move(m_queue.front().text);
    m_queue.pop_front();
    return true;
}

std::string CApp::GetManualPath() const {
    // Does not bind by itself; until something else has done so the path is empty, which
    // ManualExists takes as no manual.
    if (!m_ready) return {};
    const char* folder = m_services.paths->GetGameFolder();
    // The folder is joined as it stands, so the separator in front of "Manual" has to come from
    // the folder string.
    return std::string(folder ? folder : "") + common::AddBackslash("Manual") + "index.html";
}

// ---- the object and the operations other engines use

namespace {

// The main window feeds the queue through these while the object exists.
const systemmessages::SQueueHooks kQueueHooks = {
    [] { return g_app && g_app->Bind(); },
    [] { return g_app && g_app->TakesCloseRequests(); },
    [](int32_t value) { return g_app && g_app->PushMessage(value); },
    [](const std::string& text) { return g_app && g_app->PushMessageText(text); },
};

}  // namespace

bool CreateApp() {
    // Destroys an earlier object before the new one is built, so two never exist side by side; its
    // queue and bindings go with it. The new object binds on first use, not here, so creation
    // succeeds even when the main system is not up yet.
    g_app.reset();
    g_app = std::make_unique<CApp>();
    systemmessages::SetQueueHooks(&kQueueHooks);
    return true;
}

void DestroyApp() {
    // The hooks go first, so the window has no way into the queue while the object is being
    // destroyed.
    systemmessages::SetQueueHooks(nullptr);
    g_app.reset();
}

// Lends the object without passing ownership; the pointer is dead after DestroyApp or another
// CreateApp.
CApp* GetApp() { return g_app.get(); }

int32_t GetViewWidth() {
    CApp* app = g_app.get();
    // A view size of 0 means that the object or its services are not available, so callers should
    // not divide by it untested.
    return app && app->Bind() ? app->Services().window->GetViewWidth() : 0;
}

int32_t GetViewHeight() {
    CApp* app = g_app.get();
    return app && app->Bind() ? app->Services().window->GetViewHeight() : 0;
}

int32_t ToViewCoordinate(int32_t value) {
    const float scale = ViewScale();
    // Returning early also avoids the trip through float, which cannot hold every int above
    // 16777216: at scale 1, 16777217 comes back exact.
    if (scale == 0.0f) return value;
    // Rounds toward zero on both sides: at scale 2, 5 becomes 2 and -5 becomes -2.
    const float view = std::trunc(static_cast<float>(value) / scale);
    // A small scale can carry a large coordinate past what an int holds.
    if (view >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    // Strict, unlike the upper test, because -2147483648 still fits an int while 2147483648 does
    // not. Converting an out-of-range float would be undefined, so both tests must precede the
    // cast.
    if (view < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(view);
}

float ToViewCoordinateF(float value) {
    const float scale = ViewScale();
    // Keeps the fraction and has no integer limits to respect: 5 at scale 2 gives 2.5.
    return scale == 0.0f ? value : value / scale;
}

// ---- the dispatcher

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function >= kFunctionCount) {
        result->InitInvalid();
        return result;
    }
    if (!NeedsNoBinding(function)) {
        CApp* app = g_app.get();
        // The services are null both when there is no object and when binding fails, and in the
        // second case app is still set. DispatchBound therefore decides by s and not by app.
        DispatchBound(result, function, args, app, app && app->Bind() ? &app->Services() : nullptr);
        return result;
    }
    switch (function) {
    case kGetDate:
        GetDate(args);
        result->InitVoid();
        break;
    case kGetTime:
        GetTime(args);
        result->InitVoid();
        break;
    case kReturnZero: result->InitInt(0); break;
    case kIgnoreInt:
        ArgAt(args, 0).ToInt();
        result->InitVoid();
        break;
    case kIgnoreBool:
    case kIgnoreBool2:
        ArgAt(args, 0).ToBool();
        result->InitVoid();
        break;
    case kGetStartupToken: result->InitString(mainsystem::StartupToken()); break;
    case kGetProcessorInfo:
        GetProcessorInfo(args);
        result->InitVoid();
        break;
    case kGetMemoryInfo:
        GetMemoryInfo(args);
        result->InitVoid();
        break;
    case kGetOSName: result->InitString(win32only::GetOSName()); break;
    case kGetDisplayModeText: result->InitString(win32only::GetDisplayModeText()); break;
    case kGetLocaleText: result->InitString(win32only::GetLocaleCountryCode()); break;
    case kGetProcessMemoryMB: result->InitInt(memory::GetWorkingSetMB()); break;
    case kGetGraphicsMemoryUse: {
        // The pointer holds its reference until the end of the case, so the engine stays alive
        // during the call that follows.
        const common::CInterfacePtr<IGraphEngine> engine = QueryGraphEngine();
        result->InitInt(engine.IsValid() ? engine->GetVideoMemorySize() : 0);
        break;
    }
    case kSetTextureHighlight: {
        const bool on = ArgAt(args, 0).ToBool();
        const common::CInterfacePtr<IGraphEngine> engine = QueryGraphEngine();
        if (engine.IsValid()) engine->SetMipmapDebug(on);
        result->InitVoid();
        break;
    }
    case kGetTextureHighlight: {
        const common::CInterfacePtr<IGraphEngine> engine = QueryGraphEngine();
        result->InitBool(engine.IsValid() && engine->GetMipmapDebug());
        break;
    }
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace systemservice
