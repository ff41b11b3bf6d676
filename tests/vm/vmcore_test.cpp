// The machine's core: dispatch (both strategies), the inline instructions, the undefined-opcode
// and malformed-code errors, the error dialog and its skip store, and the debugger's hold, step
// and trace.
#include <bit>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "tests/support/paramname.h"
#include "tests/support/shell_fakes.h"
#include "tests/vm/support/vmrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/vm.h"

using namespace vormelvm;
using vmtest::SMachine;

namespace {

// Full text of the report for opcode 2. Many programs here end in .op 2 on purpose: it stops the
// machine at a known place, and finding this text tells that planned end from an earlier error,
// whose message would differ.
const char kUndefined2[] = "未定義命令コード【 2 】が現れました\nTamselRun.exeが最新かどうか確認してください";

// The parameter is the dispatch strategy. The instantiation at the end of the file runs every
// TEST_P of this fixture once per strategy, so both loops must give the same offsets, stack depths
// and messages.
class Dispatch : public ::testing::TestWithParam<EDispatch> {};

// ---- undefined opcodes

TEST_P(Dispatch, UndefinedOpcodesReportTheirNumberAndPause) {
    // 65535 is the largest number a two-byte opcode can hold. It must be reported as 65535, so
    // reading the opcode as a signed value (-1) would fail here.
    for (int32_t number : {2, 25, 273, 65535}) {
        SCOPED_TRACE(number);
        SMachine m;
        ASSERT_TRUE(m.Load(".main main\n.function void main\n Push 5\n .op " + std::to_string(number) + "\n Push 6\n",
                           GetParam()));
        m.vm->RunWhileRunning();
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        EXPECT_EQ(m.dialog.messages[0], "未定義命令コード【 " + std::to_string(number) +
                                            " 】が現れました\nTamselRun.exeが最新かどうか確認してください");
        // The flag recorded with each dialog is false for a fatal report such as this one and true
        // for the continuable errors tested further down.
        EXPECT_FALSE(m.dialog.allowed[0]);
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
        EXPECT_FALSE(m.vm->GetContinue());
        // Push takes two opcode bytes and four operand bytes, so .op starts at 6 and the pointer
        // rests at 6 + 2 = 8.
        EXPECT_EQ(m.vm->CodeOffset(), 8);  // after the opcode
        EXPECT_EQ(m.vm->StackDepth(), 1);  // Push 6 never ran
    }
}

TEST(VMErrorDialog, ConsoleFormWritesTheMessageAndAnswersContinue) {
    vmtest::ConsoleGuard guard;
    SMachine m;
    m.vm->SetErrorDialog(nullptr);  // the default: usernotice's dialog, in console mode
    ASSERT_TRUE(m.Load(".main main\n.function void main\n .op 2\n", EDispatch::kSwitch));
    m.vm->RunWhileRunning();
    EXPECT_NE(guard.console.find(kUndefined2), std::string::npos) << guard.console;
    EXPECT_EQ(m.vm->GetRunState(), kPaused);

    // A continuable error in the console form continues every time: nothing ticks the box.
    m.vm->SetContinue(true);
    // The fatal report above is still in the captured text. Clearing it leaves just the output of
    // the two raises below to be counted.
    guard.console.clear();
    const std::string text = common::Cp932("続行できるエラー");
    // The fatal error cleared the continue flag, and with that flag off ErrorAskContinue would
    // show nothing and return false, so it was set again first. The run state is still kPaused
    // here, which does not prevent the report.
    EXPECT_TRUE(m.vm->ErrorAskContinue(text));
    EXPECT_TRUE(m.vm->ErrorAskContinue(text));
    size_t shown = 0;
    // Each search starts one byte after the previous match, so the same occurrence is not found
    // twice and the loop ends at npos.
    for (size_t at = guard.console.find("続行できるエラー"); at != std::string::npos;
         at = guard.console.find("続行できるエラー", at + 1))
        ++shown;
    EXPECT_EQ(shown, 2u);
}

// ---- continuable errors and the skip store

// Raises a continuable error after each instruction that leaves a marker on top of the stack:
// 7001 and 7002 raise text A (at two different offsets), 7003 raises text B. Every other raise
// goes through IErrorMsgBox, as other engines' errors do.
class CRaiser final : public IVMTraceCallback {
public:
    // Keeps a reference, so the machine must outlive the raiser. The tests ensure this by
    // declaring the raiser after the SMachine.
    explicit CRaiser(CPellamVM& vm) : m_vm(vm) {}
    // Runs after an instruction has finished, so a marker is seen while it is still on top. The
    // answer of ErrorAskContinue is recorded, not returned: a stop reaches the loop through the
    // machine's own state.
    bool OnTrace(int32_t) override {
        // Each marker's Pop can leave the stack empty, and reading the top would then index the
        // buffer at -1.
        if (m_vm.StackDepth() == 0) return true;
        const int32_t top = m_vm.Stack().buffer[m_vm.Stack().size - 1];
        // The loop also leaves counters and comparison results on top. Values outside the three
        // markers raise nothing.
        if (top < 7001 || top > 7003) return true;
        const std::string text = common::Cp932(top == 7003 ? "エラーB" : "エラーA");
        results.push_back(m_vm.ErrorAskContinue(text));
        return true;
    }
    // One entry per raise, including raises that were skipped. The dialog's message list holds
    // just the ones shown, so comparing the two lists reveals the skips.
    std::vector<bool> results;

private:
    CPellamVM& m_vm;
};

// n counts the passes. After the increment it is 1, 2, then 3, and the jump back is taken while n
// is below 3, so the body runs three times. That makes three raises for 7001 and one each for 7002
// and 7003, five in all, before .op 2 adds a fatal report. Each marker is popped at once so that
// it raises exactly one error.
constexpr const char* kRaisingLoop = R"(
.main main
.global int n
.function void main
loop:
    Push 7001          ; text A, same offset on every pass
    Pop
    PushGlobalPage
    Push 0
    VariableInc
    PushGlobalPage
    Push 0
    Ref 1
    Push 3
    IntLess
    JumpIfNotZero loop
    Push 7002          ; text A at another offset
    Pop
    Push 7003          ; text B
    Pop
    .op 2
)";

// The skip key is the pair of offset and text. Text A at the 7001 offset is ticked away on the
// first pass, but text A after Push 7002 and text B after Push 7003 form new pairs and still open
// the dialog.
TEST_P(Dispatch, SkippedErrorIsSkippedOnlyAtTheSameOffsetAndText) {
    SMachine m;
    m.dialog.answer = 1;
    m.dialog.tick = true;
    ASSERT_TRUE(m.Load(kRaisingLoop, GetParam()));
    CRaiser raiser(*m.vm);
    m.vm->SetTraceCallback(&raiser);
    m.vm->RunWhileRunning();
    // The raiser is destroyed before the machine, so the callback is removed while the pointer is
    // still valid.
    m.vm->SetTraceCallback(nullptr);

    // Three passes raise A at one offset: shown once, then skipped; A elsewhere and B are shown.
    EXPECT_EQ(raiser.results, (std::vector<bool>{true, false, false, true, true}));
    // Three of the five raises were shown, and the closing undefined opcode adds the fourth
    // message.
    ASSERT_EQ(m.dialog.messages.size(), 4u);
    EXPECT_EQ(m.dialog.messages[0], "エラーA");
    EXPECT_EQ(m.dialog.messages[1], "エラーA");
    EXPECT_EQ(m.dialog.messages[2], "エラーB");
    EXPECT_EQ(m.dialog.messages[3], kUndefined2);
    EXPECT_TRUE(m.dialog.allowed[0]);
    int32_t n = 0;
    // Word 0 of the global page is n. Its value 3 shows that the two skipped errors did not break
    // off the loop.
    ASSERT_TRUE(m.vm->GetPageHeap().ReadPageWord(m.vm->GetPageHeap().GetGlobalPageNumber(), 0, n));
    EXPECT_EQ(n, 3);
}

// The counterpart without the tick: nothing enters the skip store, so the five raises are all
// shown and the undefined opcode makes six messages.
TEST_P(Dispatch, ContinuingWithoutTheTickShowsEveryTime) {
    SMachine m;
    m.dialog.answer = 1;
    m.dialog.tick = false;
    ASSERT_TRUE(m.Load(kRaisingLoop, GetParam()));
    CRaiser raiser(*m.vm);
    m.vm->SetTraceCallback(&raiser);
    m.vm->RunWhileRunning();
    m.vm->SetTraceCallback(nullptr);
    EXPECT_EQ(raiser.results, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(m.dialog.messages.size(), 6u);
}

// Answer 0 refuses to continue. The first raise returns false, the machine pauses after the
// instruction that was just traced, and the later markers are not reached.
TEST_P(Dispatch, StoppingAContinuableErrorPausesTheLoop) {
    SMachine m;
    m.dialog.answer = 0;
    ASSERT_TRUE(m.Load(kRaisingLoop, GetParam()));
    CRaiser raiser(*m.vm);
    m.vm->SetTraceCallback(&raiser);
    m.vm->RunWhileRunning();
    m.vm->SetTraceCallback(nullptr);
    EXPECT_EQ(raiser.results, std::vector<bool>{false});
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_FALSE(m.vm->GetContinue());
    EXPECT_EQ(m.vm->CodeOffset(), 6);  // right after Push 7001
}

TEST(VMErrors, ReportsThatShowNothing) {
    SMachine m;
    ASSERT_TRUE(m.Load(".main main\n.function void main\n .op 2\n", EDispatch::kSwitch));
    // No loop runs: a continuable error shows nothing and changes nothing.
    m.vm->SetContinue(false);
    // After Load the state is already kRunning, so the cleared continue flag alone is what keeps
    // this report silent.
    EXPECT_FALSE(m.vm->ErrorAskContinue("x"));
    EXPECT_EQ(m.vm->GetRunState(), kRunning);
    // A stopped machine shows no fatal error.
    m.vm->SetRunState(kStopped);
    EXPECT_FALSE(m.vm->ErrorStop("y"));
    EXPECT_TRUE(m.dialog.messages.empty());
    EXPECT_EQ(m.vm->GetRunState(), kStopped);
    // Other engines reach the continuable report through IErrorMsgBox.
    m.vm->SetRunState(kRunning);
    m.vm->SetContinue(true);
    constexpr common::GUID kErrorMsgBox = iid::detail::Parse("{1B78EBFF-C05F-4298-BB76-8C3517E9C91B}");
    // QueryInterface hands back an untyped pointer, so the cast must name the interface that
    // belongs to the identifier asked for.
    auto* box = static_cast<IErrorMsgBox*>(m.vm->QueryInterface(&kErrorMsgBox));
    ASSERT_NE(box, nullptr);
    box->Show("from an engine");
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], "from an engine");
    // The interface route offers the same choice to continue as a direct ErrorAskContinue call.
    EXPECT_TRUE(m.dialog.allowed[0]);
}

// ---- the call-stack lines of the dialog

TEST(VMErrors, CallStackNamesInDisplayForm) {
    // The suffix after the last outer @ decides the form: 0 gives the constructor, 1 the
    // destructor, 2 the name with an exclamation mark, and a word such as move is taken as it is.
    // An @ or a double colon inside template arguments or parentheses must not split the name, so
    // f(int@x) comes back unchanged and the Box case keeps its whole argument list in both halves.
    struct Case {
        const char* compiled;
        const char* shown;
    } cases[] = {
        {"main", "main"},
        {"Point@0", "Point::Point"},
        {"Point@1", "Point::~Point"},
        {"Point@2", "Point::!Point"},
        {"Point@move", "Point::move"},
        {"ns::Point@0", "ns::Point::Point"},
        {"ns::Box<ns::A@0>@1", "ns::Box<ns::A@0>::~Box<ns::A@0>"},
        {"f(int@x)", "f(int@x)"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeCallStackName(c.compiled), c.shown) << c.compiled;
}

TEST(VMErrors, CallStackLinesOnlyInDebugMode) {
    const char* program = R"(
.main main
.function void main
    .op 2
.struct Point
.function void Point@0
    .op 2
)";
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        testing_shell::SHostSettings settings;
        settings.debugMode = debug;
        testing_shell::FakeHost host(settings);
        SMachine m;
        // The host is declared before the machine and so destroyed after it, which keeps this
        // service pointer valid for the machine's whole life.
        m.vm->Services().debugMode = &host;
        // The last argument makes the run start in the second function, Point@0, instead of main.
        // The constructor's display name can therefore be the sole line of the stack.
        ASSERT_TRUE(m.Load(program, EDispatch::kSwitch, 1));
        m.vm->RunWhileRunning();
        // A stack is recorded for each dialog in both modes. Outside debug mode the entry exists
        // but holds no lines.
        ASSERT_EQ(m.dialog.stacks.size(), 1u);
        EXPECT_EQ(m.dialog.stacks[0], debug ? std::vector<std::string>{"Point::Point"} : std::vector<std::string>{});
    }
}

// ---- the inline instructions

struct SOperatorCase {
    const char* name;
    const char* code;
    int32_t expected;
};

// The left operand is pushed first: 3 then 10 with IntMinus gives 3 - 10 = -7. Arithmetic keeps
// the low 32 bits, so 65536 * 65537 = 2^32 + 65536 leaves 65536. Division rounds toward zero, a
// zero divisor gives 0, and the smallest int divided by -1 stays as it is instead of trapping.
std::vector<SOperatorCase> OperatorCases() {
    // Shift counts are taken modulo 32, so 1 shifted by 32 is 1 shifted by 0. NaN and floats out
    // of range convert to INT_MIN, and 16777217 (2^24 + 1) has no exact float, so it rounds to
    // 16777216. Globals start at zero, and the assigning operators leave the new value on the
    // stack: 0 + 5, then 5 + 7, ends with 12 on top.
    return {
        {"plus_wraps", "Push 2147483647\nPush 1\nIntPlus", INT_MIN},
        {"minus", "Push 3\nPush 10\nIntMinus", -7},
        {"multiplies_low_bits", "Push 65536\nPush 65537\nIntMultiplies", 65536},
        {"divides_truncates", "Push -7\nPush 2\nIntDivides", -3},
        {"divides_by_zero", "Push 9\nPush 0\nIntDivides", 0},
        {"min_divided_by_minus_one", "Push 0x80000000\nPush -1\nIntDivides", INT_MIN},
        {"modulus_sign_of_left", "Push -7\nPush 2\nIntModulus", -1},
        {"modulus_negative_right", "Push 7\nPush -2\nIntModulus", 1},
        {"modulus_by_zero", "Push 7\nPush 0\nIntModulus", 0},
        {"min_modulus_minus_one", "Push 0x80000000\nPush -1\nIntModulus", 0},
        {"bit_and", "Push 12\nPush 10\nIntBitAnd", 8},
        {"bit_or", "Push 12\nPush 10\nIntBitOr", 14},
        {"bit_xor", "Push 12\nPush 10\nIntBitXor", 6},
        {"left_shift_mod_32", "Push 1\nPush 32\nIntLeftShift", 1},
        {"left_shift", "Push 3\nPush 4\nIntLeftShift", 48},
        {"right_shift_fills_sign", "Push -8\nPush 1\nIntRightShift", -4},
        {"less", "Push -1\nPush 0\nIntLess", 1},
        {"greater", "Push -1\nPush 0\nIntGreater", 0},
        {"less_equal", "Push 4\nPush 4\nIntLessEqual", 1},
        {"greater_equal", "Push 3\nPush 4\nIntGreaterEqual", 0},
        {"not_equal", "Push 3\nPush 4\nIntNotEqualTo", 1},
        {"equal", "Push 4\nPush 4\nIntEqualTo", 1},
        {"negate_min", "Push 0x80000000\nIntNegate", INT_MIN},
        {"negate", "Push 5\nIntNegate", -5},
        {"logical_not", "Push 7\nIntLogicalNot", 0},
        {"logical_not_zero", "Push 0\nIntLogicalNot", 1},
        {"bit_not", "Push 0\nIntBitNot", -1},
        {"to_bool", "Push -5\nIntToBool", 1},
        {"float_to_int", "Push f:2.9\nFloatToInt", 2},
        {"float_to_int_negative", "Push f:-2.9\nFloatToInt", -2},
        {"float_to_int_nan", "Push 0x7FC00000\nFloatToInt", INT_MIN},
        {"float_to_int_too_big", "Push f:3e9\nFloatToInt", INT_MIN},
        {"int_to_float", "Push 3\nIntToFloat", std::bit_cast<int32_t>(3.0f)},
        {"int_to_float_rounds", "Push 16777217\nIntToFloat", std::bit_cast<int32_t>(16777216.0f)},
        {"pop", "Push 1\nPush 2\nPop", 1},
        {"global_page_number", "PushGlobalPage\nPushGlobalPage\nIntEqualTo", 1},
        {"jump_if_zero_taken", "Push 0\nJumpIfZero yes\nPush 10\nJump done\nyes: Push 20\ndone:", 20},
        {"jump_if_zero_not_taken", "Push 3\nJumpIfZero yes\nPush 10\nJump done\nyes: Push 20\ndone:", 10},
        {"jump_if_not_zero_taken", "Push -1\nJumpIfNotZero yes\nPush 10\nJump done\nyes: Push 20\ndone:", 20},
        {"jump_if_not_zero_not_taken", "Push 0\nJumpIfNotZero yes\nPush 10\nJump done\nyes: Push 20\ndone:", 10},
        // Variables of the global page through the loop's fast paths.
        {"assign_and_ref", "PushGlobalPage\nPush 1\nPush 41\nAssign 1\nPop\nPushGlobalPage\nPush 1\nRef 1", 41},
        {"assign_leaves_value", "PushGlobalPage\nPush 0\nPush 9\nAssign 1", 9},
        {"variable_inc_wraps",
         "PushGlobalPage\nPush 0\nPush 2147483647\nAssign 1\nPop\nPushGlobalPage\nPush 0\nVariableInc\n"
         "PushGlobalPage\nPush 0\nRef 1",
         INT_MIN},
        {"variable_dec", "PushGlobalPage\nPush 0\nVariableDec\nPushGlobalPage\nPush 0\nRef 1", -1},
        {"plus_assign", "PushGlobalPage\nPush 1\nPush 5\nIntPlusAssign\nPushGlobalPage\nPush 1\nPush 7\nIntPlusAssign",
         12},
        {"minus_assign", "PushGlobalPage\nPush 1\nPush 5\nIntMinusAssign", -5},
    };
}

class Operators : public ::testing::TestWithParam<std::tuple<EDispatch, SOperatorCase>> {};

// The code under test is wrapped between two global ints, a in word 0 and b in word 1, and a
// closing .op 2. The result is read once the machine has paused there.
TEST_P(Operators, LeaveTheResultOnTop) {
    const auto& [dispatch, c] = GetParam();
    SMachine m;
    const std::string program =
        std::string(".main main\n.global int a\n.global int b\n.function void main\n") + c.code + "\n.op 2\n";
    ASSERT_TRUE(m.Load(program, dispatch));
    m.vm->RunWhileRunning();
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    // An assertion, because after an early error the top of the stack would say nothing about the
    // operator.
    ASSERT_EQ(m.dialog.messages[0], kUndefined2) << "the program stopped early";
    // Deeper stacks are allowed: the plus_assign case, for example, still has the 5 from its first
    // assignment below the 12.
    ASSERT_GE(m.vm->StackDepth(), 1);
    EXPECT_EQ(m.vm->Stack().buffer[m.vm->Stack().size - 1], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Inline, Operators,
                         ::testing::Combine(::testing::ValuesIn(vmtest::Strategies()),
                                            ::testing::ValuesIn(OperatorCases())),
                         [](const auto& info) {
                             // Joins strategy and case into names such as Switch_plus_wraps, which
                             // keeps them distinct across the combinations.
                             return std::string(std::get<0>(info.param) == EDispatch::kSwitch ? "Switch_" : "Goto_") +
                                    std::get<1>(info.param).name;
                         });

// The undefined opcode sits before main, in bytes 0 and 1. Target 0 is the lowest legal one and
// must be accepted; running that opcode leaves the pointer at 2.
TEST_P(Dispatch, JumpZeroGoesToTheFirstCodeByte) {
    SMachine m;
    ASSERT_TRUE(m.Load(".main main\n.op 2\n.function void main\n Jump 0\n", GetParam()));
    m.vm->RunWhileRunning();
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], kUndefined2);
    EXPECT_EQ(m.vm->CodeOffset(), 2);
}

TEST_P(Dispatch, ValueStackGrowsPastItsFirstBlock) {
    // 0x4000 words fit the first block; a loop of pushes goes well beyond it.
    SMachine m;
    // Each pass leaves exactly one word, the pushed 1, since the increment and the comparison use
    // up what they push. The loop ends when n reaches 40000, giving 40000 words against a first
    // block of 0x4000 = 16384.
    ASSERT_TRUE(m.Load(R"(
.main main
.global int n
.function void main
loop:
    Push 1
    PushGlobalPage
    Push 0
    VariableInc
    PushGlobalPage
    Push 0
    Ref 1
    Push 40000
    IntLess
    JumpIfNotZero loop
    .op 2
)",
                       GetParam()));
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.vm->StackDepth(), 40000);
    // The last index in use. Reading it checks that values written after the block has grown are
    // in place.
    EXPECT_EQ(m.vm->Stack().buffer[39999], 1);
}

// Pushes without end, from the loop's own instructions and from a handler, in main and in a
// function it calls: the stack stops at its bound and the machine with it, naming the function.
TEST_P(Dispatch, ValueStackStopsAtItsBound) {
    // The two bodies reach the bound by different routes, Push inside the dispatch loop and
    // Duplicate in a handler. Both must report the same kind of message with the name of the
    // called function.
    struct SCase {
        const char* name;
        const char* body;  // of f, which main calls
        const char* message;
    } const cases[] = {
        {"push", "loop: Push 1\n Jump loop", "【 Push 】命令\n値スタックの深さ制限に到達しました\n関数名 = f"},
        {"handler", "Push 7\nloop: Duplicate 1\n Jump loop",
         "【 Duplicate 】命令\n値スタックの深さ制限に到達しました\n関数名 = f"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SMachine m;
        ASSERT_TRUE(m.Load(
            std::string(".main main\n.function void f\n") + c.body + "\n.function void main\n CallFunc f\n Return\n",
            GetParam()));
        // Nearly full before it runs, its block 1000 words short of the bound (a resize grows the
        // block by what it asks for): the loop's last pushes grow it and cross the bound.
        memory::CFastIntVector& stack = m.vm->Stack();
        // Since Resize adds its argument to the capacity, asking for the bound - 1000 - capacity
        // makes the new capacity exactly the bound - 1000.
        stack.Resize(vormelvm::kMaxValueStackWords - 1000 - stack.capacity);
        // Marks the whole block as used without filling it. The contents do not matter, because
        // the test looks at the depth alone.
        stack.size = stack.capacity;
        m.vm->RunWhileRunning();
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        EXPECT_EQ(m.dialog.messages[0],
                  std::string(c.message) + "\nスタックの深さ = " + std::to_string(vormelvm::kMaxValueStackWords));
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
        // The depth stops exactly at the bound: the push that would exceed it reports the error
        // and adds no word.
        EXPECT_EQ(static_cast<uint32_t>(m.vm->StackDepth()), vormelvm::kMaxValueStackWords);
        // Going on (as a debugger would) meets the bound again.
        m.vm->SetRunState(kRunning);
        m.vm->SetContinue(true);
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages.size(), 2u);
        EXPECT_EQ(static_cast<uint32_t>(m.vm->StackDepth()), vormelvm::kMaxValueStackWords);
    }
}

// ---- malformed code: run-time checks

struct SMalformedCase {
    const char* name;
    const char* code;  // the body of main; ".op 300" hides what follows from the load check
    const char* message;
};

// In .data, h writes two bytes and b writes one. h:0 is the opcode of Push, and b:1 b:2 supply two
// of its four operand bytes; h:48 is CallFunc with no operand at all; a lone b:5 is half an
// opcode. Jumping over .op 300 lets such bytes be reached at run time although the load check did
// not look at them.
std::vector<SMalformedCase> RunTimeCases() {
    return {
        {"pop_on_empty_stack", "Pop", "【 Pop 】命令\n値スタックに必要な値がありません"},
        {"binary_operator_with_one_word", "Push 1\nIntPlus", "【 IntPlus 】命令\n値スタックに必要な値がありません"},
        {"conditional_jump_on_empty_stack", "JumpIfZero 0", "【 JumpIfZero 】命令\n値スタックに必要な値がありません"},
        {"jump_past_the_end", "Jump skip\n.op 300\nskip: Jump 100000",
         "【 Jump 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = 100000"},
        {"negative_jump", "Jump skip\n.op 300\nskip: Push 0\nJumpIfZero -4",
         "【 JumpIfZero 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = -4"},
        {"inline_operand_past_the_end", "Jump skip\n.op 300\nskip: .data h:0 b:1 b:2",
         "【 Push 】命令\n命令のオペランドがコードの終端を越えています"},
        {"handler_operand_past_the_end", "Jump skip\n.op 300\nskip: .data h:48",
         "【 CallFunc 】命令\n命令のオペランドがコードの終端を越えています"},
        {"running_off_the_end", "Jump skip\n.op 300\nskip: Push 1", "コードの終端を越えて実行しようとしました"},
        {"half_an_opcode_at_the_end", "Jump skip\n.op 300\nskip: .data b:5",
         "コードの終端を越えて実行しようとしました"},
    };
}

class MalformedAtRunTime : public ::testing::TestWithParam<std::tuple<EDispatch, SMalformedCase>> {};

TEST_P(MalformedAtRunTime, IsAnOrderlyStopThatStaysOrderly) {
    const auto& [dispatch, c] = GetParam();
    SMachine m;
    ASSERT_TRUE(m.Load(std::string(".main main\n.function void main\n") + c.code + "\n", dispatch));
    m.vm->RunWhileRunning();
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    // A substring search, since a case gives the part that identifies its fault and not
    // necessarily the whole report.
    EXPECT_NE(m.dialog.messages[0].find(c.message), std::string::npos) << m.dialog.messages[0];
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_FALSE(m.vm->GetContinue());

    // Resuming (as a debugger would) meets the same wall again, never memory outside the code.
    for (int i = 0; i < 3; ++i) {
        // The error changed two things, the run state and the continue flag, so resuming has to
        // restore both.
        m.vm->SetRunState(kRunning);
        m.vm->SetContinue(true);
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
        // The pointer may rest at most one two-byte opcode past the end. Checking after each
        // resume shows that repeated attempts do not move it further out.
        EXPECT_LE(m.vm->Ip(), m.vm->CodeEnd() + 2);
    }
    // One message from the first run and one from each of the three resumes. A case whose faulty
    // instruction was the last one now reports the end of the code instead.
    EXPECT_EQ(m.dialog.messages.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Checks, MalformedAtRunTime,
                         ::testing::Combine(::testing::ValuesIn(vmtest::Strategies()),
                                            ::testing::ValuesIn(RunTimeCases())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == EDispatch::kSwitch ? "Switch_" : "Goto_") +
                                    std::get<1>(info.param).name;
                         });

// A conditional jump that finds no value has still consumed its operand: a debugger that runs
// on continues with the next instruction, never with the operand's bytes as an opcode.
TEST(MalformedAtRunTime, ConditionalJumpUnderflowLeavesThePointerAfterTheInstruction) {
    for (const EDispatch dispatch : vmtest::Strategies())
        for (const char* jump : {"JumpIfZero", "JumpIfNotZero"}) {
            SCOPED_TRACE(jump);
            SMachine m;
            // The operand's bytes 0x30 0x00 would be opcode 48 (CallFunc) if run.
            ASSERT_TRUE(
                m.Load(std::string(".main main\n.function void main\n ") + jump + " 48\n Push 7\n .op 2\n", dispatch));
            m.vm->RunWhileRunning();
            ASSERT_EQ(m.dialog.messages.size(), 1u);
            // Two opcode bytes and four operand bytes put the pointer at 6, the start of Push 7,
            // even though the jump failed.
            EXPECT_EQ(m.vm->CodeOffset(), 6);
            m.vm->SetRunState(kRunning);
            m.vm->SetContinue(true);
            m.vm->RunWhileRunning();
            // Exactly one word shows that Push 7 ran once after the resume and that the failed
            // jump left nothing behind.
            ASSERT_EQ(m.vm->StackDepth(), 1);
            EXPECT_EQ(m.vm->Stack().buffer[0], 7);
        }
}

// ---- malformed code that only fails when it runs: the load accepts it

TEST(CodeLoad, AcceptsCodeWhoseFaultsLieWhereItNeverRuns) {
    // main ends the game (.op 2, undefined: an orderly stop) before reaching the faulty part.
    const SMalformedCase cases[] = {
        {"jump_target_outside", ".function void main\n .op 2\n Jump 1000\n", nullptr},
        {"jump_to_the_end", ".function void main\n .op 2\n Jump end\nend:\n", nullptr},
        {"function_end_of_another_function",
         ".function void main at=body\n FunctionStart main\nbody: .op 2\n FunctionEnd other\n"
         ".function void other\n Push 1\n",
         nullptr},
        {"function_never_ends", ".function void main at=body\n FunctionStart main\nbody: .op 2\n", nullptr},
        {"function_address_outside", ".function void main\n .op 2\n.function void f at=5000\n", nullptr},
        {"switch_default_outside", ".switch s int default=end\n.function void main\n .op 2\nend:\n", nullptr},
        {"switch_case_outside", ".switch s int\n.case 1 end\n.function void main\n .op 2\nend:\n", nullptr},
        {"string_switch_outside", ".switch s string\n.case \"a\" 9999\n.function void main\n .op 2\n", nullptr},
        {"operand_cut_off", ".function void main\n .op 2\n Push 1\n .data h:0\n", nullptr},
        {"half_an_opcode", ".function void main\n .op 2\n Push 1\n .data b:1\n", nullptr},
    };
    for (const SMalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures what the load prints, so that a rejected program can show its diagnostics in
        // the assertion below.
        vmtest::ConsoleGuard guard;
        SMachine m;
        ASSERT_TRUE(m.Load(std::string(".main main\n") + c.code, EDispatch::kSwitch)) << guard.console;
        m.vm->RunWhileRunning();
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        // The report for opcode 2 proves that the run ended at the planned stop and not at the
        // faulty part behind it.
        EXPECT_NE(m.dialog.messages[0].find("未定義命令コード【 2 】"), std::string::npos) << m.dialog.messages[0];
    }
}

// The same faults when they are reached: an orderly run-time error, under the instruction.
TEST(CodeLoad, FaultsThatRunAreRunTimeErrors) {
    // Each program steers into its fault. Push 1 selects the case whose target is 9999, while Push
    // 5 matches no case and falls to the default. A function placed at 5000 fails when it is
    // called, with the error reported under CallFunc, and a FunctionEnd that is run into reports
    // the function it names, here other.
    const SMalformedCase cases[] = {
        {"call_of_a_function_outside", ".function void main\n CallFunc f\n.function void f at=5000\n",
         "【 CallFunc 】命令\n関数の開始位置がコードの範囲外です\n関数名 = f\n開始位置 = 5000"},
        {"switch_case_outside", ".switch s int\n.case 1 9999\n.function void main\n Push 1\n Switch s\n",
         "【 Switch 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = 9999"},
        {"switch_default_outside", ".switch s int default=9999\n.function void main\n Push 5\n Switch s\n",
         "【 Switch 】命令\nジャンプ先がコードの範囲外です\nジャンプ先 = 9999"},
        {"function_never_ends", ".function void main at=body\n FunctionStart main\nbody: Push 1\n",
         "コードの終端を越えて実行しようとしました"},
        {"running_into_a_function_end", ".function void main\n Push 1\n FunctionEnd other\n.function void other\n",
         "関数の終端に到達しました\n関数名 = other"},
    };
    for (const SMalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SMachine m;
        ASSERT_TRUE(m.Load(std::string(".main main\n") + c.code, EDispatch::kSwitch));
        m.vm->RunWhileRunning();
        ASSERT_GE(m.dialog.messages.size(), 1u);
        EXPECT_NE(m.dialog.messages[0].find(c.message), std::string::npos) << m.dialog.messages[0];
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
    }
}

// Only the load is tested; nothing runs. The function inner lies wholly between the markers of
// main, and the single data byte after .op 300 shifts the closing marker by one byte, so a check
// that read on past the unknown opcode would be out of step.
TEST(CodeLoad, AcceptsNestedMarkersAndAnUndefinedOpcode) {
    SMachine m;
    EXPECT_TRUE(m.Load(R"(
.main main
.function void main
    FunctionStart main
    FunctionStart inner
.function void inner
    Push 1
    FunctionEnd inner
    Jump skip
    .op 300
    .data b:1
skip:
    FunctionEnd main
)",
                       EDispatch::kSwitch));
}

// ---- hold, single step and trace

class CTraceRecorder final : public IVMTraceCallback {
public:
    // The offset received is the position after the instruction that has just run, so a first Push
    // is recorded as 6 and not 0. Returning true lets the run go on.
    bool OnTrace(int32_t offset) override {
        offsets.push_back(offset);
        return true;
    }
    std::vector<int32_t> offsets;
};

// The pushes start at 0, 6 and 12 and the undefined opcode at 18. The positions after each
// instruction are therefore 6, 12, 18 and 20, the numbers the step and trace tests expect.
constexpr const char* kThreePushes = ".main main\n.function void main\n Push 1\n Push 2\n Push 3\n .op 2\n";

TEST_P(Dispatch, SingleStepRunsOneInstructionPerRelease) {
    testing_shell::FakeHost host;
    SMachine m;
    ASSERT_TRUE(m.Load(kThreePushes, GetParam()));
    m.vm->Services().winMsg = &host;
    CTraceRecorder trace;
    m.vm->SetTraceCallback(&trace);
    m.vm->SetStep(true);
    // The debugger's "step": release the hold once per pump.
    host.SetPumpHook([&] {
        m.vm->SetHold(true);
        return true;
    });
    m.vm->RunWhileRunning();
    EXPECT_EQ(trace.offsets, (std::vector<int32_t>{6, 12, 18, 20}));
    // The first instruction runs without waiting, and the machine then holds after each of the
    // three pushes. The undefined opcode pauses the run, so no fourth pump follows.
    EXPECT_EQ(host.GetPumpCount(), 3);
    EXPECT_EQ(m.vm->StackDepth(), 3);
    ASSERT_EQ(m.dialog.messages.size(), 1u);  // the trace and the step also follow the undefined opcode
}

// A false result from the pump while held turns into kStopped. Only Push 1 has run by then, and no
// error dialog appears because this is an ordinary end.
TEST_P(Dispatch, ClosingTheWindowWhileHeldStopsBeforeTheNextInstruction) {
    testing_shell::FakeHost host;
    SMachine m;
    ASSERT_TRUE(m.Load(kThreePushes, GetParam()));
    m.vm->Services().winMsg = &host;
    m.vm->SetStep(true);
    host.SetPumpHook([] { return false; });  // WM_QUIT
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.vm->GetRunState(), kStopped);
    EXPECT_EQ(m.vm->StackDepth(), 1);
    EXPECT_TRUE(m.dialog.messages.empty());
}

// Letting go during the first hold must end tracing and holding at once: one offset and one pump
// are recorded, yet the other two pushes and the undefined opcode still run.
TEST_P(Dispatch, TheFastLoopResumesWhenTheDebuggerLetsGo) {
    testing_shell::FakeHost host;
    SMachine m;
    ASSERT_TRUE(m.Load(kThreePushes, GetParam()));
    m.vm->Services().winMsg = &host;
    CTraceRecorder trace;
    m.vm->SetTraceCallback(&trace);
    m.vm->SetStep(true);
    // "go" on the first hold: hold 1, step 0, trace removed.
    host.SetPumpHook([&] {
        m.vm->SetHold(true);
        m.vm->SetStep(false);
        m.vm->SetTraceCallback(nullptr);
        return true;
    });
    m.vm->RunWhileRunning();
    EXPECT_EQ(trace.offsets, std::vector<int32_t>{6});
    EXPECT_EQ(host.GetPumpCount(), 1);
    EXPECT_EQ(m.vm->StackDepth(), 3);
    EXPECT_EQ(m.dialog.messages.size(), 1u);
}

TEST_P(Dispatch, ExecuteRunsOneInstruction) {
    SMachine m;
    ASSERT_TRUE(m.Load(kThreePushes, GetParam()));
    CTraceRecorder trace;
    m.vm->SetTraceCallback(&trace);
    // Execute expects the pointer to be past the opcode already, so the test skips those two bytes
    // itself. The instruction then reads its four operand bytes and ends at 6.
    m.vm->Ip() += 2;
    m.vm->Execute(op::Push);
    EXPECT_EQ(m.vm->StackDepth(), 1);
    EXPECT_EQ(m.vm->CodeOffset(), 6);
    // The trace callback also fires for a single Execute call made outside the run loop.
    EXPECT_EQ(trace.offsets, std::vector<int32_t>{6});
}

INSTANTIATE_TEST_SUITE_P(Strategies, Dispatch, ::testing::ValuesIn(vmtest::Strategies()), vmtest::StrategyName);

}  // namespace
