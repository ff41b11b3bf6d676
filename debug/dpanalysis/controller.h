// The script debugger's runner side: a debug plug-in that starts the tool "DP/DPAnalysis.exe",
// answers its requests (0x900-0x913) over the tool link, traces every instruction of the machine
// for breakpoints and steps, and opens source lines in the IDE. One controller per process.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "debug/dpanalysis/model.h"
#include "debug/dpanalysis/vminterfaces.h"
#include "foundation/common/interface.h"
#include "foundation/shellapi/debugplugin.h"
#include "vm/ivm.h"

class IDebugFile;
class IIDEWnd;

namespace dpanalysis {

namespace msg {
inline constexpr uint32_t kAnnounce = 0x900;
inline constexpr uint32_t kClosed = 0x901;
inline constexpr uint32_t kDebugInfo = 0x902;
inline constexpr uint32_t kBreakPoints = 0x903;
inline constexpr uint32_t kRunning = 0x904;
inline constexpr uint32_t kCommand = 0x905;
inline constexpr uint32_t kPosition = 0x906;
inline constexpr uint32_t kToggleBreakPoint = 0x907;
inline constexpr uint32_t kToggleEnabled = 0x908;
inline constexpr uint32_t kDescribe = 0x909;
inline constexpr uint32_t kOpenSource = 0x90a;
inline constexpr uint32_t kShowVariable = 0x90b;
inline constexpr uint32_t kPageContents = 0x90c;
inline constexpr uint32_t kExpandSlot = 0x90d;
inline constexpr uint32_t kPageList = 0x90e;
inline constexpr uint32_t kPageView = 0x90f;
inline constexpr uint32_t kEditValue = 0x910;
inline constexpr uint32_t kShowPage = 0x911;
inline constexpr uint32_t kReferenceCheck = 0x912;
inline constexpr uint32_t kReferrers = 0x913;
}  // namespace msg

class CController;

// The tool's side of the controller: which link is the tool's, and the replies.
class CToolConnection {
public:
    CToolConnection(CController& controller, CModel& model) : m_controller(controller), m_model(model) {}

    bool IsOpen();
    // Starts the tool; false when it could not start. It counts as open once it announces.
    bool Launch();
    // Tells the tool the runner closes the debugger and forgets it.
    void Close();
    // The tool said it closes: its link goes, nothing is sent.
    void Forget();
    // One request of the tool (payload: the frame's bytes, for 0x910).
    void Handle(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload);
    uint64_t Tool() const { return m_tool; }
    uint64_t Started() const { return m_started; }
    // Tests: the link a fake tool announces on.
    void SetStartedForTests(uint64_t link) { m_started = link; }

    void ShowPage(int32_t page, int32_t slot);

private:
    void Attach(uint64_t link);
    bool Reply(uint32_t message, int64_t wParam, int64_t lParam, const std::vector<uint8_t>& image);
    bool ReplyBare(uint32_t message, int64_t wParam, int64_t lParam);
    void SendPosition();
    void SendRunning();
    void RunCommand(int64_t command);
    void OpenSourceFile(int64_t file, int64_t line);

    CController& m_controller;
    CModel& m_model;
    uint64_t m_tool = 0;     // the announced link
    uint64_t m_started = 0;  // the link of the tool we started, the only one that may announce
    int32_t m_pendingPage = -1;
    int32_t m_pendingSlot = -1;
};

class CController final : public common::SuicideRefCounter<IPellamDebugPlugin>, public vormelvm::IVMTraceCallback {
public:
    CController() = default;
    ~CController();

    // From the main system: the debug file, the machine and its views. False outside debug mode.
    bool Init() override;
    // The same over given pieces (tests, fuzzing): views may come from a machine made of tables.
    bool InitWith(IDebugFile* file, const SVMInterfaces& views);
    bool IsOpen() override;
    bool Open() override;
    bool Close() override;
    const char* GetMenuName() override;
    void* GetInterface(const common::GUID&) override { return nullptr; }
    // Messages from the tool's link only (the main window hands every plug-in every message).
    void OnMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    bool OnTrace(int32_t codeOffset) override;

    // Rebuilds the call-stack list.
    void Refresh();
    // The tool (re)announced: arm the breakpoints, take the views, install the trace.
    bool AttachTool();
    void ToolClosed();

    // The IDE that started the runner (null: none).
    void SetIDE(IIDEWnd* ide) { m_ide = ide; }
    IIDEWnd* IDE() { return m_ide; }
    CModel* Model() { return m_model.get(); }
    CToolConnection* Connection() { return m_connection.get(); }
    SVMInterfaces& Views() { return m_views; }
    IDebugFile* DebugFile() { return m_debugFile; }
    int32_t StepMode() const { return m_stepMode; }

    // Run-control commands 0-6.
    void RunCommand(int64_t command);

private:
    void Stop();
    void Locate(int32_t codeOffset, int32_t& file, int32_t& line);
    void RecordStepLine();

    IDebugFile* m_debugFile = nullptr;
    IIDEWnd* m_ide = nullptr;
    vormelvm::IVM* m_vm = nullptr;
    std::unique_ptr<CModel> m_model;
    CBreakPointList* m_breakPoints = nullptr;  // the model's, for the trace
    SVMInterfaces m_views;
    int32_t m_stepMode = 0;
    int32_t m_stepFile = -1;
    int32_t m_stepLine = -1;
    int32_t m_stepDepth = 0;
    std::unique_ptr<CToolConnection> m_connection;
    std::string m_menuName;
};

// The host's factory for "DPAnalysis": the first call makes the process's controller, later ones
// hand out the same one (arguments ignored). A new reference each time.
IPellamDebugPlugin* CreateController(std::uintptr_t mainWindow, std::uintptr_t instance);
// The process's controller with a new reference, or null.
CController* GetController();
// Replaces the process's controller (null: releases it).
void SetController(CController* controller);
// The component entry's teardown: the process's controller goes.
inline void ReleaseController() { SetController(nullptr); }
// Opens the debugger at once; false without a controller.
bool OpenDebugger();

}  // namespace dpanalysis
