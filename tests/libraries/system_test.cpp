// The system library on a machine run by the headless host: pump, end and restart, debug mode,
// trace and notices, folders and names and call-stack queries.
#include "libraries/system/system.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/processwide.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "vm/opcodes.h"

using namespace vormelvm;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;

namespace {

// main calls inner, so a test can stop inside inner with main below it.
constexpr const char* kScript = R"(
.main main
.global int count
.function void main
    FunctionStart main
    CallFunc inner
    Return
    FunctionEnd main
.function void inner
    FunctionStart inner
    Push 0
    Pop
    Return
    FunctionEnd inner
; Declared twice: the plain-name lookup finds neither.
.function void twice at=0
.function void twice at=0
)";

// The host's services wired into an installed machine, as Init would fetch them.
class SystemLibraryTest : public ::testing::Test {
protected:
    void Start(bool debugMode, int32_t entry = -1) {
        testing_shell::SHostSettings settings;
        settings.gameFolder = "/games/g";
        settings.saveFolder = "/save/root\\";
        settings.gameName = "\x83Q\x81[\x83\x80";  // ゲーム
        settings.debugMode = debugMode;
        m_machine.reset();
        m_host = std::make_unique<testing_shell::FakeHost>(settings);
        m_host->Install();
        m_machine = std::make_unique<CInstalledMachine>();
        ASSERT_TRUE(m_machine->Load(kScript, entry));
        CPellamVM& vm = m_machine->Vm();
        vm.Services().mainSystem = m_host.get();
        vm.Services().winMsg = m_host.get();
        vm.Services().shutdown = m_host.get();
        vm.Services().vormexPath = m_host.get();
        vm.Services().vormidIni = &m_host->Ini();
        vm.Services().debugMode = m_host.get();
    }
    void TearDown() override {
        platform::SetConsoleCapture(nullptr);
        mainsystem::SetConsoleMode(false);
    }

    CInstalledMachine& M() { return *m_machine; }

    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(systemlib::Dispatch(&result, function, args), &result);
        return result;
    }
    // Console output (UTF-8) of everything the call wrote.
    std::string Captured(uint32_t function, std::vector<CHLLArg> args, CHLLValue& result) {
        std::string out;
        mainsystem::SetConsoleMode(true);
        platform::SetConsoleCapture(&out);
        result = Call(function, std::move(args));
        platform::SetConsoleCapture(nullptr);
        mainsystem::SetConsoleMode(false);
        return out;
    }

    std::unique_ptr<testing_shell::FakeHost> m_host;
    std::unique_ptr<CInstalledMachine> m_machine;
};

TEST_F(SystemLibraryTest, NumbersOutsideTheTableAreInvalid) {
    Start(false);
    for (uint32_t number : {25u, 100u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Call(number).type, kTypeUnset);
    }
}

// Every function with no arguments at all (a declaration shorter than the library's) reads the
// empty record instead of running past the list, and answers its declared kind.
TEST_F(SystemLibraryTest, ShortDeclarationsAreSafe) {
    Start(false);
    m_host->Quit();  // so the pump does not wait on anything
    for (uint32_t number = 0; number < systemlib::kSystemFunctionCount; ++number) {
        SCOPED_TRACE(number);
        if (number == systemlib::kRestartGame || number == systemlib::kEndGame) continue;  // one-way
        CHLLValue result;
        Captured(number, {}, result);
        EXPECT_NE(result.type, kTypeUnset);
    }
}

TEST_F(SystemLibraryTest, SleepWithNegativeTimeReturnsAtOnce) {
    Start(false);
    // Taken as unsigned these would sleep for weeks; the test would never end.
    for (int32_t ms : {-1, INT_MIN, 0}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(Call(systemlib::kSleepMilliseconds, Args(M().Int(ms))).type, kTypeVoid);
    }
}

// The sleep goes through the installed clock: on a virtual clock it advances that clock and
// returns at once, so scripted runs are the same on every machine.
TEST_F(SystemLibraryTest, SleepUsesTheInstalledClock) {
    Start(false);
    platform::VirtualClock clock(1000);
    platform::ScopedClock scoped(clock);
    Call(systemlib::kSleepMilliseconds, Args(M().Int(250)));
    EXPECT_EQ(clock.Milliseconds(), 1250u);
}

TEST_F(SystemLibraryTest, TracePrintsOnlyInDebugModeButAlwaysReturnsTheText) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        Start(debug);
        CHLLValue result;
        std::string out = Captured(systemlib::kTraceText, Args(M().String("abc")), result);
        EXPECT_EQ(M().Text(result), "abc");
        EXPECT_EQ(out.find("abc") != std::string::npos, debug) << out;

        out = Captured(systemlib::kTraceTextLine, Args(M().String("line")), result);
        EXPECT_EQ(M().Text(result), "line\n");
        EXPECT_EQ(out.find("line") != std::string::npos, debug) << out;
    }
}

TEST_F(SystemLibraryTest, NoticesShowTheTextAndReturnIt) {
    Start(false);
    CHLLValue result;
    std::string out = Captured(systemlib::kShowErrorBox, Args(M().String("55")), result);
    EXPECT_EQ(M().Text(result), "55");
    const size_t begin = out.find(".============== usernotice::Error 出力開始");
    const size_t text = out.find("\n55\n", begin);
    const size_t end = out.find(".============== usernotice::Error 出力終了", text);
    EXPECT_TRUE(begin != std::string::npos && text != std::string::npos && end != std::string::npos) << out;

    // Nobody is asked in console mode: the answer is OK, i.e. 1.
    out = Captured(systemlib::kAskOkCancel, Args(M().String("sure?")), result);
    EXPECT_EQ(result.type, kTypeInt);
    EXPECT_EQ(result.value, 1);
    EXPECT_NE(out.find("sure?"), std::string::npos);

    // The script error goes to the machine's error dialog; the text comes back.
    result = Call(systemlib::kReportScriptError, Args(M().String("bad")));
    EXPECT_EQ(M().Text(result), "bad");
}

TEST_F(SystemLibraryTest, EndGameShutsDownAndStopsTheMachine) {
    Start(false);
    CPellamVM& vm = M().Vm();
    ASSERT_TRUE(vm.GetContinue());
    EXPECT_EQ(Call(systemlib::kEndGame, Args(M().Int(123))).type, kTypeVoid);
    EXPECT_TRUE(m_host->IsShutdown());
    EXPECT_FALSE(vm.GetContinue());
    EXPECT_EQ(vm.GetRunState(), kPaused);
    // The paused loop pumps, the pump refuses after the shutdown, and the run ends.
    EXPECT_TRUE(vm.Run());
    EXPECT_EQ(vm.GetRunState(), kStopped);
}

TEST_F(SystemLibraryTest, RestartGameSetsTheFlagAndTheMachineStops) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        Start(debug);
        CPellamVM& vm = M().Vm();
        Call(systemlib::kRestartGame);
        EXPECT_TRUE(m_host->IsRestartRequested());
        EXPECT_EQ(vm.GetRunState(), debug ? kPaused : kRunning);
        // Before the next instruction the machine pumps; the pending restart refuses, so the
        // run returns without executing anything more.
        const int32_t offset = vm.CodeOffset();
        EXPECT_TRUE(vm.Run());
        EXPECT_EQ(vm.GetRunState(), kStopped);
        EXPECT_EQ(vm.CodeOffset(), debug ? offset : offset + 2);  // only the fetch moved it
    }
}

TEST_F(SystemLibraryTest, RestartWithoutMainSystemDoesNothing) {
    Start(false);
    mainsystem::SetMainSystem(nullptr);
    Call(systemlib::kRestartGame);
    EXPECT_FALSE(m_host->IsRestartRequested());
    EXPECT_TRUE(M().Vm().IsHeld());
}

TEST_F(SystemLibraryTest, PumpStopsTheMachineOnceQuitIsSeen) {
    Start(false);
    Call(systemlib::kPumpWindowMessages);
    EXPECT_EQ(M().Vm().GetRunState(), kRunning);
    EXPECT_EQ(m_host->GetPumpCount(), 1);
    m_host->Quit();
    Call(systemlib::kPumpWindowMessages);
    EXPECT_EQ(M().Vm().GetRunState(), kStopped);
}

TEST_F(SystemLibraryTest, DebugModeFoldersAndNames) {
    Start(true);
    CHLLValue r = Call(systemlib::kQueryDebugMode);
    EXPECT_EQ(r.type, kTypeBool);
    EXPECT_EQ(r.value, 1);
    M().Vm().Services().debugMode = nullptr;  // no such interface: not debug mode
    EXPECT_EQ(Call(systemlib::kQueryDebugMode).value, 0);

    // The save root ends in a backslash; the folder name follows without one after it.
    EXPECT_EQ(M().Text(Call(systemlib::kGetSaveFolderPath)), "/save/root\\SaveData");
    EXPECT_EQ(M().Text(Call(systemlib::kQueryGameName)), "\x83Q\x81[\x83\x80");
    // The headless host keeps no timer: 0.
    r = Call(systemlib::kGetElapsedMilliseconds);
    EXPECT_EQ(r.type, kTypeInt);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(Call(systemlib::kOpenWebPage, Args(M().String("http://example.invalid/"))).type, kTypeVoid);
}

TEST_F(SystemLibraryTest, ScriptFunctionExists) {
    Start(false);
    EXPECT_EQ(Call(systemlib::kScriptFunctionExists, Args(M().String("inner"))).value, 1);
    EXPECT_EQ(Call(systemlib::kScriptFunctionExists, Args(M().String("main"))).value, 1);
    EXPECT_EQ(Call(systemlib::kScriptFunctionExists, Args(M().String("missing"))).value, 0);
    EXPECT_EQ(Call(systemlib::kScriptFunctionExists, Args(M().String(""))).value, 0);
    EXPECT_EQ(Call(systemlib::kScriptFunctionExists, Args(M().String("twice"))).value, 0);
}

TEST_F(SystemLibraryTest, CallStackFunctionNames) {
    Start(false);
    CPellamVM& vm = M().Vm();
    // Step main until its CallFunc has entered inner.
    const int32_t frames = vm.LocalPageStack().Depth();
    for (int i = 0; i < 10 && vm.LocalPageStack().Depth() == frames; ++i) {
        const uint16_t opcode = static_cast<uint16_t>(vm.Ip()[0] | (vm.Ip()[1] << 8));
        vm.Ip() += 2;
        vm.Execute(opcode);
    }
    ASSERT_EQ(vm.LocalPageStack().Depth(), frames + 1);
    const int32_t depth = vm.LocalPageStack().Depth();  // inner, main, and the bottom entry (no page)
    struct SCase {
        int32_t depth;
        const char* expected;
    };
    const std::vector<SCase> cases = {
        {0, "inner"}, {1, "main"}, {depth - 1, ""}, {depth, ""}, {depth + 5, ""}, {-1, ""}, {INT_MIN, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(M().Text(Call(systemlib::kGetCallStackFunctionName, Args(M().Int(c.depth)))), c.expected);
    }
}

// Resume save and load through the dispatcher (the script's library 0 is not "system") read
// their arguments and change nothing.
TEST_F(SystemLibraryTest, ResumeThroughTheDispatcherDoesNothing) {
    Start(false);
    M().SetGlobal(0, 77);
    CHLLValue r = Call(systemlib::kResumeSave, Args(M().String("key"), M().String("image"), M().RefGlobalInt(0)));
    EXPECT_EQ(r.type, kTypeBool);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(M().Global(0), 77);
    EXPECT_EQ(Call(systemlib::kResumeLoad, Args(M().String("key"), M().String("image"))).type, kTypeVoid);
    EXPECT_TRUE(M().dialog.messages.empty());
}

// A save needs a group; a load without one restores whatever matches (and here finds no file).
TEST_F(SystemLibraryTest, GlobalGroupWithEmptyNameStoresZero) {
    Start(false);
    for (uint32_t number : {systemlib::kSaveGlobalGroup, systemlib::kLoadGlobalGroup}) {
        SCOPED_TRACE(number);
        M().SetGlobal(0, 77);
        CHLLValue r = Call(number, Args(M().String("key"), M().String("file"), M().String(""), M().RefGlobalInt(0)));
        EXPECT_EQ(r.type, kTypeBool);
        EXPECT_EQ(r.value, 0);
        EXPECT_EQ(M().Global(0), 0);
    }
    EXPECT_TRUE(M().dialog.messages.empty());
}

TEST(SystemLibraryWithoutMachine, AnswersWithoutTouchingAnything) {
    ASSERT_EQ(GetVM(), nullptr);
    std::vector<CHLLArg> none;
    CHLLValue result;
    for (uint32_t number : {systemlib::kPumpWindowMessages, systemlib::kEndGame, systemlib::kQueryDebugMode,
                            systemlib::kScriptFunctionExists}) {
        SCOPED_TRACE(number);
        systemlib::Dispatch(&result, number, none);
        EXPECT_NE(result.type, kTypeUnset);
    }
}

}  // namespace
