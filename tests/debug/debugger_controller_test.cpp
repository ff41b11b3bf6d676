// The debugger's controller over a real machine running an assembled script with its okbasm
// debug file, and a fake tool on the other end of the tool link (a thread that acknowledges every
// frame and keeps the replies). The machine is stepped here one instruction at a time; where the
// main loop would wait while held, the test plays the tool.
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "debug/debugfile/debugfile.h"
#include "debug/dpanalysis/controller.h"
#include "foundation/shellapi/processwide.h"
#include "platform/files.h"
#include "platform/idelink.h"
#include "platform/toollink.h"
#include "shell/mainsystem/smallservices.h"
#include "tests/support/idelistener.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/scriptrun.h"
#include "tools/okbasm/okbasm.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace {

using namespace std::chrono_literals;

// Lines (0-based as the debug file counts them) the tests stop at.
constexpr int32_t kFPush = 5, kFReturn = 7, kMainCall = 14, kAfterCall = 15, kMainPop = 16;
constexpr const char* kScript =
    ".main main\n"
    ".function void f at=fbody\n"
    "    .param int n\n"
    "    FunctionStart f\n"
    "fbody:\n"
    "    Push 1\n"
    "    Pop\n"
    "    Return\n"
    "    FunctionEnd f\n"
    ".function void main at=mainbody\n"
    "    .local int v\n"
    "    FunctionStart main\n"
    "mainbody:\n"
    "    Push 7\n"
    "    CallFunc f\n"
    "    Push 2\n"
    "    Pop\n"
    "    Return\n"
    "    FunctionEnd main\n";

class CDebugOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

// The tool: acknowledges every frame the runner sends and keeps it; posts what the test asks.
class CFakeTool {
public:
    explicit CFakeTool(std::unique_ptr<platform::CToolLink> link) : m_link(std::move(link)) {
        m_thread = std::thread([this] { Loop(); });
    }
    ~CFakeTool() {
        m_stop = true;
        m_thread.join();
    }
    void Post(uint32_t message, int64_t wParam, int64_t lParam, std::vector<uint8_t> payload = {}) {
        std::lock_guard lk(m_lock);
        m_out.push_back({message, wParam, lParam, std::move(payload)});
    }
    std::vector<platform::SToolFrame> Replies() {
        std::lock_guard lk(m_lock);
        return m_in;
    }
    void Clear() {
        std::lock_guard lk(m_lock);
        m_in.clear();
    }

private:
    void Loop() {
        while (!m_stop) {
            {
                std::lock_guard lk(m_lock);
                for (const platform::SToolFrame& f : m_out) m_link->Post(f.message, f.wParam, f.lParam, f.payload);
                m_out.clear();
            }
            platform::SToolFrame frame;
            if (!m_link->Receive(frame, 2ms)) continue;
            {
                std::lock_guard lk(m_lock);
                m_in.push_back(frame);
            }
            m_link->Post(platform::kToolAckMessage, 0, 0, {});
        }
    }

    std::unique_ptr<platform::CToolLink> m_link;
    std::mutex m_lock;
    std::vector<platform::SToolFrame> m_out, m_in;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class DebuggerController : public testsupport::TempDirTest {
protected:
    DebuggerController() : TempDirTest("debugger") {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(root_.string(), engine));
        mainsystem::SetGameFolder(engine);
        std::filesystem::create_directory(N("DP"));
        platform::SetToolStartHook(
            [this](const std::vector<std::string>& argv, std::unique_ptr<platform::CToolLink> t) {
                started.push_back(argv.at(0));
                tools.push_back(std::make_unique<CFakeTool>(std::move(t)));
                return true;
            });

        std::vector<uint8_t> code, debugBytes;
        std::vector<okbasm::SDiagnostic> errors;
        EXPECT_TRUE(
            okbasm::AssembleWithDebugFile(okbasm::SingleSource("main.s", kScript), {}, 7, code, debugBytes, errors));
        EXPECT_TRUE(file.Parse(debugBytes));
        run.Vm().Services().debugMode = &debugOn;
        EXPECT_TRUE(run.Vm().LoadForTest(code.data(), code.size()));
        dpanalysis::SVMInterfaces views;
        EXPECT_TRUE(dpanalysis::AcquireVMInterfaces(&run.Vm(), views));
        debug = views.debug;
        vm = &run.Vm();
        controller = static_cast<dpanalysis::CController*>(dpanalysis::CreateController(0, 0));
        EXPECT_TRUE(controller->InitWith(&file, views));
    }
    ~DebuggerController() override {
        controller->Close();
        controller->Release();
        dpanalysis::SetController(nullptr);  // the trace leaves the machine with it
        platform::SetToolStartHook(nullptr);
        platform::CloseEveryToolLink();
        tools.clear();
        run.Vm().Services().debugMode = nullptr;
        for (auto& m : machines) m->Vm().Services().debugMode = nullptr;
        mainsystem::SetGameFolder("");
    }

    // Opens the debugger and lets its tool announce itself.
    void Attach() {
        ASSERT_TRUE(controller->Open());
        ASSERT_FALSE(controller->IsOpen());  // not before the announce
        ASSERT_FALSE(tools.empty());
        Request(dpanalysis::msg::kAnnounce, 0, 0);
        ASSERT_TRUE(controller->IsOpen());
    }
    // The main window's pump: the tools' frames become the plug-in's messages.
    void Pump() {
        platform::PollToolLinks([&](uint64_t id, const platform::SToolFrame& f) {
            controller->OnMessage(0, f.message, static_cast<std::uintptr_t>(f.wParam),
                                  debugplugin::IsAnnounce(f.message) ? static_cast<std::intptr_t>(id)
                                                                     : static_cast<std::intptr_t>(f.lParam));
            ++delivered;
        });
    }
    // The tool asks; returns once the runner has handled it (its replies are acknowledged).
    void Request(uint32_t message, int64_t wParam, int64_t lParam, std::vector<uint8_t> payload = {}) {
        const int before = delivered;
        tools.back()->Clear();
        tools.back()->Post(message, wParam, lParam, std::move(payload));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (delivered == before && std::chrono::steady_clock::now() < deadline) {
            Pump();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GT(delivered, before) << "the request never arrived";
    }
    std::vector<platform::SToolFrame> Replies() { return tools.back()->Replies(); }
    // The controller moves to a new machine running the same script (kept until the end).
    void LoadFresh() {
        machines.push_back(std::make_unique<scriptrun::CScriptRun>());
        scriptrun::CScriptRun& fresh = *machines.back();
        fresh.Vm().Services().debugMode = &debugOn;
        std::vector<uint8_t> code, debugBytes;
        std::vector<okbasm::SDiagnostic> errors;
        ASSERT_TRUE(
            okbasm::AssembleWithDebugFile(okbasm::SingleSource("main.s", kScript), {}, 7, code, debugBytes, errors));
        ASSERT_TRUE(fresh.Vm().LoadForTest(code.data(), code.size()));
        dpanalysis::SVMInterfaces views;
        ASSERT_TRUE(dpanalysis::AcquireVMInterfaces(&fresh.Vm(), views));
        debug = views.debug;
        ASSERT_TRUE(controller->InitWith(&file, views));
        vm = &fresh.Vm();
    }
    // Runs until the machine is held (true) or main ends (false).
    bool RunToHold() {
        vormelvm::CPellamVM& vm = *this->vm;
        for (int i = 0; i < 1000; ++i) {
            if (!debug->IsGoing()) return true;
            if (!vm.GetContinue() || vm.CodeEnd() - vm.Ip() < 2) return false;
            const auto opcode = static_cast<uint16_t>(vm.Ip()[0] | (vm.Ip()[1] << 8));
            if (opcode == vormelvm::op::FunctionEnd) return false;
            vm.Ip() += 2;
            vm.Execute(opcode);
        }
        return false;
    }
    int32_t Line() {
        int32_t f = -1, line = -1;
        file.FindSourcePosition(f, line, debug->GetCodeOffset());
        return line;
    }
    std::string BreakPointFile() {
        std::ifstream in(N("DP/BreakPointFile.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int32_t Int(const std::vector<uint8_t>& p, size_t at) {
        int32_t v = 0;
        std::memcpy(&v, p.data() + at, 4);
        return v;
    }

    CDebugOn debugOn;
    scriptrun::CScriptRun run;
    std::vector<std::unique_ptr<scriptrun::CScriptRun>> machines;
    vormelvm::CPellamVM* vm = nullptr;
    debugfile::CDebugFile file;
    vormelvm::IVMDebug* debug = nullptr;
    dpanalysis::CController* controller = nullptr;
    std::vector<std::string> started;
    std::vector<std::unique_ptr<CFakeTool>> tools;
    int delivered = 0;
};

TEST_F(DebuggerController, AHitStopsAndTheToolReadsAndEditsTheFrame) {
    Attach();
    EXPECT_EQ(started, (std::vector<std::string>{"DP/DPAnalysis.exe"}));
    Request(dpanalysis::msg::kToggleBreakPoint, 0, kAfterCall);
    EXPECT_EQ(BreakPointFile(), "main.s\r\n16\r\n1\r\n\r\n0\r\n");
    ASSERT_TRUE(RunToHold());
    EXPECT_EQ(Line(), kAfterCall);

    Request(dpanalysis::msg::kRunning, 0, 0);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].message, dpanalysis::msg::kRunning);
    EXPECT_EQ(Replies()[0].wParam, 0);

    // Position and call stack: main alone, its position unknown.
    Request(dpanalysis::msg::kPosition, 0, 0);
    ASSERT_EQ(Replies().size(), 1u);
    const platform::SToolFrame position = Replies()[0];
    EXPECT_EQ(std::make_pair(position.wParam, position.lParam), std::make_pair(int64_t{0}, int64_t{kAfterCall}));
    const std::vector<uint8_t>& p = position.payload;
    ASSERT_EQ(p.size(), 4u + 4 + 4 + 5 + 5 + 4 + 4 + 4);
    EXPECT_EQ(Int(p, 0), static_cast<int32_t>(p.size() - 4));  // the length word
    EXPECT_EQ(Int(p, 4), 1);
    const int32_t mainPage = Int(p, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 12), 9), std::string("main\0main", 9));
    EXPECT_EQ(Int(p, 22), -1);
    EXPECT_EQ(Int(p, 26), -1);
    EXPECT_EQ(Int(p, 30), -1);

    // The local v: read, edited, read again.
    Request(dpanalysis::msg::kPageContents, -1, 0);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Int(Replies()[0].payload, 4), 1);
    std::vector<uint8_t> edit = {16, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t v : {mainPage, 0})
        edit.insert(edit.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    edit.insert(edit.end(), {'4', '2', 0, 0});
    Request(dpanalysis::msg::kEditValue, 0, 0, edit);
    EXPECT_TRUE(Replies().empty());
    dpanalysis::CModel& model = *controller->Model();
    int32_t v = 0;
    ASSERT_TRUE(model.GetSlotValue(mainPage, 0, v));
    EXPECT_EQ(v, 42);

    // Continue: the command's replies are the position, then the running flag; main runs out.
    Request(dpanalysis::msg::kCommand, 1, 0);
    ASSERT_EQ(Replies().size(), 2u);
    EXPECT_EQ(Replies()[0].message, dpanalysis::msg::kPosition);
    EXPECT_EQ(Replies()[1].message, dpanalysis::msg::kRunning);
    EXPECT_EQ(Replies()[1].wParam, 1);
    EXPECT_FALSE(RunToHold());
}

TEST_F(DebuggerController, StepsStopWhereTheLineOrTheDepthChanges) {
    struct SCase {
        int32_t breakAt;
        int64_t command;
        int32_t stopAt;
    };
    const SCase cases[] = {
        {kMainCall, 3, kFPush},      // into: the first line of the called function
        {kMainCall, 4, kFPush},      // line: the same
        {kMainCall, 6, kAfterCall},  // over: never inside the call
        {kFPush, 5, kAfterCall},     // out: the first instruction after the depth fell
        {kFPush, 6, kFPush + 1},     // over: the next line at the same depth
        {kFReturn, 6, kAfterCall},   // over from the last line: back in the caller
        {kMainCall, 2, kFPush},      // one instruction, after a debugger stop
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "break at " << c.breakAt << ", command " << c.command);
        // A fresh machine and tool for each case.
        LoadFresh();
        Attach();
        Request(dpanalysis::msg::kToggleBreakPoint, 0, c.breakAt);
        ASSERT_TRUE(RunToHold());
        ASSERT_EQ(Line(), c.breakAt);
        Request(dpanalysis::msg::kToggleBreakPoint, 0, c.breakAt);  // gone again
        const int32_t before = debug->GetCodeOffset();
        Request(dpanalysis::msg::kCommand, c.command, 0);
        ASSERT_TRUE(RunToHold());
        EXPECT_EQ(Line(), c.stopAt);
        if (c.command == 2) {
            EXPECT_NE(debug->GetCodeOffset(), before);
        }
        EXPECT_EQ(controller->StepMode(), 0);
        debug->Go();
        EXPECT_FALSE(RunToHold());
    }
}

TEST_F(DebuggerController, PauseClosedToolAndSecondAttach) {
    Attach();
    // A pause by the tool does not count as a debugger stop: one instruction is refused.
    Request(dpanalysis::msg::kCommand, 0, 0);
    EXPECT_EQ(debug->IsGoing(), 0);
    const int32_t held = debug->GetCodeOffset();
    Request(dpanalysis::msg::kCommand, 2, 0);
    EXPECT_EQ(debug->IsGoing(), 0);
    EXPECT_EQ(debug->GetCodeOffset(), held);
    EXPECT_EQ(Replies().back().wParam, 0);
    Request(dpanalysis::msg::kCommand, 1, 0);

    // The tool closes at a stop: the machine runs on, the breakpoints and the trace stay, and a
    // later hit stops it again.
    Request(dpanalysis::msg::kToggleBreakPoint, 0, kMainCall);
    Request(dpanalysis::msg::kToggleBreakPoint, 0, kMainPop);
    ASSERT_TRUE(RunToHold());
    EXPECT_EQ(Line(), kMainCall);
    Request(dpanalysis::msg::kClosed, 0, 0);
    EXPECT_FALSE(controller->IsOpen());
    EXPECT_EQ(debug->IsGoing(), 1);
    ASSERT_TRUE(RunToHold());
    EXPECT_EQ(Line(), kMainPop);

    // A second factory call hands out the same controller.
    IPellamDebugPlugin* again = dpanalysis::CreateController(1, 2);
    EXPECT_EQ(again, static_cast<IPellamDebugPlugin*>(controller));
    again->Release();

    // The tool starts again on a new link: its announce reloads the file (edited meanwhile).
    std::ofstream(N("DP/BreakPointFile.txt"), std::ios::binary) << "main.s\r\n18\r\n0\r\n\r\n0\r\n";
    Attach();
    EXPECT_EQ(tools.size(), 2u);
    Request(dpanalysis::msg::kBreakPoints, 0, 0);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].payload, (std::vector<uint8_t>{13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0}));
    // The announce of a link the debugger did not start changes nothing.
    const size_t count = controller->Model()->BreakPoints().Count();
    std::ofstream(N("DP/BreakPointFile.txt"), std::ios::binary) << "";
    controller->OnMessage(0, dpanalysis::msg::kAnnounce, 0, 12345);
    EXPECT_EQ(controller->Model()->BreakPoints().Count(), count);
}

// 0x90a opens the line in the IDE named by switch H; an index outside the files sends nothing.
TEST_F(DebuggerController, OpenSourceLineGoesToTheIDE) {
    // The IDE's socket lies in the runtime folder, which must stay short whatever the build path.
    const testsupport::CShortTempFolder home;
    ASSERT_TRUE(home.Ok());
    platform::files::SetSpecialFolderRoot(home.Path());
    platform::ResetIDELinkForTests();
    {
        testsupport::CIDEListener listener(0x1a2b);
        ASSERT_TRUE(listener.Ok());
        mainsystem::CIDEWnd ide;
        ide.SetHandle(0x1a2b);
        controller->SetIDE(&ide);
        Attach();
        Request(dpanalysis::msg::kOpenSource, 0, 7);
        Request(dpanalysis::msg::kOpenSource, 1, 7);
        Request(dpanalysis::msg::kOpenSource, -1, 7);
        const std::vector<platform::SToolFrame> frames = listener.Frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].message, 0x401u);
        EXPECT_EQ(frames[0].wParam, 7);
        EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{'m', 'a', 'i', 'n', '.', 's', 0}));
        controller->SetIDE(nullptr);
    }
    platform::ResetIDELinkForTests();
    platform::files::SetSpecialFolderRoot(std::nullopt);
}

}  // namespace
