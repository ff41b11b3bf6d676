// The machine started the way the runtime shell starts it: Init on the headless host, a compiled
// script in the game folder, then the run loops; results read back through the access functions.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/vmrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

// The three message callbacks every loadable script declares.
constexpr const char* kCallbacks = R"(
.function void message
    .param int number
    .param int count
    .param string text
    FunctionStart message
    Return
    FunctionEnd message
.function float "message::detail::GetMessageSpeedRate"
    FunctionStart "message::detail::GetMessageSpeedRate"
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"
.function void "message::detail::GetReadMessageTextColor"
    .param ref int red
    .param void ""
    .param ref int green
    .param void ""
    .param ref int blue
    .param void ""
    FunctionStart "message::detail::GetReadMessageTextColor"
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
)";

// Sums 1..10 into the global "total", then waits at the system library's function 2, where
// RunUntil stops.
constexpr const char* kSum = R"(
.main main
.gver 123
.global int total
.library system
    .hllfunc void Exit(int code)
    .hllfunc void Reserved()
    .hllfunc void Wait()
    FunctionStart main
.function void main
    .local int i
    PushLocalPage           ; i = 1
    Push 0
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage           ; while (i <= 10)
    Push 0
    Ref 1
    Push 10
    IntLessEqual
    JumpIfZero done
    PushGlobalPage          ; total += i
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage           ; ++i
    Push 0
    VariableInc
    Jump loop
done:
    CallHll system, Wait, 0
    Return
    FunctionEnd main
)";

// Fixture for tests that go through Init. WriteScript and Settings meet in the test's own
// temporary folder: the one puts the built script there, the other names that folder as the game
// folder, so a FakeHost made from Settings() leads Init to the script just written. Write the
// script before calling Init.
class VMHost : public testsupport::TempDirTest {
protected:
    VMHost() : TempDirTest("vmhost") {}

    // Writes the script as the game folder's code.okb and makes a host over that folder.
    void WriteScript(const std::string& text) {
        // The callbacks go after the script, so the script's own functions keep the first numbers.
        // A script with main alone ends up with 1 + 3 = 4 functions, the count that the debug mode
        // tests have to give.
        const std::vector<uint8_t> bytes = vmtest::Assemble(text + kCallbacks);
        // Binary mode keeps 0x0A bytes from being expanded on Windows. The stream is a temporary,
        // so the file is flushed and closed at the end of this statement, before a later Init
        // opens it.
        std::ofstream(N("code.okb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    testing_shell::SHostSettings Settings() const {
        testing_shell::SHostSettings s;
        s.gameFolder = root_.string();
        return s;
    }
};

TEST_F(VMHost, SumLoopLeavesFiftyFiveInTheGlobal) {
    WriteScript(kSum);
    // One script file serves every dispatch strategy; host and machine are made anew in each pass,
    // so no global or stack value carries over and each strategy must reach 55 by itself.
    for (EDispatch dispatch : vmtest::Strategies()) {
        SCOPED_TRACE(static_cast<int>(dispatch));
        // Declared before the machine, so it is destroyed after it: Init is given pointers to this
        // host.
        testing_shell::FakeHost host(Settings());
        host.Install();
        vmtest::SMachine m;
        m.vm->SetDispatch(dispatch);
        // The access functions used below take no machine argument; they work on the one installed
        // here.
        SetVM(m.vm);
        ASSERT_TRUE(m.vm->Init(&host, &host));
        EXPECT_EQ(host.GetEngineStarts(), 1);
        // 123 is the script's .gver, so the version reached the host from the loaded file.
        EXPECT_EQ(host.GetVersion(), 123);

        EXPECT_TRUE(m.vm->RunUntil());
        // The streamed message is evaluated only when the check fails, that is when the list has
        // an element 0 to show.
        EXPECT_TRUE(m.dialog.messages.empty()) << m.dialog.messages[0];
        // Stopped at the library call, before executing it.
        EXPECT_EQ(m.vm->Ip()[0] | (m.vm->Ip()[1] << 8), op::CallHll);
        // The loop adds i while i <= 10, so total is 1 + 2 + ... + 10 = 55. It is the script's
        // only global, hence index 0 below.
        int32_t total = 0;
        EXPECT_TRUE(GetGlobalInt("total", &total));
        EXPECT_EQ(total, 55);
        EXPECT_EQ(FindGlobalIndex("total"), 0);
        EXPECT_EQ(GetGlobalType("total"), kTypeInt);
        float asFloat = 0;
        // The typed getters do not convert: reading an int global as float fails.
        EXPECT_FALSE(GetGlobalFloat("total", &asFloat));
        // Uninstalled before the machine leaves scope at the end of the pass; the checks after the
        // loop rely on this too.
        SetVM(nullptr);
    }
    EXPECT_EQ(GetVM(), nullptr);
    int32_t total = 0;
    EXPECT_FALSE(GetGlobalInt("total", &total));
}

// The ADV engine reads a script function's parameter types and defaults by name.
TEST(VMAccess, FunctionArgumentTypesAndDefaults) {
    // No host or Init here: the script is loaded straight into the machine, which is enough for
    // reading declarations.
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(R"(
.main main
.function void main
    .op 2
.function void f
    .param int a = 5
    .param ref int b
    .param void b2
    .param float c = 1.5
    .param string s = "x"
    .param bool t = true
    .param int& r
    .param void r2
    .param int? o
    .param void o2
    .param array<int>& l
.function void twice
.function void twice
)",
                       EDispatch::kSwitch));
    SetVM(m.vm);
    // The script declares 11 .param lines, but b, r and o are each followed by a void slot that
    // belongs to them. Those three are left out, so 8 types are expected, and "ref int" and "int&"
    // give the same one.
    std::vector<int32_t> types;
    ASSERT_TRUE(GetFunctionArgTypes("f", &types));
    EXPECT_EQ(types, (std::vector<int32_t>{kTypeInt, kTypeRefInt, kTypeFloat, kTypeString, kTypeBool, kTypeRefInt,
                                           kTypeOptional, kTypeRefArray}));
    // The vector still holds the 8 types of f, so this also checks that a function without
    // parameters succeeds and empties it.
    EXPECT_TRUE(GetFunctionArgTypes("main", &types));
    EXPECT_TRUE(types.empty());
    // Two functions share this name; the lookup fails instead of picking one of them.
    EXPECT_FALSE(GetFunctionArgTypes("twice", &types));
    EXPECT_FALSE(GetFunctionArgTypes("missing", &types));

    int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string text;
    EXPECT_TRUE(GetFunctionArgDefaultInt(&i, "f", 0));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(GetFunctionArgDefaultFloat(&f, "f", 2));  // counted in parameters: b is one
    // 1.5 has an exact binary form, so comparing floats for equality holds here.
    EXPECT_EQ(f, 1.5f);
    // Parameters count a 0, b 1, c 2, s 3, t 4; counted in .param lines, s would be 4.
    EXPECT_TRUE(GetFunctionArgDefaultString(&text, "f", 3));
    EXPECT_EQ(text, "x");
    EXPECT_TRUE(GetFunctionArgDefaultBool(&b, "f", 4));
    EXPECT_TRUE(b);
    EXPECT_FALSE(GetFunctionArgDefaultInt(&i, "f", 1));  // no default
    EXPECT_FALSE(GetFunctionArgDefaultInt(&i, "f", 2));  // another type
    // Valid numbers are 0 to 7, so 8 is the first one past the end.
    EXPECT_FALSE(GetFunctionArgDefaultInt(&i, "f", 8));  // no such parameter
    EXPECT_FALSE(GetFunctionArgDefaultInt(&i, "f", -1));
    SetVM(nullptr);
    EXPECT_FALSE(GetFunctionArgTypes("f", &types));
    EXPECT_FALSE(GetFunctionArgDefaultInt(&i, "f", 0));
}

TEST_F(VMHost, RunEndsWhenTheWindowCloses) {
    WriteScript(".main main\n.function void main\n .op 2\n");
    testing_shell::FakeHost host(Settings());
    host.Install();
    vmtest::SMachine m;
    ASSERT_TRUE(m.vm->Init(&host, &host));
    int pumps = 0;
    // Pumps 1 to 99 answer true and the 100th answers false, which is the window closing. The
    // exact count checked below shows that nothing pumps again after that.
    host.SetPumpHook([&] { return ++pumps < 100; });
    EXPECT_TRUE(m.vm->Run());  // undefined opcode → paused loop pumping → quit → stopped
    EXPECT_EQ(m.vm->GetRunState(), kStopped);
    EXPECT_FALSE(m.vm->GetContinue());
    // One message for the bad opcode, although the paused loop went round many times.
    EXPECT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(pumps, 100);
}

// Break.Inf holds the first instruction for the debugger, which loads in debug mode alone and
// alone releases the hold: outside debug mode the file is ignored, with one trace line.
TEST_F(VMHost, BreakFileHoldsTheFirstInstructionInDebugModeOnly) {
    WriteScript(".main main\n.function void main\n Push 1\n .op 2\n");
    Touch("Break.Inf");
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug mode" : "release");
        testing_shell::SHostSettings settings = Settings();
        settings.debugMode = debug;
        // Must equal the function count of the script, main plus the three callbacks: in debug
        // mode Init fails on a mismatch, as InitFailures shows with a count of 1.
        settings.debugFunctionCount = 4;
        testing_shell::FakeHost host(settings);
        host.Install();
        vmtest::SMachine m;
        std::string trace;
        // Captured around Init alone, since that is where the file is noticed; the pointer is
        // taken back before the local string goes away.
        platform::SetDebuggerCapture(&trace);
        ASSERT_TRUE(m.vm->Init(&host, &host));
        platform::SetDebuggerCapture(nullptr);
        EXPECT_EQ(m.vm->GetRunState(), debug ? kPaused : kRunning);
        EXPECT_EQ(trace, debug ? "" : "Break.Inf ignored: the runner is not in debug mode\n");
        // Quits at the first pump, so Run returns in both modes. Outside debug mode Push 1 runs
        // and the undefined opcode then pauses the machine, leaving depth 1; in debug mode the
        // hold comes before Push 1, leaving depth 0.
        host.SetPumpHook([] { return false; });
        EXPECT_TRUE(m.vm->Run());
        EXPECT_EQ(host.GetPumpCount(), 1);
        EXPECT_EQ(m.vm->StackDepth(), debug ? 0 : 1) << "the first instruction ran";
    }
}

// Held, the machine waits for its tools between pumps instead of spinning: over 100 ms of
// real time the pump runs a few dozen times, not millions.
TEST_F(VMHost, AHeldMachineWaitsBetweenPumps) {
    WriteScript(".main main\n.function void main\n Push 1\n .op 2\n");
    Touch("Break.Inf");
    testing_shell::SHostSettings settings = Settings();
    settings.debugMode = true;
    settings.debugFunctionCount = 4;
    testing_shell::FakeHost host(settings);
    host.Install();
    vmtest::SMachine m;
    ASSERT_TRUE(m.vm->Init(&host, &host));
    // Taken after Init, so loading time does not use up the 100 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    host.SetPumpHook([&] { return std::chrono::steady_clock::now() < end; });
    EXPECT_TRUE(m.vm->Run());
    EXPECT_GE(host.GetPumpCount(), 2);
    // 40 pumps in 100 ms means at least 2.5 ms a round on average; a loop without a wait would go
    // far beyond that. The lower bound of 2 shows that it did go round.
    EXPECT_LE(host.GetPumpCount(), 40);
    EXPECT_EQ(m.vm->StackDepth(), 0);
}

TEST_F(VMHost, InitFailures) {
    // Console mode makes notices print instead of waiting for an answer, which would hang the
    // test.
    vmtest::ConsoleGuard guard;
    // Each case spoils one thing: an interface the host withholds, a debug file whose function
    // count differs, or a script with a missing or misplaced main. The expected text only has to
    // occur somewhere in the output.
    struct Case {
        const char* name;
        const char* script;
        const common::GUID* withheld;
        bool debugMode;
        const char* expected;
    } cases[] = {
        {"no_message_pump", ".main main\n.function void main\n Push 1\n", &iid::IWinMsg, false,
         "MainSystemからインターフェイスの取得に失敗しました"},
        {"no_debug_mode", ".main main\n.function void main\n Push 1\n", &iid::IDebugMode, false,
         "MainSystemからインターフェイスの取得に失敗しました"},
        {"no_debug_file", ".main main\n.function void main\n Push 1\n", &iid::IDebugFile, false,
         "VMの初期化に失敗しました"},
        {"debug_file_of_another_script", ".main main\n.function void main\n Push 1\n", nullptr, true,
         "VMの初期化に失敗しました"},
        {"no_main_function", ".function void main\n Push 1\n", nullptr, false,
         "【 CreateMainFunc 】命令\n存在しない関数を取得しようとしました\n関数番号 = -1"},
        {"main_function_outside_the_code", ".main main\n.function void main at=5000\n Jump 5000\n", nullptr, false,
         "【 CreateMainFunc 】命令\n関数の開始位置がコードの範囲外です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neighbouring cases expect the same text, so output left from the one before could make a
        // case pass wrongly.
        guard.console.clear();
        WriteScript(c.script);
        testing_shell::SHostSettings settings = Settings();
        settings.debugMode = c.debugMode;
        settings.debugFunctionCount = 1;  // the scripts have four functions
        testing_shell::FakeHost host(settings);
        if (c.withheld) host.Withhold(*c.withheld);
        host.Install();
        vmtest::SMachine m;
        EXPECT_FALSE(m.vm->Init(&host, &host));
        // A failure may be reported on the console or through the machine's dialog; the two are
        // joined so that either counts.
        std::string seen = guard.console;
        for (const std::string& message : m.dialog.messages) seen += message;
        EXPECT_NE(seen.find(c.expected), std::string::npos) << seen;
    }
}

TEST_F(VMHost, ScriptFileOfAnotherNameFromTheIni) {
    WriteScript(".main main\n.function void main\n Push 1\n .op 2\n");
    // Afterwards no code.okb is left in the folder, so Init can succeed only by following
    // codeName.
    std::filesystem::rename(N("code.okb"), N("game.okb"));
    testing_shell::SHostSettings settings = Settings();
    settings.codeName = "game.okb";
    testing_shell::FakeHost host(settings);
    host.Install();
    vmtest::SMachine m;
    ASSERT_TRUE(m.vm->Init(&host, &host));
    // Push 1 runs, then the undefined opcode ends the running state and the call returns. The one
    // value on the stack shows that the renamed script was really executed.
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.vm->StackDepth(), 1);
}

TEST(VMSingleton, CreateVMReplacesTheInstalledMachine) {
    ASSERT_TRUE(CreateVM(0x1234));
    CPellamVM* first = GetVM();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetInstanceHandle(), 0x1234u);
    // This extra reference keeps the first machine alive through the replacement. Its address
    // therefore cannot be reused, which gives the comparison of pointers a meaning, and the
    // Release below returns 0 only if CreateVM dropped its own reference.
    first->AddRef();  // watch it go
    ASSERT_TRUE(CreateVM(0x5678));
    EXPECT_NE(GetVM(), first);
    EXPECT_EQ(first->Release(), 0);  // the singleton's reference was already dropped
    SetVM(nullptr);
    EXPECT_EQ(GetVM(), nullptr);
    EXPECT_EQ(GetVMGlobal(), nullptr);
    // With no machine installed the lookup answers -1, the value for not found.
    EXPECT_EQ(FindGlobalIndex("x"), -1);
}

TEST(VMSingleton, AMachineWithoutAScriptStopsInOrder) {
    vmtest::SMachine m;
    m.vm->SetContinue(true);
    m.vm->RunWhileRunning();
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], "コードの終端を越えて実行しようとしました");
    // RunUntil also returns true here, though no library call was reached, and the machine ends
    // paused, not stopped.
    EXPECT_TRUE(m.vm->RunUntil());
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
}

}  // namespace
