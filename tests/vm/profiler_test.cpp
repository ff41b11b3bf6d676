// The profiler on a virtual clock: grouped numbers, the report's lines and order, callee time
// through nested, recursive and native calls, and the start/stop rules of the script and the hot
// key. The script's library functions move the clock, so every time is exact.
#include "vm/profiler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/services.h"
#include "platform/clock.h"
#include "tests/vm/support/scriptrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/hllvalue.h"
#include "vm/vm.h"

using namespace vormelvm;
using scriptrun::CScriptRun;

namespace {

struct SGroupCase {
    uint64_t value;
    int32_t width;
    const char* text;
};

TEST(FormatWithSeparators, GroupsThousandsAndRightAligns) {
    const SGroupCase cases[] = {
        {1234567, 12, "   1,234,567"},
        {0, 12, "           0"},
        {999, 3, "999"},
        {999, 1, "999"},  // never cut
        {1000, 5, "1,000"},
        {1000, 3, "1,000"},  // the leading group keeps at least its digits
        {999999, 12, "     999,999"},
        {1000000, 12, "   1,000,000"},
        {6000000, 15, "      6,000,000"},
        {999999999, 12, " 999,999,999"},
        {1000000000, 12, "1,000,000,000"},
        {4294967295u, 15, "  4,294,967,295"},
        // Past 32 bits the same rule goes on.
        {5000000000ull, 15, "  5,000,000,000"},
        {1234567890123ull, 18, " 1,234,567,890,123"},
    };
    for (const SGroupCase& c : cases) EXPECT_EQ(FormatWithSeparators(c.value, c.width), c.text) << c.value;
}

class CFakeDebugMode final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

platform::VirtualClock* g_clock = nullptr;

// wait4 and wait6 move the clock by 4 and 6 ms.
CHLLValue* WaitLibrary(CHLLValue* result, uint32_t function, std::vector<CHLLArg>&) {
    if (g_clock) g_clock->Advance(function == 0 ? 4 : 6);
    result->InitVoid();
    return result;
}

// Library 0 stands where the system library is (its functions 0 and 1 are the machine's own).
// main calls f three times (f: g, then wait6; g: wait4) and then r(2), which calls wait4 and
// recurses down to r(0). The run stops before main's FunctionEnd.
constexpr const char* kScript = R"(
.main main
.library system
    .hllfunc void resumeSave()
.library lib
    .hllfunc void wait4()
    .hllfunc void wait6()
    .hllfunc void never()
.library ""
    .hllfunc void anon()
.function void g at=gbody
    FunctionStart g
gbody:
    CallHll lib, wait4, 0
    Return
    FunctionEnd g
.function void f at=fbody
    FunctionStart f
fbody:
    CallFunc g
    CallHll lib, wait6, 0
    Return
    FunctionEnd f
.function void r at=rbody
    .param int n
    FunctionStart r
rbody:
    CallHll lib, wait4, 0
    PushLocalPage
    Push 0
    Ref 1
    JumpIfZero rdone
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntMinus
    CallFunc r
rdone:
    Return
    FunctionEnd r
.function void main at=mainbody
    FunctionStart main
mainbody:
    CallFunc f
    CallFunc f
    CallFunc f
    Push 2
    CallFunc r
    FunctionEnd main
)";

class Profiler : public ::testing::Test {
protected:
    Profiler() : scoped(clock) {
        g_clock = &clock;
        run.Vm().Services().debugMode = &debugMode;
    }
    ~Profiler() override {
        run.Vm().Services().debugMode = nullptr;
        g_clock = nullptr;
    }

    void Load() {
        ASSERT_TRUE(run.Load(kScript));
        run.Vm().GetCodeModelRef().GetHllLibraries()[1].dispatcher = &WaitLibrary;
        ASSERT_TRUE(run.Vm().Profiler().IsBuilt());
    }
    CProfiler& P() { return run.Vm().Profiler(); }
    int32_t Fn(const char* name) { return run.Vm().GetCodeModelRef().FindFunctionNumber(name); }
    std::vector<std::string> ReportUtf8() {
        std::vector<std::string> lines;
        for (const std::string& line : P().MakeReport()) {
            std::string utf8;
            common::ConvertSjisToUtf8(utf8, line);
            lines.push_back(utf8);
        }
        return lines;
    }

    platform::VirtualClock clock;
    platform::ScopedClock scoped;
    CFakeDebugMode debugMode;
    CScriptRun run;
};

constexpr const char* kTitle = "総時間リスト\n";
constexpr const char* kHeader =
    "           時間 | 割合 |            回数 |          １回の時間 |        関数単体の時間 | 関数名\n";

TEST_F(Profiler, ThreeCallsOfTenMillisecondsWithFourInCalleesGiveTheDocumentedLine) {
    Load();
    const int32_t f = Fn("f"), g = Fn("g");
    P().Reset();
    P().MarkStart();
    for (int i = 0; i < 3; ++i) {
        P().Enter(f);
        clock.Advance(3);
        P().Enter(g);
        clock.Advance(4);
        P().Leave(P().GetFunctionEntry(g), f);
        clock.Advance(3);
        P().Leave(P().GetFunctionEntry(f), -1);
    }
    clock.Advance(70);
    P().MarkStop();

    const std::vector<std::string> lines = ReportUtf8();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kTitle);
    EXPECT_EQ(lines[1], "総時間 = 100 ms\n\n");
    EXPECT_EQ(lines[2], kHeader);
    EXPECT_EQ(lines[3], std::string(95, '=').append("\n"));
    // Sorted by time, largest first; entries never called are left out.
    EXPECT_EQ(lines[4],
              "          30 ms |  30% |            3 回 |       10,000 μs/回 |       6,000,000 ns/回 | f()\n");
    EXPECT_EQ(lines[5],
              "          12 ms |  12% |            3 回 |        4,000 μs/回 |       4,000,000 ns/回 | g()\n");
}

TEST_F(Profiler, ScriptRunCountsNestedRecursiveAndLibraryCalls) {
    Load();
    CPellamVM& vm = run.Vm();
    ASSERT_TRUE(StartProfiling(vm, false));
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];

    struct SExpect {
        SProfileEntry* entry;
        const char* name;
        int32_t calls;
        int64_t totalMs, calleesMs;
    };
    const SExpect expected[] = {
        {P().GetFunctionEntry(Fn("f")), "f()", 3, 30, 30},
        {P().GetFunctionEntry(Fn("g")), "g()", 3, 12, 12},
        // r(2) → r(1) → r(0): every level is a call; inner levels are part of the outer totals.
        {P().GetFunctionEntry(Fn("r")), "r(int)", 3, 12 + 8 + 4, (4 + 8) + (4 + 4) + 4},
        {P().GetFunctionEntry(Fn("main")), "main()", 0, 0, 0},  // entered before the start
        {P().GetLibraryEntry(1, 0), "lib.wait4", 6, 24, 0},
        {P().GetLibraryEntry(1, 1), "lib.wait6", 3, 18, 0},
        {P().GetLibraryEntry(2, 0), "HLL[2].anon", 0, 0, 0},
    };
    for (const SExpect& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.entry, nullptr);
        EXPECT_EQ(e.entry->name, e.name);
        EXPECT_EQ(e.entry->calls, e.calls);
        EXPECT_EQ(e.entry->total, e.totalMs * 1000);
        EXPECT_EQ(e.entry->callees, e.calleesMs * 1000);
        EXPECT_TRUE(e.entry->timers.empty());
    }
    EXPECT_EQ(P().GetLibraryEntry(3, 0), nullptr);
    EXPECT_EQ(P().GetFunctionEntry(-1), nullptr);

    vmtest::ConsoleGuard console;
    ASSERT_TRUE(StopProfiling(vm, false));
    EXPECT_FALSE(vm.Profiling());
    // The report reached the trace output; f (30 ms) is listed before r and lib.wait4 (24 ms).
    EXPECT_NE(console.console.find("総時間リスト"), std::string::npos);
    EXPECT_NE(console.console.find("総時間 = 42 ms"), std::string::npos);
    const size_t fAt = console.console.find("| f()");
    const size_t rAt = console.console.find("| r(int)");
    ASSERT_NE(fAt, std::string::npos);
    ASSERT_NE(rAt, std::string::npos);
    EXPECT_LT(fAt, rAt);
    EXPECT_EQ(console.console.find("main()"), std::string::npos);
}

// The machine's own library calls (resume save and load) are counted like any other, also when
// they fail (here for want of arguments).
TEST_F(Profiler, ResumeSaveAndLoadCallsAreCounted) {
    ASSERT_TRUE(run.Load(R"(
.main main
.library system
    .hllfunc void resumeSave()
    .hllfunc void resumeLoad()
.function void main
    CallHll system, resumeSave, 0
    CallHll system, resumeLoad, 0
    .op 2
)"));
    ASSERT_TRUE(P().IsBuilt());
    ASSERT_TRUE(StartProfiling(run.Vm(), false));
    for (int i = 0; i < 2; ++i) {
        run.Vm().SetRunState(kRunning);
        run.Vm().SetContinue(true);
        const uint16_t opcode = static_cast<uint16_t>(run.Vm().Ip()[0] | (run.Vm().Ip()[1] << 8));
        run.Vm().Ip() += 2;
        run.Vm().Execute(opcode);
    }
    EXPECT_EQ(P().GetLibraryEntry(0, 0)->calls, 1);
    EXPECT_EQ(P().GetLibraryEntry(0, 1)->calls, 1);
    EXPECT_TRUE(P().GetLibraryEntry(0, 0)->timers.empty());
    vmtest::ConsoleGuard console;
    StopProfiling(run.Vm(), false);
}

TEST_F(Profiler, NothingIsTimedWhileProfilingIsOff) {
    Load();
    run.Run();
    for (const SProfileEntry& entry : P().GetFunctionEntries()) EXPECT_EQ(entry.calls, 0) << entry.name;
    EXPECT_EQ(P().GetLibraryEntry(1, 0)->calls, 0);
}

TEST_F(Profiler, NativeCallAddsToNoCalleesAndStartDropsRunningTimers) {
    Load();
    const int32_t f = Fn("f");
    SProfileEntry* fEntry = P().GetFunctionEntry(f);
    P().Enter(f);
    // A library function called from native code (no caller frame) while f is being timed.
    P().EnterLibrary(1, 1);
    clock.Advance(6);
    P().Leave(P().GetLibraryEntry(1, 1), -1);
    EXPECT_EQ(P().GetLibraryEntry(1, 1)->total, 6000);
    EXPECT_EQ(fEntry->callees, 0);

    // Starting a measurement resets the counts and drops f's running timer: its return adds nothing.
    ASSERT_TRUE(StartProfiling(run.Vm(), false));
    clock.Advance(5);
    P().Leave(fEntry, -1);
    EXPECT_EQ(fEntry->calls, 0);
    EXPECT_EQ(fEntry->total, 0);
    EXPECT_EQ(P().GetLibraryEntry(1, 1)->calls, 0);

    // A report of a measurement in which nothing was called has only its four head lines.
    ASSERT_TRUE(StopProfiling(run.Vm(), false));
    EXPECT_EQ(ReportUtf8().size(), 4u);
}

TEST_F(Profiler, HotKeyStopsOnlyWhatItStartedAndTheScriptStopsAny) {
    CPellamVM& vm = run.Vm();
    vmtest::ConsoleGuard console;  // the reports stay off the test's output
    EXPECT_FALSE(StopProfiling(vm, false));
    EXPECT_TRUE(StartProfiling(vm, false));
    EXPECT_FALSE(StartProfiling(vm, false));
    EXPECT_FALSE(StartProfiling(vm, true));
    EXPECT_FALSE(StopProfiling(vm, true));  // releasing the hot key
    EXPECT_TRUE(vm.Profiling());
    EXPECT_TRUE(StopProfiling(vm, false));
    EXPECT_FALSE(StopProfiling(vm, false));

    EXPECT_TRUE(StartProfiling(vm, true));
    EXPECT_EQ(vm.ProfileOption(), 1);
    EXPECT_TRUE(StopProfiling(vm, true));
    EXPECT_EQ(vm.ProfileOption(), 0);
    EXPECT_FALSE(vm.Profiling());

    EXPECT_TRUE(StartProfiling(vm, true));
    EXPECT_TRUE(StopProfiling(vm, false));
    EXPECT_EQ(vm.ProfileOption(), 0);
    EXPECT_FALSE(vm.Profiling());
}

TEST_F(Profiler, TablesAreBuiltOnlyInDebugMode) {
    run.Vm().Services().debugMode = nullptr;
    ASSERT_TRUE(run.Load(kScript));
    EXPECT_FALSE(P().IsBuilt());
    EXPECT_EQ(P().GetFunctionEntry(0), nullptr);
    // Profiling without tables times nothing and does not fail.
    run.Vm().GetCodeModelRef().GetHllLibraries()[1].dispatcher = &WaitLibrary;
    vmtest::ConsoleGuard console;
    ASSERT_TRUE(StartProfiling(run.Vm(), false));
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty());
    ASSERT_TRUE(StopProfiling(run.Vm(), false));
    EXPECT_EQ(ReportUtf8().size(), 4u);
}

}  // namespace
