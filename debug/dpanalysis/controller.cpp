/*
 * Joins the running script machine to an external debugger tool and decides when the machine
 * halts. InitWith must have built the model and the connection before the tool can be opened. The
 * launched tool announces itself, which attaches it and registers the trace; its later messages
 * pass the sender check in OnMessage, are answered from the model, and may set a step mode. The
 * trace compares that mode, the recorded line and the stack depth after each instruction, until
 * Stop halts the machine and clears the mode. The process's controller sits behind a lock and is
 * handed out with a reference added.
 */
#include "debug/dpanalysis/controller.h"

#include <mutex>
#include <shared_mutex>

#include "debug/dpanalysis/payloads.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/idewnd.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "platform/files.h"
#include "platform/idelink.h"
#include "platform/toollink.h"

namespace dpanalysis {
namespace {

constexpr const char* kToolPath = "DP/DPAnalysis.exe";

std::shared_mutex g_controllerLock;
CController* g_controller = nullptr;

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// ---- the tool connection

bool CToolConnection::IsOpen() {
    if (m_tool != 0 && !platform::IsToolLinkOpen(m_tool)) m_tool = 0;
    return m_tool != 0;
}

bool CToolConnection::Launch() {
    if (IsOpen()) return true;
    // Game folders come from Windows: "DP\DPAnalysis.exe" matches whatever case the folder has.
    std::string native;
    if (!platform::files::ToNativePath(kToolPath, native)) return false;
    const uint64_t link = platform::StartToolLink({native});
    if (link == 0) return false;
    // True means started, not attached: IsOpen stays false until the tool's announce brings this
    // same id back and Attach sets m_tool.
    m_started = link;
    return true;
}

void CToolConnection::Close() {
    if (IsOpen()) {
        platform::SendToToolLink(m_tool, msg::kClosed, 0, 0, {});
        platform::CloseToolLink(m_tool);
    }
    m_tool = 0;
}

// Sends no kClosed, unlike Close: ToolClosed calls this after the tool itself has said that it is
// closing.
void CToolConnection::Forget() {
    if (m_tool != 0) platform::CloseToolLink(m_tool);
    m_tool = 0;
}

void CToolConnection::Attach(uint64_t link) {
    if (link == 0 || link == m_tool) return;
    m_tool = link;
    m_controller.AttachTool();
}

bool CToolConnection::Reply(uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image) {
    // The 4 bytes held back are for the length prefix, so prefix and image together stay within
    // the frame limit.
    if (!IsOpen() || image.size() > platform::kToolFrameMaxPayload - 4) return false;
    // The mapping's form the tool reads: u32 length, then the bytes.
    std::vector<uint8_t> payload(4 + image.size());
    const auto n = static_cast<uint32_t>(image.size());
    // Lowest byte first: a length of 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) payload[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(image.begin(), image.end(), payload.begin() + 4);
    if (platform::SendToToolLink(m_tool, message, wParam, lParam, payload)) return true;
    // A failed send ends the connection, so later replies return at the IsOpen test.
    platform::CloseToolLink(m_tool);
    m_tool = 0;
    return false;
}

bool CToolConnection::ReplyBare(uint32_t message, int64_t wParam, int64_t lParam) {
    if (!IsOpen()) return false;
    if (platform::SendToToolLink(m_tool, message, wParam, lParam, {})) return true;
    platform::CloseToolLink(m_tool);
    m_tool = 0;
    return false;
}

void CToolConnection::SendPosition() {
    vormelvm::IVMDebug* debug = m_model.Debug();
    int32_t file = -1, line = -1;
    if (m_model.DebugFile()) m_model.DebugFile()->FindSourcePosition(file, line, debug ? debug->GetCodeOffset() : -1);
    if (file == -1 || line == -1) return;
    fileimage::CFileImageMaker image;
    if (WriteCallStack(m_model, image)) Reply(msg::kPosition, file, line, image.GetData());
}

void CToolConnection::SendRunning() {
    vormelvm::IVMDebug* debug = m_model.Debug();
    // The condition groups as "no debug view, or going", so a missing machine is reported as
    // running.
    ReplyBare(msg::kRunning, !debug || debug->IsGoing() ? 1 : 0, 0);
}

void CToolConnection::ShowPage(int32_t page, int32_t slot) {
    if (!IsOpen()) {
        // Kept until a page view has been sent: the kPageView case of Handle shows it then. One
        // request is held, so a later one replaces it.
        m_pendingPage = page;
        m_pendingSlot = slot;
        return;
    }
    int32_t resolved = -1;
    fileimage::CFileImageMaker image;
    if (!WriteShowPage(m_model, page, slot, image, resolved)) return;
    Reply(msg::kShowPage, resolved, slot, image.GetData());
}

void CToolConnection::OpenSourceFile(int64_t file, int64_t line) {
    IDebugFile* debugFile = m_model.DebugFile();
    if (!debugFile || !InInt32(file) || !InInt32(line) || file < 0 || file >= debugFile->GetFileCount()) return;
    const std::string name = m_model.GetFileName(static_cast<int32_t>(file));
    IIDEWnd* ide = m_controller.IDE();
    if (name.empty() || !ide || ide->GetIDEWindow() == 0) return;
    platform::OpenSourceInIDE(ide->GetIDEWindow(), static_cast<int32_t>(line), name);
}

void CToolConnection::Handle(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload) {
    // Every number the tool sends is checked before it is used: a page, slot, file or line
    // outside int32 is no request at all.
    const bool w32 = InInt32(wParam), l32 = InInt32(lParam);
    // These casts may cut off high bits, so w and l count just where w32 and l32 are true. A
    // request that fails its checks gets no answer.
    const auto w = static_cast<int32_t>(wParam);
    const auto l = static_cast<int32_t>(lParam);
    fileimage::CFileImageMaker image;
    switch (message) {
    case msg::kAnnounce:
        if (lParam > 0 && static_cast<uint64_t>(lParam) == m_started) Attach(m_started);
        return;
    case msg::kClosed: m_controller.ToolClosed(); return;
    case msg::kDebugInfo:
        if (WriteDebugInfo(m_model.DebugFile(), image)) Reply(msg::kDebugInfo, 0, 0, image.GetData());
        return;
    case msg::kBreakPoints:
        m_model.ReloadBreakPoints();
        m_model.BreakPoints().Write(image);
        Reply(msg::kBreakPoints, 0, 0, image.GetData());
        return;
    case msg::kRunning: SendRunning(); return;
    case msg::kCommand:
        if (!IsOpen()) return;
        m_controller.RunCommand(wParam);
        SendPosition();
        SendRunning();
        return;
    case msg::kPosition: SendPosition(); return;
    case msg::kToggleBreakPoint:
        if (w32 && l32) m_model.ToggleBreakPoint(w, l);
        return;
    case msg::kToggleEnabled:
        if (w32 && l32) m_model.ToggleBreakPointEnabled(w, l);
        return;
    case msg::kDescribe:
    case msg::kShowVariable: {
        IDebugFile* file = m_model.DebugFile();
        if (!file || !w32 || !l32 || w < 0 || l < 0) return;
        const IDebugFileVarSource* source = file->GetVarSource(w, static_cast<uint32_t>(l));
        if (!source) return;
        CTokenResult value;
        value.SetFromVarSource(source, m_controller.Views());
        if (message == msg::kShowVariable) {
            ShowPage(value.page, value.index);
            return;
        }
        image.WriteString(value.Describe());
        Reply(msg::kDescribe, wParam, lParam, image.GetData());
        return;
    }
    case msg::kOpenSource: OpenSourceFile(wParam, lParam); return;
    case msg::kPageContents: {
        if (!w32 || !m_model.Pages()) return;
        // -1 asks for the current local page; the reply still carries the -1 that was asked for,
        // not the page found.
        const int32_t page = w == -1 ? m_model.Pages()->GetCurrentLocalPage() : w;
        if (WritePageContents(m_model, page, image)) Reply(msg::kPageContents, wParam, 0, image.GetData());
        return;
    }
    case msg::kExpandSlot:
        if (w32 && l32 && WriteSlotExpansion(m_model, w, l, image)) Reply(msg::kExpandSlot, w, l, image.GetData());
        return;
    case msg::kPageList:
        if (WritePageList(m_model, image)) Reply(msg::kPageList, 0, 0, image.GetData());
        return;
    case msg::kPageView: {
        if (!w32 || !l32) return;
        int32_t page = w, slot = l;
        if (!ResolvePageSelector(m_model, page, slot) || !WritePageView(m_model, page, image)) return;
        image.WriteInt32(m_model.GetTotalPageBytes());
        if (!Reply(msg::kPageView, page, slot, image.GetData())) return;
        if (m_pendingPage != -1 || m_pendingSlot != -1) {
            const int32_t pendingPage = m_pendingPage, pendingSlot = m_pendingSlot;
            // Cleared before the call: if the link has ended, ShowPage stores the request again,
            // and clearing afterwards would lose it.
            m_pendingPage = m_pendingSlot = -1;
            ShowPage(pendingPage, pendingSlot);
        }
        return;
    }
    case msg::kEditValue: ApplyValueEdit(m_model, payload); return;
    case msg::kReferenceCheck: {
        bool passed = false;
        if (WriteReferenceCheck(m_model, image, passed))
            Reply(msg::kReferenceCheck, passed ? 1 : 0, 0, image.GetData());
        return;
    }
    case msg::kReferrers:
        if (w32 && WriteReferrers(m_model, w, image)) Reply(msg::kReferrers, w, 0, image.GetData());
        return;
    default: return;
    }
}

// ---- the controller

CController::~CController() {
    if (m_connection) m_connection->Close();
    // The trace stays registered with the machine only while this controller lives.
    if (m_views.setTrace) m_views.setTrace->SetTraceCallback(nullptr);
}

bool CController::Init() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    auto* file = mainSystem ? static_cast<IDebugFile*>(mainSystem->QueryInterface(&iid::IDebugFile)) : nullptr;
    m_vm = mainSystem ? static_cast<vormelvm::IVM*>(mainSystem->QueryInterface(&iid::IVM)) : nullptr;
    m_ide = mainSystem ? static_cast<IIDEWnd*>(mainSystem->QueryInterface(&iid::IIDEWnd)) : nullptr;
    SVMInterfaces views;
    AcquireVMInterfaces(m_vm, views);
    // Without the debug file or the machine's views the debugger cannot attach; the load goes on
    // all the same, so that the other tools of the menu stay usable. Open then fails.
    if (!InitWith(file, views))
        common::TraceOutputLine("debugger: no debug information or no machine views; the debugger cannot attach");
    return true;
}

bool CController::InitWith(IDebugFile* file, const SVMInterfaces& views) {
    // Takes the old attachment down in order: the connection was built on the model and
    // m_breakPoints points into it, so both go before the model does.
    if (m_connection) m_connection->Close();
    m_connection.reset();
    m_breakPoints = nullptr;
    m_model.reset();
    // A machine traced before is let go: the trace follows the views of the next attach.
    if (m_views.setTrace) m_views.setTrace->SetTraceCallback(nullptr);
    // Stays empty until AttachTool fills it; this method registers no trace.
    m_views = SVMInterfaces();
    m_stepMode = 0;
    if (!file) return false;
    m_debugFile = file;
    m_vm = views.vm ? views.vm : m_vm;
    m_model = std::make_unique<CModel>(file);
    if (!m_model->Init(views)) {
        m_model.reset();
        return false;
    }
    m_breakPoints = &m_model->BreakPoints();
    m_connection = std::make_unique<CToolConnection>(*this, *m_model);
    return true;
}

bool CController::IsOpen() { return m_connection && m_connection->IsOpen(); }

bool CController::Open() {
    if (m_views.debug) m_views.debug->Pause();
    if (!m_connection) return false;
    if (m_connection->IsOpen()) return true;
    if (m_connection->Launch()) return true;
    // After a failed launch there is no connection, so Open fails until InitWith builds another.
    m_connection.reset();
    return false;
}

bool CController::Close() {
    if (m_connection) m_connection->Close();
    m_connection.reset();
    m_breakPoints = nullptr;
    m_model.reset();
    // The host closes its plug-ins before it lets the machine go, and may keep this controller
    // past the machine: the trace leaves the machine now, not when this object goes.
    if (m_views.setTrace) m_views.setTrace->SetTraceCallback(nullptr);
    m_views = SVMInterfaces();
    return true;
}

const char* CController::GetMenuName() {
    // Built once and kept in the member, so the returned pointer stays valid after the call.
    if (m_menuName.empty()) m_menuName = common::Cp932("デバッガ(&D)");
    return m_menuName.c_str();
}

void CController::OnMessage(std::uintptr_t, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!m_connection) return;
    // Runs before the filter, so the call stack is brought up to date even by a message that is
    // then ignored.
    Refresh();
    if (message < msg::kAnnounce || message > msg::kReferrers) return;
    // Requests count only when they come from the debugger's own tool: the main window hands
    // every plug-in the frames of every tool. The announce names its link in lParam.
    uint64_t sender = 0;
    const platform::SToolFrame* frame = platform::DeliveredToolFrame(sender);
    if (message != msg::kAnnounce && (!frame || sender == 0 || sender != m_connection->Tool())) return;
    const int64_t w = frame ? frame->wParam : static_cast<int64_t>(wParam);
    const int64_t l = message == msg::kAnnounce ? static_cast<int64_t>(lParam) : (frame ? frame->lParam : lParam);
    m_connection->Handle(message, w, l, frame ? std::span<const uint8_t>(frame->payload) : std::span<const uint8_t>());
}

void CController::Refresh() {
    if (m_model) m_model->CallStack().Update();
}

bool CController::AttachTool() {
    if (!m_model) return false;
    m_model->ReloadBreakPoints();
    SVMInterfaces views = m_model->Views();
    m_model->Init(views);
    // m_views becomes the copy that OnTrace and Stop work on, with the flag cleared so that an
    // earlier halt does not carry over.
    views.stoppedByDebugger = false;
    m_views = views;
    // Without these four views the tool stays connected, but this call registers no trace, on
    // which breakpoints and steps depend.
    if (!(m_views.debug && m_views.setTrace && m_views.page && m_views.okbFile)) return false;
    m_views.setTrace->SetTraceCallback(this);
    return true;
}

void CController::ToolClosed() {
    if (m_connection) m_connection->Forget();
    vormelvm::IVMDebug* debug = m_model ? m_model->Debug() : nullptr;
    // The machine must not stay halted with no tool left to release it. The Resume below answers
    // the Pause made by Open.
    if (debug && !debug->IsGoing()) debug->Go();
    if (m_views.debug) m_views.debug->Resume();
}

void CController::Locate(int32_t codeOffset, int32_t& file, int32_t& line) {
    file = line = -1;
    if (m_debugFile) m_debugFile->FindSourcePosition(file, line, codeOffset);
}

void CController::RecordStepLine() {
    vormelvm::IVMDebug* debug = m_model ? m_model->Debug() : nullptr;
    Locate(debug ? debug->GetCodeOffset() : -1, m_stepFile, m_stepLine);
}

// Commands 3 to 6 first note where the machine stands, then let it go and choose the m_stepMode
// that OnTrace tests. The notes must be taken while it is halted, because Go lets the position
// move on.
void CController::RunCommand(int64_t command) {
    vormelvm::IVMDebug* debug = m_model ? m_model->Debug() : nullptr;
    vormelvm::IVMDebugPage* pages = m_model ? m_model->Pages() : nullptr;
    auto release = [&] {
        if (debug && !debug->IsGoing()) {
            debug->Go();
            m_views.stoppedByDebugger = false;
        }
    };
    switch (command) {
    case 0:
        if (debug && debug->IsGoing()) debug->Break();
        break;
    case 1:
        if (debug && !debug->IsGoing()) debug->Go();
        break;
    case 2:
        if (m_views.stoppedByDebugger && debug) debug->Step();
        Refresh();
        break;
    case 3:
    case 4:
        RecordStepLine();
        release();
        m_stepMode = command == 3 ? 1 : 2;
        Refresh();
        break;
    case 5:
        m_stepDepth = pages ? pages->GetLocalStackDepth() : 0;
        release();
        m_stepMode = 3;
        Refresh();
        break;
    case 6:
        RecordStepLine();
        m_stepDepth = pages ? pages->GetLocalStackDepth() : 0;
        release();
        m_stepMode = 4;
        Refresh();
        break;
    default: break;
    }
}

void CController::Stop() {
    vormelvm::IVMDebug* debug = m_views.debug;
    if (debug && debug->IsGoing()) {
        debug->Break();
        m_views.stoppedByDebugger = true;
    }
    m_stepMode = 0;
    Refresh();
}

bool CController::OnTrace(int32_t codeOffset) {
    // Runs after every instruction: the run mode first, one bit test for most offsets.
    if (m_stepMode == 0) [[likely]] {
        if (m_breakPoints && m_breakPoints->IsHit(codeOffset, m_views)) [[unlikely]]
            Stop();
        return true;
    }
    // During a step breakpoints are not asked; the mode alone decides. Every path returns true,
    // and a halt is made through Stop instead of the result.
    switch (m_stepMode) {
    case 1:
    case 2: {
        int32_t file, line;
        Locate(codeOffset, file, line);
        if (file == -1 || line == -1 || (file == m_stepFile && line == m_stepLine)) return true;
        Stop();
        return true;
    }
    case 3:
        // Runs on until the starting function has returned: from depth 3, depths 3 and above pass
        // and depth 2 halts. Without a page view the first instruction halts.
        if (m_views.page && m_views.page->GetLocalStackDepth() >= m_stepDepth) return true;
        Stop();
        return true;
    case 4:
    case 5: {
        const int32_t depth = m_views.page ? m_views.page->GetLocalStackDepth() : 0;
        if (depth > m_stepDepth) return true;
        if (depth == m_stepDepth) {
            int32_t file, line;
            Locate(codeOffset, file, line);
            if (file == -1 || line == -1 || line == m_stepLine) return true;
        }
        Stop();
        return true;
    }
    default: return true;
    }
}

// ---- the process's controller

void SetController(CController* controller) {
    CController* previous = nullptr;
    {
        std::unique_lock lk(g_controllerLock);
        previous = g_controller;
        g_controller = controller;
    }
    // Released after the lock is dropped, since this may be the last reference and the destructor,
    // which closes the tool link, should not run while others wait for the lock.
    if (previous) previous->Release();
}

CController* GetController() {
    std::shared_lock lk(g_controllerLock);
    // Added under the lock, so SetController cannot swap the pointer and release the object before
    // the caller holds a reference. The caller must release it.
    if (g_controller) g_controller->AddRef();
    return g_controller;
}

IPellamDebugPlugin* CreateController(std::uintptr_t, std::uintptr_t) {
    {
        // Exclusive, because the test and the creation must be one step: two callers at once could
        // otherwise each make a controller. Later calls return the stored object with another
        // reference.
        std::unique_lock lk(g_controllerLock);
        if (!g_controller) g_controller = new CController;
        g_controller->AddRef();
        return g_controller;
    }
}

bool OpenDebugger() {
    CController* controller = GetController();
    if (!controller) return false;
    const bool opened = controller->Open();
    // Gives back the reference from GetController, which kept the controller alive during Open.
    controller->Release();
    return opened;
}

}  // namespace dpanalysis
