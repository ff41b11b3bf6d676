// The executable form: what the load-time pass writes, and programs whose fused instructions meet
// their fast and their fallback cases giving the same reports, stacks, pages, offsets and resume
// images as the file's code.
#include "vm/exec/execform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/fatalend.h"
#include "tests/support/paramname.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/vmrun.h"
#include "vm/codemodel.h"
#include "vm/hllvalue.h"
#include "vm/opcodes.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

using namespace vormelvm;
using vmtest::SMachine;

namespace {

// The counting loop of the dispatch benchmark: while (i <= 10) { total += i; ++i; }
const char kLoop[] = R"(
.main main
.global int total
.function void main
    .local int i
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage
    Push 0
    Ref 1
    Push 10
    IntLessEqual
    JumpIfZero done
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump loop
done:
    PushGlobalPage
    Push 0
    Ref 1
)";

uint16_t OpcodeAt(const uint8_t* code, size_t offset) {
    uint16_t v;
    std::memcpy(&v, code + offset, 2);
    return v;
}

TEST(ExecForm, FusedOpcodesReplaceOnlyTheFirstOpcodeOfTheirRun) {
    SMachine m;
    ASSERT_TRUE(m.Load(kLoop, EDispatch::kSwitch));
    const SExecForm& form = m.vm->ExecForm();
    ASSERT_TRUE(form.stats.rewritten);
    const size_t size = static_cast<size_t>(m.vm->CodeEnd() - m.vm->CodeBase());
    ASSERT_GE(form.bytes.size(), size);
    ASSERT_EQ(form.entry.size(), size);
    // The first assignment is L P 0 (slot), Push 1, Assign 1 Pop; the loop head L P 0 Ref 1 P 10
    // <= JZ, then G P 0 and L P 0 Ref 1 += Pop, L P 0 VariableInc Jump; the end G P 0 Ref 1.
    std::vector<std::string> written;
    size_t differing = 0;
    for (size_t offset = 0; offset < size; ++offset) {
        if (form.bytes[offset] == m.vm->CodeBase()[offset]) continue;
        ++differing;
        ASSERT_TRUE(form.entry[offset]) << "a byte changed inside an instruction at " << offset;
        written.push_back(ExecOpcodeName(OpcodeAt(form.bytes.data(), offset)));
        ++offset;  // the opcode's second byte
    }
    EXPECT_EQ(written, (std::vector<std::string>{"XLocalSlot", "XAssignPop", "XLocalCmpLessEqualZ", "XGlobalSlot",
                                                 "XLocalPlusAssignPop", "XLocalIncJump", "XGlobalRef"}))
        << differing << " opcodes changed";
    EXPECT_EQ(form.stats.instructions, 25);
    EXPECT_GT(form.stats.fusedInstructions, form.stats.instructions / 2);
    // Everything past the code, the end padding, is as the machine's own copy has it.
    for (size_t offset = size; offset < form.bytes.size(); ++offset) EXPECT_EQ(form.bytes[offset], 0xFF);
}

TEST(ExecForm, AJumpIntoAnInstructionLeavesTheFileCodeToRun) {
    // Offset 8 is inside Push 1's operand: only the file's bytes can run such code.
    SMachine n;
    ASSERT_TRUE(n.Load(".main main\n.function void main\n Jump 8\n Push 1\n Push 2\n", EDispatch::kSwitch));
    EXPECT_FALSE(n.vm->ExecForm().stats.rewritten);
    EXPECT_TRUE(n.vm->ExecForm().bytes.empty());
}

// What a run leaves behind, compared between the two forms.
struct SOutcome {
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> callStacks;  // shown with each message
    std::vector<int32_t> stack;
    std::vector<int32_t> globals;
    // The call stacks of a run that stopped inside calls, the running frame's base on the value
    // stack, and whether the running frame is the one on top of them.
    std::vector<int32_t> returns, frames, kinds, thisPages;
    int32_t frameValues = -1;
    bool currentOnTop = false;
    int32_t offset = -1;
    int32_t runState = -1;
    int32_t pages = -1;
    // What decides the numbers and pages of the pages made next, and the pages themselves.
    std::vector<int32_t> freeNumbers, poolSizes;
    std::vector<uint8_t> heapImage;

    bool operator==(const SOutcome&) const = default;
};

void PrintTo(const SOutcome& o, std::ostream* os) {
    *os << "offset " << o.offset << " state " << o.runState << " pages " << o.pages << " stack [";
    for (int32_t w : o.stack) *os << w << ' ';
    *os << "] globals [";
    for (int32_t w : o.globals) *os << w << ' ';
    *os << "] frames [";
    for (int32_t w : o.frames) *os << w << ' ';
    *os << "] returns [";
    for (int32_t w : o.returns) *os << w << ' ';
    *os << "] kinds [";
    for (int32_t w : o.kinds) *os << w << ' ';
    *os << "] this pages [";
    for (int32_t w : o.thisPages) *os << w << ' ';
    *os << "] frame values " << o.frameValues << (o.currentOnTop ? " (current on top)" : "");
    *os << "] free numbers [";
    for (int32_t n : o.freeNumbers) *os << n << ' ';
    *os << "] pools [";
    for (int32_t n : o.poolSizes) *os << n << ' ';
    *os << "] heap image of " << o.heapImage.size() << " bytes, messages:";
    for (const std::string& s : o.messages) *os << "\n  " << s;
    *os << "\ncall stacks:";
    for (const std::vector<std::string>& stack : o.callStacks) {
        *os << "\n ";
        for (const std::string& s : stack) *os << ' ' << s;
    }
}

// Runs the program until the machine pauses; `steps` instructions first through the careful
// single-instruction path (as a debugger's steps would), then the fast loop. `prepare` runs
// after the load.
SOutcome RunIn(EExecForm form, EDispatch dispatch, const std::string& text, int32_t steps = 0,
               void (*prepare)(CPellamVM&) = nullptr) {
    SMachine m;
    m.vm->SetExecForm(form);
    SOutcome out;
    if (!m.Load(text, dispatch)) return out;
    vmtest::SValueHeapGuard heap(*m.vm);
    if (prepare) prepare(*m.vm);
    for (int32_t i = 0; i < steps && m.vm->GetContinue() && m.vm->GetRunState() == kRunning; ++i) {
        const uint16_t opcode = OpcodeAt(m.vm->Ip(), 0);
        m.vm->Ip() += 2;
        m.vm->Execute(opcode);
    }
    m.vm->RunWhileRunning();
    out.messages = m.dialog.messages;
    out.callStacks = m.dialog.stacks;
    out.stack.assign(m.vm->Stack().buffer, m.vm->Stack().buffer + m.vm->Stack().size);
    const int32_t global = m.vm->GetPageHeap().GetGlobalPageNumber();
    for (int32_t i = 0;; ++i) {
        int32_t word = 0;
        if (!m.vm->GetPageHeap().ReadPageWord(global, i, word)) break;
        out.globals.push_back(word);
    }
    const auto entries = [](const SCallStack& calls) {
        return std::vector<int32_t>(calls.entries, calls.entries + calls.Depth());
    };
    out.returns = entries(m.vm->ReturnStack());
    out.frames = entries(m.vm->LocalPageStack());
    out.kinds = entries(m.vm->CallKindStack());
    out.thisPages = entries(m.vm->ThisPageStack());
    out.frameValues = m.vm->FrameValueCount();
    out.currentOnTop = !out.frames.empty() && m.vm->CurrentLocalPage() != nullptr &&
                       m.vm->CurrentLocalPage() == m.vm->GetPageHeap().GetPage(out.frames.back());
    out.offset = m.vm->CodeOffset();
    out.runState = m.vm->GetRunState();
    out.pages = m.vm->GetPageHeap().CountPages();
    out.freeNumbers = m.vm->GetPageHeap().GetFreeNumbers();
    for (int32_t kind = 0; kind < kPageKindCount; ++kind)
        out.poolSizes.push_back(m.vm->GetPageHeap().GetPoolSize(static_cast<EPageKind>(kind)));
    CImageStream image;
    EXPECT_TRUE(m.vm->GetPageHeap().SaveImage(image));
    out.heapImage = image.GetWritten();
    return out;
}

struct SProgram {
    std::string name;
    std::string body;  // the main function's instructions
    int32_t steps = 0;
};

// f and g have frames of plain words (the loop makes and drops them itself), p returns its own
// frame's number, h has a string local that stays empty. deep(x) calls itself x times, as does
// wide(x) with a frame of two words; keep(x) returns its own frame of two words, which stays
// until the caller drops it; stop(x) is
// deep that stops the run at the bottom, over x frames (an undefined opcode, as the program's
// last instruction), and hand(x) runs handlers there (its frame's page counted up and down).
const char kHead[] =
    ".main main\n.global int g0\n.global int g1\n.struct S\n.member int a\n.member int b\n"
    ".function int f\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntPlus\n Return\n"
    ".function int g\n .param int x\n .local int y\n PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n"
    " CallFunc f\n Return\n"
    ".function int p\n .param int x\n PushLocalPage\n Return\n"
    ".function int h\n .param int x\n .local string s\n PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n Return\n"
    ".function int deep\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n JumpIfZero dz\n PushLocalPage\n Push 0\n"
    " Ref 1\n Push 1\n IntMinus\n CallFunc deep\n Push 1\n IntPlus\n Return\ndz:\n Push 0\n Return\n"
    ".function int wide\n .param int x\n .local int y\n PushLocalPage\n Push 0\n Ref 1\n JumpIfZero wz\n"
    " PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntMinus\n CallFunc wide\n Return\nwz:\n Push 0\n Return\n"
    ".function int keep\n .param int x\n .local int y\n PushLocalPage\n PageInc\n PushLocalPage\n Return\n"
    ".function int stop\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n JumpIfZero sz\n PushLocalPage\n Push 0\n"
    " Ref 1\n Push 1\n IntMinus\n CallFunc stop\n Push 1\n IntPlus\n Return\nsz:\n .op 2\n Push 0\n Return\n"
    ".function int hand\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n JumpIfZero hz\n PushLocalPage\n Push 0\n"
    " Ref 1\n Push 1\n IntMinus\n CallFunc hand\n Push 1\n IntPlus\n Return\nhz:\n PushLocalPage\n PageInc\n"
    " PushLocalPage\n PageDec\n Push 0\n Return\n"
    ".function void main\n .local int i\n .local int j\n .local string s\n";

// The loop makes a frame only from a page of the pool whose block is big enough: wide(40), whose
// frames the handlers make, leaves 41 such pages there.
const std::string kPoolFirst = " Push 40\n CallFunc wide\n Pop\n";
// Puts n such pages in the pool at once (more than the call stacks hold).
std::string KeptFrames(int32_t n) {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += " Push 0\n CallFunc keep\n";
    for (int32_t i = 0; i < n; ++i) body += " PageDec\n";
    return body;
}

class BothForms : public ::testing::TestWithParam<SProgram> {};

void ExpectTheSameOutcomes(const std::string& text, int32_t steps) {
    for (EDispatch dispatch : vmtest::Strategies()) {
        SCOPED_TRACE(dispatch == EDispatch::kSwitch ? "switch" : "computed goto");
        const SOutcome original = RunIn(EExecForm::kOriginal, dispatch, text, steps);
        const SOutcome rewritten = RunIn(EExecForm::kRewritten, dispatch, text, steps);
        EXPECT_EQ(original, rewritten);
        EXPECT_GE(original.offset, 0);
    }
}

TEST_P(BothForms, GiveTheSameReportsStacksPagesAndOffsets) {
    const SProgram& p = GetParam();
    ExpectTheSameOutcomes(kHead + p.body + "\n .op 2\n", p.steps);
}

const char kCountTo5[] =
    " PushLocalPage\n Push 0\n Push 0\n Assign 1\n Pop\n"
    "top:\n PushLocalPage\n Push 0\n Ref 1\n Push 5\n IntLess\n JumpIfZero end\n"
    " PushGlobalPage\n Push 0\n PushLocalPage\n Push 0\n Ref 1\n IntPlusAssign\n Pop\n"
    " PushLocalPage\n Push 0\n VariableInc\n Jump top\nend:\n";
// for (i = 0; i < 5; ++i) body
std::string FiveTimes(const std::string& body) {
    return " PushLocalPage\n Push 0\n Push 0\n Assign 1\n Pop\n"
           "top:\n PushLocalPage\n Push 0\n Ref 1\n Push 5\n IntLess\n JumpIfZero end\n" +
           body + " PushLocalPage\n Push 0\n VariableInc\n Jump top\nend:\n";
}

INSTANTIATE_TEST_SUITE_P(
    ExecForm, BothForms,
    ::testing::Values(
        SProgram{"counting_loop", kCountTo5},
        // Entered in the middle of fused runs: stepped there, or jumped to an inner instruction.
        SProgram{"stepped_into_a_run", kCountTo5, 7}, SProgram{"stepped_into_a_compare", kCountTo5, 10},
        SProgram{"jump_to_an_inner_instruction",
                 " PushLocalPage\n Jump inner\n PushLocalPage\ninner:\n Push 1\n Ref 1\n"},
        // Fallbacks: each fused instruction whose fast case fails runs the file's instructions.
        SProgram{"local_index_out_of_range", " PushLocalPage\n Push 7\n Ref 1\n"},
        SProgram{"local_compare_out_of_range",
                 " PushLocalPage\n Push 9\n Ref 1\n Push 1\n IntLess\n JumpIfZero x\nx:\n"},
        SProgram{"local_local_compare",
                 " PushLocalPage\n Push 0\n Ref 1\n PushLocalPage\n Push 1\n Ref 1\n"
                 " IntEqualTo\n JumpIfNotZero same\n Push 5\nsame:\n Push 6\n"},
        SProgram{"local_local_compare_out_of_range",
                 " PushLocalPage\n Push 0\n Ref 1\n PushLocalPage\n Push 8\n"
                 " Ref 1\n IntGreater\n JumpIfZero x\nx:\n"},
        SProgram{"increment_out_of_range", " PushLocalPage\n Push 3\n VariableInc\n"},
        SProgram{"increment_jump_out_of_range",
                 " PushLocalPage\n Push 3\n VariableDec\n PushLocalPage\n Push 4\n"
                 " VariableInc\n Jump x\nx:\n"},
        SProgram{"ref_of_a_string_page", " NewString \"abc\"\n Push 0\n Ref 1\n"},
        SProgram{"ref_of_no_page", " Push -1\n Push 0\n Ref 1\n"},
        SProgram{"assign_pop_to_no_page", " Push -1\n Push 0\n Push 4\n Assign 1\n Pop\n"},
        SProgram{"assign_to_a_global",
                 " PushGlobalPage\n Push 1\n Push 4\n Assign 1\n PushGlobalPage\n Push 1\n Ref 1\n"},
        SProgram{"plus_assign_out_of_range", " PushGlobalPage\n Push 5\n Push 4\n IntPlusAssign\n Pop\n"},
        SProgram{"minus_assign_pop", " PushGlobalPage\n Push 1\n Push 4\n IntMinusAssign\n Pop\n"},
        SProgram{"local_plus_assign_no_target", " Push 3\n PushLocalPage\n Push 0\n Ref 1\n IntPlusAssign\n Pop\n"},
        SProgram{"local_plus_assign_empty_stack", " PushLocalPage\n Push 0\n Ref 1\n IntPlusAssign\n Pop\n"},
        SProgram{"compare_jump_underflow", " Push 1\n IntLess\n JumpIfZero x\nx:\n"},
        SProgram{"compare_jump_taken", " Push 1\n Push 2\n IntGreaterEqual\n JumpIfNotZero x\n Push 9\nx:\n Push 8\n"},
        SProgram{"push_plus_and_minus",
                 " Push 5\n Push 3\n IntPlus\n Push 10\n IntMinus\n Push 0x7fffffff\n IntPlus\n"},
        SProgram{"push_plus_underflow", " Push 3\n IntPlus\n"},
        SProgram{"conditional_jump_underflow", " JumpIfZero x\nx:\n JumpIfNotZero y\ny:\n"},
        SProgram{"this_page_without_a_struct", " PushStructPage\n Push 0\n Ref 1\n PushStructPage\n Push 1\n"},
        SProgram{"undefined_opcode_past_the_table", " Push 1\n .op 300\n Push 2\n"},
        SProgram{"undefined_opcode_inside_the_table", " Push 1\n .op 3\n Push 2\n"},
        SProgram{"jump_out_of_the_code", " Push 1\n Jump 99999\n"},
        SProgram{"ref_then_pop", " PushLocalPage\n Push 0\n Ref 1\n Pop\n"},
        SProgram{"local_plus_and_minus_constants",
                 " PushLocalPage\n Push 0\n Ref 1\n Push 3\n IntPlus\n PushLocalPage\n Push 1\n Ref 1\n"
                 " Push -0x7fffffff\n IntMinus\n PushLocalPage\n Push 9\n Ref 1\n Push 1\n IntPlus\n"},
        // Calls: the frames the loop makes and drops (a page taken back from the pool after the
        // handlers grew its block), nested ones, the handlers' frames, and every fallback.
        SProgram{"calls_in_a_loop", FiveTimes(" PushGlobalPage\n Push 0\n PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n"
                                              " IntPlusAssign\n Pop\n Push 7\n CallFunc g\n Push 8\n CallFunc h\n"
                                              " PushLocalPage\n Push 1\n Ref 1\n CallFunc g\n")},
        SProgram{"calls_stepped_into", FiveTimes(" Push 1\n CallFunc g\n Push 2\n CallFunc g\n"), 40},
        SProgram{"call_without_its_argument", " CallFunc f\n"},
        // Deeper than the frames the loop keeps to itself, to the call stacks' limit, and
        // stopping or failing over such frames (every call stack as the handlers leave it).
        SProgram{"calls_deeper_than_the_loop_keeps", kPoolFirst + " Push 40\n CallFunc deep\n"},
        SProgram{"calls_until_the_call_stacks_are_full", KeptFrames(300) + " Push 300\n CallFunc deep\n"},
        SProgram{"stop_over_few_frames", kPoolFirst + " Push 3\n CallFunc stop\n"},
        SProgram{"stop_over_many_frames", kPoolFirst + " Push 30\n CallFunc stop\n"},
        SProgram{"handlers_over_few_frames", kPoolFirst + " Push 3\n CallFunc hand\n Push 0\n CallFunc stop\n"},
        SProgram{"handlers_over_many_frames", kPoolFirst + " Push 30\n CallFunc hand\n Push 2\n CallFunc stop\n"},
        SProgram{"local_call_out_of_range", " PushLocalPage\n Push 9\n Ref 1\n CallFunc f\n"},
        SProgram{"return_from_main", " Push 1\n Push 2\n CallFunc f\n Return\n"},
        // The number of a frame that has returned names no page, also while the loop still
        // holds the frame for the next call.
        SProgram{"number_of_a_returned_frame",
                 " Push 1\n CallFunc f\n Push 2\n CallFunc f\n Push 3\n CallFunc p\n Push 0\n Ref 1\n"},
        SProgram{"number_of_a_returned_frame_changed",
                 " Push 1\n CallFunc f\n Push 2\n CallFunc f\n Push 3\n CallFunc p\n Push 0\n VariableInc\n"},
        SProgram{"number_of_a_returned_frame_reused",
                 " Push 1\n CallFunc f\n Push 2\n CallFunc f\n Push 3\n CallFunc p\n Push 4\n CallFunc p\n"
                 " NewString \"x\"\n Push 5\n CallFunc p\n"},
        // The caller's own frame (or the globals) dropped by the script: its number is then the
        // next frame's, and after the return no page.
        SProgram{"calls_after_the_callers_frame_went",
                 " PushLocalPage\n Push 0\n Ref 1\n CallFunc f\n PushLocalPage\n Push 1\n Ref 1\n CallFunc f\n"
                 " VariableDec\n PushLocalPage\n PushLocalPage\n PushLocalPage\n PushLocalPage\n PageDec\n"
                 " PushLocalPage\n Push 5\n CallFunc g\n PushLocalPage\n Push 1\n Ref 1\n CallFunc f\n"},
        SProgram{"calls_after_the_globals_went",
                 " Push 1\n CallFunc g\n Push 2\n CallFunc g\n PushGlobalPage\n PageDec\n Push 3\n CallFunc g\n"
                 " Push 4\n CallFunc f\n PushGlobalPage\n Push 1\n Ref 1\n PushGlobalPage\n Push 0\n VariableInc\n"},
        // Strings: constants, joins, assignments and drops on pages taken back from the pool,
        // texts that need bigger blocks, and the fallbacks.
        SProgram{"string_joins_in_a_loop",
                 FiveTimes(" PushLocalPage\n Push 2\n NewString \"ab\"\n NewString \"cd\"\n StringPlus\n StringAssign\n"
                           " PageDec\n PushLocalPage\n Push 2\n NewString \"a text longer than sixteen bytes\"\n"
                           " StringAssign\n PageDec\n NewString \"x\"\n NewString \"\"\n StringPlus\n"
                           " PushLocalPage\n Push 2\n Ref 1\n StringPlus\n")},
        SProgram{"string_plus_underflow", " NewString \"a\"\n StringPlus\n"},
        SProgram{"string_assign_to_an_int", " PushLocalPage\n Push 0\n NewString \"a\"\n StringAssign\n PageDec\n"},
        SProgram{"page_dec_of_no_page", " Push -1\n PageDec\n Push 5\n PageDec\n PageDec\n"}),
    testsupport::ByName{});

// Method and delegate calls and frames with string locals, which the loop also makes and drops
// itself: o is a struct (b = 1), gd a delegate. Functions: 1 f(x) = x + 1, 2 S@m(x) = x + this.b,
// 3 S@drop drops its own object, 4 and 5 fill a string local (a short and a long text), 6 drops gd,
// 7 rec(x) = x == 0 ? 0 : gd(x - 1) + 1 calls the delegate it runs in, 8 nov(x) returns no value,
// 9 hk fills its string local and takes one more reference to its page, 10 hn puts a number that
// is no page in its string local, 11 under(x) = x + 1 until g0 reaches 3, then pops the words
// under its frame (the call's argument and delegate) and returns its value over others, 12 hh
// runs handlers in its frame, then returns hn(x).
const char kCallHead[] =
    ".main main\n.global int g0\n.global DF gd\n.struct S\n.member int a\n.member int b\n"
    ".delegate int DF\n .param int x\n.function void none\n Return\n"
    ".function int f\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntPlus\n Return\n"
    ".function int S@m\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n PushStructPage\n Push 1\n Ref 1\n"
    " IntPlus\n Return\n"
    ".function int S@drop\n .param int x\n PushStructPage\n PageDec\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int h\n .param int x\n .local string s\n PushLocalPage\n Push 1\n NewString \"ab\"\n Assign 1\n"
    " Pop\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int hl\n .param int x\n .local string s\n PushLocalPage\n Push 1\n"
    " NewString \"a text longer than sixteen bytes\"\n Assign 1\n Pop\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int cleard\n .param int x\n PushGlobalPage\n Push 1\n Ref 1\n PageDec\n PushGlobalPage\n Push 1\n"
    " Push -1\n Assign 1\n Pop\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int rec\n .param int x\n PushLocalPage\n Push 0\n Ref 1\n JumpIfZero rz\n PushGlobalPage\n Push 1\n"
    " Ref 1\n PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntMinus\n PrepareCallDelegate DF\nrc:\n"
    " CallDelegate DF, rd\n Jump rc\nrd:\n Push 1\n IntPlus\n Return\nrz:\n Push 0\n Return\n"
    ".function int nov\n .param int x\n Return\n"
    ".function int hk\n .param int x\n .local string s\n PushLocalPage\n Push 1\n NewString \"ab\"\n Assign 1\n"
    " Pop\n PushLocalPage\n Push 1\n Ref 1\n PageInc\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int hn\n .param int x\n .local string s\n PushLocalPage\n Push 1\n Push 99999\n Assign 1\n"
    " Pop\n PushLocalPage\n Push 0\n Ref 1\n Return\n"
    ".function int under\n .param int x\n PushGlobalPage\n Push 0\n Ref 1\n Push 3\n IntLess\n JumpIfZero ub\n"
    " PushLocalPage\n Push 0\n Ref 1\n Push 1\n IntPlus\n Return\nub:\n Pop\n Pop\n Push 70\n Push 80\n Push 90\n Return\n"
    ".function int hh\n .param int x\n PushLocalPage\n PageInc\n PushLocalPage\n PageDec\n PushLocalPage\n Push 0\n"
    " Ref 1\n CallFunc hn\n Return\n"
    ".function void main\n .local int i\n .local S o\n"
    // o = new S; o.b = 1; gd = a new delegate
    " PushLocalPage\n Push 1\n NewStruct S, -1\n Assign 1\n Pop\n"
    " PushLocalPage\n Push 1\n Ref 1\n Push 1\n Push 1\n Assign 1\n Pop\n"
    " PushGlobalPage\n Push 1\n NewDelegate\n Assign 1\n Pop\n";

// gd += (object, function); the object -1 for a function, else the page in local 1 (o).
std::string AddEntry(int32_t function, bool method = false) {
    return std::string(" PushGlobalPage\n Push 1\n Ref 1\n") +
           (method ? " PushLocalPage\n Push 1\n Ref 1\n" : " Push -1\n") + " Push " + std::to_string(function) +
           "\n NewDelegateFromMethod\n DelegatePlus\n Pop\n";
}
// g0 += o.<function>(i)
std::string MethodCall(int32_t function) {
    return " PushGlobalPage\n Push 0\n PushLocalPage\n Push 1\n Ref 1\n Push " + std::to_string(function) +
           "\n PushLocalPage\n Push 0\n Ref 1\n CallMethod 1\n IntPlusAssign\n Pop\n";
}
// g0 += gd(i)
std::string DelegateCall() {
    static int label = 0;
    const std::string n = std::to_string(++label);
    return " PushGlobalPage\n Push 0\n PushGlobalPage\n Push 1\n Ref 1\n PushLocalPage\n Push 0\n Ref 1\n"
           " PrepareCallDelegate DF\ncall" +
           n + ":\n CallDelegate DF, done" + n + "\n Jump call" + n + "\ndone" + n + ":\n IntPlusAssign\n Pop\n";
}
// g0 += <function>(i)
std::string FunctionCall(const char* function) {
    return std::string(" PushGlobalPage\n Push 0\n PushLocalPage\n Push 0\n Ref 1\n CallFunc ") + function +
           "\n IntPlusAssign\n Pop\n";
}

class BothFormsCalls : public ::testing::TestWithParam<SProgram> {};

TEST_P(BothFormsCalls, GiveTheSameReportsStacksPagesAndOffsets) {
    const SProgram& p = GetParam();
    ExpectTheSameOutcomes(kCallHead + p.body + "\n .op 2\n", p.steps);
}

INSTANTIATE_TEST_SUITE_P(
    ExecForm, BothFormsCalls,
    ::testing::Values(
        SProgram{"method_calls_in_a_loop", FiveTimes(MethodCall(2))},
        SProgram{"method_calls_stepped_into", FiveTimes(MethodCall(2)), 30},
        // The method's own object goes while it runs: the return releases it, the next call fails.
        SProgram{"method_that_drops_its_object", FiveTimes(MethodCall(3))},
        SProgram{"method_without_its_argument", " PushLocalPage\n Push 1\n Ref 1\n Push 2\n CallMethod 1\n"},
        SProgram{"method_with_more_arguments_than_its_own",
                 " Push 5\n PushLocalPage\n Push 1\n Ref 1\n Push 2\n"
                 " Push 1\n Push 2\n CallMethod 2\n"},
        SProgram{"method_of_no_struct", " Push -1\n Push 2\n Push 5\n CallMethod 1\n"},
        SProgram{"method_of_a_function_that_is_none",
                 " PushLocalPage\n Push 1\n Ref 1\n Push 99\n Push 5\n"
                 " CallMethod 1\n"},
        SProgram{"delegate_calls_in_a_loop", AddEntry(1) + FiveTimes(DelegateCall())},
        SProgram{"delegate_calls_stepped_into", AddEntry(1) + FiveTimes(DelegateCall()), 40},
        SProgram{"delegate_of_two_entries", AddEntry(1) + AddEntry(4) + FiveTimes(DelegateCall())},
        SProgram{"delegate_of_a_method_entry", AddEntry(1) + AddEntry(2, true) + FiveTimes(DelegateCall())},
        SProgram{"delegate_without_entries", FiveTimes(DelegateCall())},
        // An entry that calls the delegate it runs in: the inner call ends before the outer one.
        SProgram{"delegate_called_by_its_own_entry", AddEntry(7) + FiveTimes(DelegateCall())},
        SProgram{"delegate_of_two_entries_called_by_its_own_entry",
                 AddEntry(7) + AddEntry(1) + FiveTimes(DelegateCall())},
        SProgram{"delegate_entry_without_a_value", AddEntry(8) + DelegateCall()},
        // Code between the step and the jump back to it runs before the call ends.
        SProgram{"delegate_step_followed_by_other_code",
                 AddEntry(1) + " PushGlobalPage\n Push 0\n PushGlobalPage\n Push 1\n Ref 1\n Push 4\n"
                               " PrepareCallDelegate DF\nc:\n CallDelegate DF, d\n PushGlobalPage\n Push 0\n"
                               " VariableInc\n Jump c\nd:\n IntPlusAssign\n Pop\n"},
        // The first entry drops the delegate: the call's hold keeps it to the end.
        SProgram{"delegate_dropped_by_its_entry", AddEntry(6) + AddEntry(1) + DelegateCall() + DelegateCall()},
        // An entry that leaves its value over other words than the call's: the step finds no
        // delegate under it.
        SProgram{"delegate_entry_over_other_words", AddEntry(11) + FiveTimes(DelegateCall())},
        // The jump back goes to another step of the same call, which ends it.
        SProgram{"delegate_step_jumping_to_another_step",
                 AddEntry(1) + FiveTimes(DelegateCall()) +
                     " PushGlobalPage\n Push 0\n PushGlobalPage\n Push 1\n Ref 1\n Push 4\n"
                     " PrepareCallDelegate DF\nc:\n CallDelegate DF, d\n Jump c2\nd:\n Push 1\n IntPlus\n"
                     " IntPlusAssign\n Pop\n Jump e\nc2:\n CallDelegate DF, d2\n Jump c2\nd2:\n IntPlusAssign\n"
                     " Pop\ne:\n"},
        SProgram{"delegate_without_its_argument", AddEntry(1) +
                                                      " PushGlobalPage\n Push 1\n Ref 1\n PrepareCallDelegate DF\n"
                                                      "c:\n CallDelegate DF, d\n Jump c\nd:\n"},
        // String locals filled from the pool and given back with the frame, between other strings.
        SProgram{"string_local_calls_in_a_loop",
                 FiveTimes(FunctionCall("h") + FunctionCall("hl") + " NewString \"x\"\n PageDec\n" + FunctionCall("h") +
                           FunctionCall("h") + " NewString \"a text longer than sixteen bytes too\"\n")},
        SProgram{"string_local_calls_stepped_into", FiveTimes(FunctionCall("h") + FunctionCall("hl")), 25},
        SProgram{"string_local_calls_through_a_delegate", AddEntry(4) + AddEntry(5) + FiveTimes(DelegateCall())},
        // The local's page keeps another reference at the return: it stays, and the next string
        // made is another page.
        SProgram{"string_local_referenced_elsewhere",
                 FiveTimes(FunctionCall("hk") + FunctionCall("h") + " NewString \"x\"\n PageDec\n")},
        SProgram{"string_local_holding_no_page", FiveTimes(FunctionCall("hn") + FunctionCall("h"))},
        // The same frame returning to a frame the handlers have seen.
        SProgram{"string_local_holding_no_page_under_a_seen_frame", FiveTimes(FunctionCall("hh") + FunctionCall("h"))}),
    testsupport::ByName{});

// Page -2 is what the loop's page cache calls an empty entry. Named by the script after a handler
// emptied the cache, it must be no page, not the page an entry held before.
TEST(ExecForm, PageMinusTwoIsNoPageAfterAHandler) {
    const std::string text = std::string(kHead) +
                             " PushLocalPage\n Push 2\n VariableInc\n NewString \"s\"\n Pop\n"
                             " PushGlobalPage\n Push 0\n Push 1\n IntMinusAssign\n Pop\n"
                             " Push -2\n Push 0\n VariableDec\n PushLocalPage\n Push 0\n Ref 1\n .op 2\n";
    for (EDispatch dispatch : vmtest::Strategies()) {
        for (EExecForm form : {EExecForm::kOriginal, EExecForm::kRewritten}) {
            const SOutcome out = RunIn(form, dispatch, text);
            ASSERT_FALSE(out.messages.empty());
            EXPECT_NE(out.messages[0].find("【 VariableDec 】命令"), std::string::npos) << out.messages[0];
            EXPECT_NE(out.messages[0].find("-2"), std::string::npos) << out.messages[0];
        }
    }
}

// Library calls in a loop: immediate arguments (the executable form pops them itself), one with
// a string argument, and one that moves the words of an array the loop has just read (the next
// read must find the array's new words); then a call the library fails.
const char kLibraryLoop[] = R"(
.main main
.global int total
.library sys
    .hllfunc void resumeSave(int a, int b)
.library lib
    .hllfunc int twice(int a)
    .hllfunc int lacking(int a)
    .hllfunc int length(string s)
    .hllfunc void grow(int page, int count)
.function void main
    .local int i
    .local array<int> a
    PushLocalPage
    Push 1
    Push 1
    ArrayAlloc 1
    Pop
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
top:
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntLess
    JumpIfZero end
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 1
    Ref 1
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntPlus
    Push 64
    IntMultiplies
    CallHll lib, grow, 0
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 1
    Ref 1
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    CallHll lib, twice, 0
    IntPlusAssign
    Pop
    PushGlobalPage
    Push 0
    NewString "abc"
    CallHll lib, length, 0
    IntPlusAssign
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump top
end:
    PushLocalPage
    Push 0
    Ref 1
    CallHll lib, lacking, 0
    Pop
    .op 2
)";

CHLLValue* LoopLibrary(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    switch (function) {
    case 0: result->InitInt(2 * args[0].ToInt()); break;
    case 2: result->InitInt(static_cast<int32_t>(args[0].ToString().size())); break;
    case 3: {
        // The array grows (its words move) and element 0 becomes the new count.
        CArrayPage* array = GetValueHeap()->GetArrayPage(args[0].ToInt());
        const int32_t count = args[1].ToInt();
        if (array && array->Resize(count)) GetValueHeap()->WritePageWord(args[0].ToInt(), 0, count);
        result->InitVoid();
        break;
    }
    default: break;  // lacking: the result stays invalid
    }
    return result;
}

void BindLoopLibrary(CPellamVM& vm) { vm.GetCodeModelRef().GetHllLibraries()[1].dispatcher = &LoopLibrary; }

TEST(ExecForm, LibraryCallsGiveTheSameResultsReportsAndPagesInBothForms) {
    for (EDispatch dispatch : vmtest::Strategies()) {
        SCOPED_TRACE(dispatch == EDispatch::kSwitch ? "switch" : "computed goto");
        const SOutcome original = RunIn(EExecForm::kOriginal, dispatch, kLibraryLoop, 0, &BindLoopLibrary);
        const SOutcome rewritten = RunIn(EExecForm::kRewritten, dispatch, kLibraryLoop, 0, &BindLoopLibrary);
        EXPECT_EQ(original, rewritten);
        // Per pass: a[0] before and after the growth (64, 128, 192), twice(i), length("abc").
        ASSERT_FALSE(rewritten.globals.empty());
        EXPECT_EQ(rewritten.globals[0], (0 + 64 + 0 + 3) + (64 + 128 + 2 + 3) + (128 + 192 + 4 + 3));
        // The failed call after the loop reports and stops the machine.
        ASSERT_EQ(rewritten.messages.size(), 1u);
        EXPECT_NE(rewritten.messages[0].find("lacking"), std::string::npos) << rewritten.messages[0];
    }
}

// A resume image saved in a loop under one form is byte for byte the one the other form saves,
// and loads in the other form to the same state.
const char kSaveInLoop[] = R"(
.main main
.global int total
.global int ok
.library system
    .hllfunc bool ResumeSave(string key, string name, ref int result)
    .hllfunc void ResumeLoad(string key, string name)
.function void main
    .local int i
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
top:
    PushLocalPage
    Push 0
    Ref 1
    Push 6
    IntLess
    JumpIfZero end
    PushGlobalPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage
    Push 0
    Ref 1
    Push 3
    IntEqualTo
    JumpIfZero next
    NewString "key"
    NewString "<memory>slot"
    PushGlobalPage
    Push 1
    CallHll system, ResumeSave, 0
    Pop
next:
    PushLocalPage
    Push 0
    VariableInc
    Jump top
end:
    .op 2
)";

std::vector<uint8_t> SavedImage(EExecForm form, EDispatch dispatch) {
    SMachine m;
    m.vm->SetExecForm(form);
    EXPECT_TRUE(m.Load(kSaveInLoop, dispatch));
    m.vm->RunWhileRunning();
    CImageStream stream;
    EXPECT_TRUE(m.vm->GetResumeStore().Fetch("<memory>slot", stream, false));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

TEST(ExecForm, ResumeImagesAreByteIdenticalAndLoadInTheOtherForm) {
    for (EDispatch dispatch : vmtest::Strategies()) {
        const std::vector<uint8_t> original = SavedImage(EExecForm::kOriginal, dispatch);
        const std::vector<uint8_t> rewritten = SavedImage(EExecForm::kRewritten, dispatch);
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(original, rewritten);
    }
    // Each form's image loaded by the other: the loop goes on from the save and ends the same.
    for (EExecForm saver : {EExecForm::kOriginal, EExecForm::kRewritten}) {
        const std::vector<uint8_t> image = SavedImage(saver, EDispatch::kSwitch);
        const EExecForm loader = saver == EExecForm::kOriginal ? EExecForm::kRewritten : EExecForm::kOriginal;
        CImageStream stream;
        ASSERT_TRUE(stream.WriteBytes(image.data(), static_cast<int32_t>(image.size())));
        // The same program with a second function that only loads the image; entered there, the
        // machine goes on in main after the save (total 0+1+2+3) and finishes the loop.
        const std::string loadText = std::string(kSaveInLoop) +
                                     ".function void loader\n    NewString \"key\"\n    NewString \"<memory>other\"\n"
                                     "    CallHll system, ResumeLoad, 0\n    .op 2\n";
        SMachine n;
        n.vm->SetExecForm(loader);
        ASSERT_TRUE(n.Load(loadText, EDispatch::kSwitch, 1));
        ASSERT_TRUE(n.vm->GetResumeStore().Store("<memory>other", stream, false));
        n.vm->RunWhileRunning();
        EXPECT_EQ(n.dialog.messages.size(), 1u);  // the undefined opcode at main's end
        int32_t total = -1;
        n.vm->GetPageHeap().ReadPageWord(n.vm->GetPageHeap().GetGlobalPageNumber(), 0, total);
        EXPECT_EQ(total, 15);
    }
}

// An end another thread hands to the main thread (a signal the script did not heed) is taken at
// the next jump of a script busy in a loop that never pumps: in each shape of loop, in both forms
// and with both strategies. The hook stops the machine so that the next loop can be tried; a jump
// that never looks leaves the end to the backstop, which ends the child with the status asked for.
CPellamVM* g_busy = nullptr;

void TakenAtAJump(const fatalend::SEscape& end) {
    if (end.status == 12) g_busy->PauseAndStop();
}

TEST(ExecFormDeathTest, AScriptBusyInALoopTakesAHandedOverEndAtItsNextJump) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const struct {
        const char* name;
        const char* loop;
    } kShapes[] = {
        {"jump", "loop:\n Jump loop\n"},
        {"jump if not zero", "loop:\n Push 1\n JumpIfNotZero loop\n"},
        {"jump if zero", "loop:\n Push 0\n JumpIfZero loop\n"},
        {"compare and jump", "loop:\n Push 1\n Push 2\n IntLess\n JumpIfNotZero loop\n"},
        {"local compare and jump", "loop:\n PushLocalPage\n Push 0\n Ref 1\n Push 10\n IntLess\n JumpIfNotZero loop\n"},
        {"two locals compare and jump",
         "loop:\n PushLocalPage\n Push 0\n Ref 1\n PushLocalPage\n Push 1\n Ref 1\n IntLessEqual\n"
         " JumpIfNotZero loop\n"},
        {"increment and jump", "loop:\n PushLocalPage\n Push 0\n VariableInc\n Jump loop\n"},
    };
    EXPECT_EXIT(
        {
            for (const auto& shape : kShapes) {
                const std::string text =
                    std::string(".main main\n.function void main\n .local int i\n .local int j\n") + shape.loop;
                for (EDispatch dispatch : vmtest::Strategies()) {
                    for (EExecForm form : {EExecForm::kOriginal, EExecForm::kRewritten}) {
                        std::fprintf(stderr, "%s, %s, %s: ", shape.name,
                                     form == EExecForm::kOriginal ? "file code" : "rewritten",
                                     dispatch == EDispatch::kSwitch ? "switch" : "computed goto");
                        SMachine m;
                        m.vm->SetExecForm(form);
                        if (!m.Load(text, dispatch)) std::_Exit(2);
                        g_busy = m.vm;
                        fatalend::InstallEnd(&TakenAtAJump);
                        std::thread requester([] {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            fatalend::RequestEnd(12, 3000);
                        });
                        m.vm->RunWhileRunning();
                        requester.join();
                        fatalend::InstallEnd(nullptr);
                        std::fprintf(stderr, "taken\n");
                    }
                }
            }
            std::fprintf(stderr, "every loop took the end\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "every loop took the end");
}

}  // namespace
