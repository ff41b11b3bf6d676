// Control flow instructions run on a whole machine: the two switches, Assert, the three markers
// and Message (whose script callback runs in the nested interpreter).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "tests/support/paramname.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/vmrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/hllvalue.h"
#include "vm/vm.h"

using namespace vormelvm;
using vmtest::SMachine;

namespace {

// Assembles small scripts from text, runs each on a fresh machine until it pauses, then judges the
// run by what is left: dialog messages, value stack, page count, run state and code offset. Most
// tests go through LoadAndRun, and the program builders plant distinctive numbers on the stack so
// that the path taken can be read back afterwards. A main that returns produces the message below,
// so finding it as the sole message also shows that nothing else was reported. The Assert tests
// share a recorded question list and a preset answer, which have to be set up before the machine
// runs.
const char kMainEnded[] = "main関数の処理が終わりました";

using vmtest::Stack;

// Loads with the fastest strategy and runs until the machine pauses.
void LoadAndRun(SMachine& m, const std::string& text, bool bindCallbacks = false) {
    // The ASSERT macros need a function returning void, and a failed one leaves this helper only,
    // so the caller still goes on to its own checks. Empty bytes count as a failed assembly.
    const std::vector<uint8_t> bytes = vmtest::Assemble(text);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(m.vm->LoadForTest(bytes.data(), bytes.size(), bindCallbacks));
    m.vm->RunWhileRunning();
}

// ---- Switch and StringSwitch

// Each target leaves its marker; the fall-through leaves 100. The main function then returns,
// which drops the 0 pushed last.
std::string SwitchProgram(const std::string& pushValue, const std::string& instruction, const std::string& tables) {
    // Switching 7 on the table numbers, for example, takes the default to other, which pushes 3
    // and runs on into done. There 0 is pushed and dropped by Return, leaving 3 alone on the
    // stack. The labels one, two and other must stay, because the tables refer to them by name.
    return ".main main\n" + tables + "\n.function void main\n" + pushValue + "\n " + instruction +
           "\n Push 100\n Jump done\n"
           "one:\n Push 1\n Jump done\n"
           "two:\n Push 2\n Jump done\n"
           "other:\n Push 3\n"
           "done:\n Push 0\n Return\n";
}

// All four tables go into every switch program, and the instruction under test picks one by name.
// Value 2 is listed twice with different labels, so the marker tells which entry won: 2 for the
// first, 1 for the second.
const char kTables[] =
    ".switch numbers int default=other\n .case 1 one\n .case 2 two\n .case 2 one\n"
    ".switch nodefault int\n .case 1 one\n"
    ".switch names string default=other\n .case \"alpha\" one\n .case \"\" two\n"
    ".switch namesnodefault string\n .case \"alpha\" one\n";

struct SSwitchCase {
    std::string name;
    std::string push;         // the instructions that push the switched value
    std::string instruction;  // Switch/StringSwitch and the table
    // 1, 2 and 3 stand for the labels one, two and other; 100 means the instruction did not jump.
    int32_t marker;           // what the reached target left
};

class SwitchTargets : public ::testing::TestWithParam<SSwitchCase> {};

// The message is checked first because a reported error would make the stack meaningless. A stack
// holding just the marker shows that the switched value was consumed too.
TEST_P(SwitchTargets, JumpToTheCaseTheDefaultOrFallThrough) {
    const SSwitchCase& c = GetParam();
    SMachine m;
    LoadAndRun(m, SwitchProgram(c.push, c.instruction, kTables));
    ASSERT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});
    EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{c.marker});
    // Every string the switches consumed is gone (the globals went when main returned).
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);
}

// The two cases that use a table of the other kind name tables that do have a default. Their
// marker is therefore 100 and not 3: on a mismatch even the default is ignored. In
// string_is_exact, "alph" is a mere prefix of "alpha" and so ends at the default.
INSTANTIATE_TEST_SUITE_P(
    Control, SwitchTargets,
    ::testing::Values(
        SSwitchCase{"int_case", " Push 1", "Switch numbers", 1},
        // A repeated value keeps the later case.
        SSwitchCase{"int_repeated_value_later_case", " Push 2", "Switch numbers", 1},
        SSwitchCase{"int_default", " Push 7", "Switch numbers", 3},
        SSwitchCase{"int_no_default_falls_through", " Push 7", "Switch nodefault", 100},
        SSwitchCase{"int_on_string_table_does_not_jump", " Push 1", "Switch names", 100},
        SSwitchCase{"string_case", " NewString \"alpha\"", "StringSwitch names", 1},
        SSwitchCase{"string_empty_matches_empty_case", " NewString \"\"", "StringSwitch names", 2},
        SSwitchCase{"string_is_exact", " NewString \"alph\"", "StringSwitch names", 3},
        SSwitchCase{"string_no_default_falls_through", " NewString \"beta\"", "StringSwitch namesnodefault", 100},
        SSwitchCase{"string_on_int_table_does_not_jump", " NewString \"alpha\"", "StringSwitch numbers", 100}),
    testsupport::ByName{});

// The program declares no table at all, so the instruction is written as a raw opcode with table
// number 7. The 9 pushed first lies below the switched value and must survive, which shows that
// exactly one value was taken.
TEST(Control, SwitchOnAMissingTableReportsAndConsumesTheValue) {
    for (const char* instruction : {"Switch", "StringSwitch"}) {
        SCOPED_TRACE(instruction);
        SMachine m;
        const std::string push = std::string(instruction) == "Switch" ? " Push 5" : " NewString \"x\"";
        // These numbers must match the opcodes of the two instructions, since .op bypasses their
        // names.
        const int32_t opcode = std::string(instruction) == "Switch" ? 95 : 96;
        LoadAndRun(m, ".main main\n.function void main\n Push 9\n" + push + "\n .op " + std::to_string(opcode) +
                          " 7\n Push 1\n");
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        EXPECT_EQ(m.dialog.messages[0],
                  "【 " + std::string(instruction) + " 】命令\n無効なswitchテーブルです\nテーブル番号 = 7");
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
        // The value is gone (a string with its page) and the next instruction has not run.
        EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{9});
        EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 2);  // the global page and main's
        // Three instructions of 6 bytes each, two pushes and the switch, end at 18, so the machine
        // stands right before Push 1.
        EXPECT_EQ(m.vm->CodeOffset(), 18);
    }
}

// Loading has to succeed although 9999 lies far beyond the 12 bytes of code; the target is
// reported when the jump is made. The three tables cover an int default, an int case and a string
// case, and the pushed 1 or "a" reaches the bad target in each.
TEST(Control, SwitchTargetsOutsideTheCodeFailOnlyWhenTaken) {
    for (const char* table :
         {".switch s int default=9999\n", ".switch s int\n .case 1 9999\n", ".switch s string\n .case \"a\" 9999\n"}) {
        SCOPED_TRACE(table);
        // The pushed value and the instruction have to suit the kind of table, otherwise no jump
        // would be tried.
        const bool strings = std::string(table).find("string") != std::string::npos;
        SMachine m;
        ASSERT_TRUE(m.Load(std::string(".main main\n") + table + ".function void main\n" +
                               (strings ? " NewString \"a\"\n StringSwitch s\n" : " Push 1\n Switch s\n"),
                           EDispatch::kSwitch));
        m.vm->RunWhileRunning();
        ASSERT_FALSE(m.dialog.messages.empty());
        EXPECT_NE(m.dialog.messages[0].find("ジャンプ先がコードの範囲外です\nジャンプ先 = 9999"), std::string::npos)
            << m.dialog.messages[0];
    }
}

// ---- Assert

std::vector<std::string> g_questions;
// The answer RecordQuestion gives. A test that changes it puts OK back, and tests that inspect
// g_questions clear it first, since both outlive a single test.
int g_answer = usernotice::kIDOK;

// Installed as a plain function pointer, which cannot carry state, hence the globals. The question
// arrives in Shift-JIS and is converted so that it can be compared with the UTF-8 literals here.
int RecordQuestion(std::string_view question) {
    std::string utf8;
    common::ConvertSjisToUtf8(utf8, std::string(question));
    g_questions.push_back(utf8);
    return g_answer;
}

// Assert takes four operands, pushed in this order: condition, expression text, file name, line
// number. The 77 after it remains on the stack only if execution went past the assertion.
std::string AssertProgram(int32_t condition) {
    return ".main main\n.function void main\n Push " + std::to_string(condition) +
           "\n NewString \"x == 1\"\n NewString \"game.jaf\"\n Push 12\n Assert\nafter:\n Push 77\n Push 0\n Return\n";
}

// A stack of just 77 means all four operands were taken even though no question was asked.
TEST(Control, AssertThatHoldsAsksNothingButConsumesItsOperands) {
    g_questions.clear();
    SMachine m;
    m.vm->SetAssertAsker(&RecordQuestion);
    LoadAndRun(m, AssertProgram(1));
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});
    EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{77});
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);  // both strings released
}

TEST(Control, FailedAssertAsksWithFileAndLineAndGoesOnWhenConfirmed) {
    g_questions.clear();
    g_answer = usernotice::kIDOK;
    SMachine m;
    m.vm->SetAssertAsker(&RecordQuestion);
    LoadAndRun(m, AssertProgram(0));
    // Outside debug mode the expression is left out.
    EXPECT_EQ(g_questions, std::vector<std::string>{"【 game.jaf(12) 】\n\nＶＭを続行しますか？"});
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});
    EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{77});
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);
}

class CDebugModeOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

TEST(Control, FailedAssertInDebugModeShowsTheExpressionToo) {
    g_questions.clear();
    g_answer = usernotice::kIDOK;
    // Declared before the machine and so destroyed after it, because the services keep only its
    // address.
    CDebugModeOn debugMode;
    SMachine m;
    m.vm->SetAssertAsker(&RecordQuestion);
    m.vm->Services().debugMode = &debugMode;
    LoadAndRun(m, AssertProgram(0));
    m.vm->Services().debugMode = nullptr;
    EXPECT_EQ(g_questions, std::vector<std::string>{"【 game.jaf(12) 】\n\nx == 1\n\nＶＭを続行しますか？"});
}

// Refusing stops the machine without any dialog message. The empty stack shows both that the
// operands were consumed and that Push 77 was not reached.
TEST(Control, FailedAssertThatIsNotConfirmedPausesAfterTheAssertion) {
    g_questions.clear();
    g_answer = usernotice::kIDCANCEL;
    SMachine m;
    m.vm->SetAssertAsker(&RecordQuestion);
    LoadAndRun(m, AssertProgram(0));
    // Restored ahead of the checks, so the shared answer is back to OK whatever they find.
    g_answer = usernotice::kIDOK;
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_TRUE(m.dialog.messages.empty());
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_FALSE(m.vm->GetContinue());
    EXPECT_TRUE(Stack(*m.vm).empty());
    // Four pushes of 6 bytes make 24, and Assert itself adds 2.
    EXPECT_EQ(m.vm->CodeOffset(), 26);  // right after Assert
}

// No asker is set here, so the question goes to the console, which the guard captures for the
// check.
TEST(Control, AssertWithoutAnAskerUsesTheConsoleNotice) {
    vmtest::ConsoleGuard console;
    SMachine m;
    LoadAndRun(m, AssertProgram(0));
    EXPECT_NE(console.console.find("【 game.jaf(12) 】"), std::string::npos) << console.console;
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});  // the console answers OK
}

// ---- markers

struct SMarkerCase {
    std::string name;
    std::string body;  // main's body; it runs into the marker
    std::string message;
    // Counted from main's start at 2. One marker with an operand gives 2 + 6 = 8, a jump over
    // FunctionStart to FunctionEnd gives 2 + 6 + 6 + 6 = 20, and EndOfFile, which has no operand,
    // gives 2 + 2 = 4.
    int32_t offsetAfter;  // where the machine stands after the report
};

class Markers : public ::testing::TestWithParam<SMarkerCase> {};

// Function number 99 names nothing, so those reports lack the line with the function name but
// still pause at the same offset as their named counterparts.
TEST_P(Markers, ReportThroughTheFatalReportAndPauseAfterTheMarker) {
    const SMarkerCase& c = GetParam();
    SMachine m;
    LoadAndRun(m, ".main main\n.function void helper\n Return\n.function void main\n" + c.body);
    ASSERT_EQ(m.dialog.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(m.dialog.allowed[0]);
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_FALSE(m.vm->GetContinue());
    EXPECT_EQ(m.vm->CodeOffset(), c.offsetAfter);
}

// helper's Return takes bytes 0-1; main starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Control, Markers,
    ::testing::Values(SMarkerCase{"start_of_a_function", " FunctionStart helper\n FunctionEnd helper\n",
                                  "関数の中に処理が突入しました\n関数名 = helper", 8},
                      SMarkerCase{"start_of_no_function", " FunctionStart 99\n FunctionEnd 99\n",
                                  "関数の中に処理が突入しました", 8},
                      SMarkerCase{"end_of_a_function", " Jump e\n FunctionStart main\ne:\n FunctionEnd main\n",
                                  "関数の終端に到達しました\n関数名 = main", 20},
                      SMarkerCase{"end_of_no_function", " Jump e\n FunctionStart 99\ne:\n FunctionEnd 99\n",
                                  "関数の終端に到達しました", 20},
                      SMarkerCase{"end_of_file", " EndOfFile\n", "ファイルの終端に処理が到達しました", 4}),
    testsupport::ByName{});

// ---- Message

// The message callback records its arguments in globals and tells, through a string switch,
// whether the text arrived.
const char kMessageScript[] = R"(
.main main
.global int gotNumber
.global int gotCount
.global int gotText
.message "first"
.switch texts string
    .case "second text" matched

.function void message
    .param int number
    .param int count
    .param string text
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    PushLocalPage
    Push 1
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 1
    Duplicate 1
    PageInc                 ; the switch drops the reference it consumes
    StringSwitch texts
    Return
matched:
    PushGlobalPage
    Push 2
    Push 1
    Assign 1
    Pop
    Return

.function float "message::detail::GetMessageSpeedRate"
    Push f:1.5
    Return

.function void "message::detail::GetReadMessageTextColor"
    .param ref int r
    .param void ""
    .param ref int g
    .param void ""
    .param ref int b
    .param void ""
    Return

.function void main
    Push 5
    Push 6
    Message "second text"
    Push 8
    EndOfFile
)";

int32_t Global(CPellamVM& vm, int32_t index) {
    // A value no script here stores, so a read that leaves the word untouched cannot pass for a
    // real result.
    int32_t word = -12345;
    vm.GetPageHeap().ReadPageWord(vm.GetPageHeap().GetGlobalPageNumber(), index, word);
    return word;
}

// The callback stores its number and count in globals 0 and 1, then switches on the text and sets
// global 2 to 1 if it matches. Main ends in EndOfFile instead of Return, because returning would
// drop the globals before they could be read. The stack of 5, 6 and 8 shows that the nested run
// left main's values alone and that main went on after Message.
TEST(Control, MessageRunsTheScriptsMessageFunctionAndGoesOn) {
    SMachine m;
    vmtest::SValueHeapGuard heap(*m.vm);
    LoadAndRun(m, kMessageScript, true);
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{"ファイルの終端に処理が到達しました"});
    EXPECT_EQ(Global(*m.vm, 0), 1);  // "second text" is message 1 of 2
    EXPECT_EQ(Global(*m.vm, 1), 2);
    EXPECT_EQ(Global(*m.vm, 2), 1);
    EXPECT_EQ(Stack(*m.vm), (std::vector<int32_t>{5, 6, 8}));
    // The text's page and the callback's frame are gone: main's page and the globals are left.
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 2);
    EXPECT_EQ(m.vm->LocalPageStack().Depth(), 2);
}

// The same script without binding stops inside Message: 8 is never pushed, and the values pushed
// before it stay. Only the first report is compared, so others may follow it.
TEST(Control, MessageWithoutBoundCallbacksReportsTheMissingCallback) {
    SMachine m;
    LoadAndRun(m, kMessageScript, false);
    ASSERT_GE(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], "【 RunFunction 】命令\n関数情報の取得に失敗しました\n関数ID = 0");
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_EQ(Stack(*m.vm), (std::vector<int32_t>{5, 6}));
}

}  // namespace
