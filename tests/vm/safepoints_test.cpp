// Where the machine takes an end another thread handed over (foundation/thread/fatalend.h): at
// every instruction the opcode table says moves control, in every loop the machine has, and at
// every entry from native code into script. A script busy without a jump (a switch loop, calls
// and returns alone, a library running script functions) must take it as a jump loop does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/thread/fatalend.h"
#include "libraries/array/arraylib.h"
#include "libraries/binding/binding.h"
#include "tests/support/buildpaths.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/vmrun.h"
#include "tools/okbasm/operands.h"
#include "vm/codemodel.h"
#include "vm/exec/execform.h"
#include "vm/ivm.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace vormelvm {
// For the failure messages.
inline void PrintTo(EControl control, std::ostream* out) {
    static const char* const kNames[] = {"kNone", "kJump", "kCall", "kReturn"};
    *out << kNames[static_cast<int>(control)];
}
}  // namespace vormelvm

using namespace vormelvm;
using vmtest::SMachine;

namespace {

// ---- which instructions move control

// The operand a probe writes for operand `index` of an instruction, by what the assembler knows
// it to be: every place in the code is the label `moved`, every function `callee`.
std::string ProbeOperand(int32_t opcode, int32_t index, const char* table) {
    switch (okbasm::OperandKind(opcode, index)) {
    case okbasm::EOperand::Address: return "moved";
    case okbasm::EOperand::Function: return "callee";
    case okbasm::EOperand::Struct: return "S";
    case okbasm::EOperand::Delegate: return "D";
    case okbasm::EOperand::Switch: return table;
    case okbasm::EOperand::String:
    case okbasm::EOperand::Message: return "\"x\"";
    case okbasm::EOperand::Library: return "L";
    case okbasm::EOperand::HllFunction: return "F";
    case okbasm::EOperand::Int: break;
    }
    return "0";
}

bool HasPlaceOperand(int32_t opcode, int32_t operands) {
    for (int32_t i = 0; i < operands; ++i) {
        const okbasm::EOperand kind = okbasm::OperandKind(opcode, i);
        if (kind == okbasm::EOperand::Address || kind == okbasm::EOperand::Switch) return true;
    }
    return false;
}

struct SProbe {
    bool moved = false;  // the instruction pointer went elsewhere than the next instruction
    int32_t frames = 0;  // frames entered (> 0) or left (< 0)
};

// Runs one instruction inside a function called from main, over words meant to let it move:
// four pairs of a struct page and the number of a function without parameters, then `top`. The
// switch tables and a delegate call's end lead to `moved`.
SProbe Probe(const SOpcodeInfo& info, const char* top, const char* table) {
    std::string instruction = std::string("    ") + info.name;
    for (int32_t i = 0; i < info.operands; ++i) instruction += (i ? ", " : " ") + ProbeOperand(info.number, i, table);
    const std::string text = std::string(
                                 ".struct S\n    .member int x\n.delegate void D\n"
                                 ".switch ints int default=moved\n.switch texts string default=moved\n"
                                 ".library system\n.library L\n    .hllfunc void F()\n"
                                 ".function void main\n    CallFunc site\n    .op 2\n"
                                 ".function void callee\n    Return\n"
                                 ".function void site\n") +
                             "    NewStruct S, -1\n    Push 1\n    NewStruct S, -1\n    Push 1\n"
                             "    NewStruct S, -1\n    Push 1\n    NewStruct S, -1\n    Push 1\n" +
                             top + instruction + "\n    .op 2\nmoved:\n    .op 2\n";
    SMachine m;
    m.vm->SetAssertAsker([](std::string_view) { return 1; });
    SProbe probe;
    if (!m.Load(text, EDispatch::kSwitch, 0)) {
        ADD_FAILURE() << info.name << " could not be probed:\n" << text;
        return probe;
    }
    // Into site, then every word it pushes.
    const int32_t setup = 9 + (top[0] ? 1 : 0);
    for (int32_t step = 0; step < setup; ++step) {
        const uint16_t opcode = static_cast<uint16_t>(m.vm->Ip()[0] | (m.vm->Ip()[1] << 8));
        m.vm->Ip() += 2;
        m.vm->Execute(opcode);
    }
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{}) << info.name;
    const int32_t next = m.vm->CodeOffset() + GetInstructionSize(info.number);
    const int32_t frames = m.vm->LocalPageStack().Depth();
    m.vm->Ip() += 2;
    m.vm->Execute(static_cast<uint16_t>(info.number));
    probe.moved = m.vm->CodeOffset() != next || m.vm->LocalPageStack().Depth() != frames;
    probe.frames = m.vm->LocalPageStack().Depth() - frames;
    return probe;
}

// The table's classification is what the instructions do: each one that moved the instruction
// pointer or a call stack in a probe is classified (a call when it entered a frame, a return when
// it left one), every classified one did, and every one with a place in the code among its
// operands (a label, a switch table) was seen to go there.
TEST(SafePoints, TheOpcodeTableSaysWhichInstructionsMoveControl) {
    for (const SOpcodeInfo& info : GetOpcodeTable()) {
        SProbe seen;
        for (const char* top : {"", "    NewString \"x\"\n", "    Push 0\n"}) {
            for (const char* table : {"ints", "texts"}) {
                const SProbe probe = Probe(info, top, table);
                seen.moved = seen.moved || probe.moved;
                if (probe.frames != 0) seen.frames = probe.frames;
            }
        }
        const EControl control = GetOpcodeControl(info.number);
        EXPECT_EQ(control != EControl::kNone, seen.moved) << info.name;
        if (HasPlaceOperand(info.number, info.operands)) {
            EXPECT_TRUE(seen.moved) << info.name;
        }
        if (seen.frames > 0) {
            EXPECT_EQ(control, EControl::kCall) << info.name;
        }
        if (seen.frames < 0) {
            EXPECT_EQ(control, EControl::kReturn) << info.name;
        }
        if (seen.moved && seen.frames == 0) {
            EXPECT_TRUE(control == EControl::kJump || control == EControl::kCall) << info.name;
        }
    }
}

// ---- busy scripts take the end

// One busy script of fixtures/safepoints.s (its entry function) and the instructions it keeps
// moving through. An end is taken only where a transfer just led: `places` names each place
// that must be seen, `also` any other the loop may stop at.
struct SBusy {
    const char* entry;
    std::vector<int32_t> through;
    std::set<std::string> places;
    std::set<std::string> also;
};

const std::set<std::string> kJumped{"jumped to"};
const std::set<std::string> kEnteredAndReturned{"entered", "returned to"};

const SBusy kBusy[] = {
    {"jump", {op::Jump}, kJumped, {}},
    {"jumpifzero", {op::JumpIfZero}, kJumped, {}},
    {"jumpifnotzero", {op::JumpIfNotZero}, kJumped, {}},
    {"switch", {op::Switch}, kJumped, {}},
    {"stringswitch", {op::StringSwitch}, kJumped, {}},
    {"call", {op::CallFunc, op::Return}, kEnteredAndReturned, {}},
    // The setup's NewStruct (a struct without a constructor) takes an end asked for before the
    // loop begins, at the Assign after it.
    {"method", {op::CallMethod, op::Return}, kEnteredAndReturned, {"Assign"}},
    {"constructor", {op::NewStruct, op::Return}, kEnteredAndReturned, {}},
    // An entry returns to the jump back to its call's step (the file's code then stops at the step
    // too); the last step jumps to the call's end.
    {"delegate", {op::CallDelegate, op::Return}, {"entered", "Jump", "jumped to"}, {"CallDelegate"}},
    // Native code runs script functions (entered) that return into it (returned to, the place
    // after the library call).
    {"countif", {}, kEnteredAndReturned, {}},
    {"sort", {}, kEnteredAndReturned, {}},
    {"destructor", {}, kEnteredAndReturned, {}},
};

std::vector<uint8_t> ReadFixture() {
    std::ifstream in(std::string(TAMSEL_FIXTURE_DIR) + "/vm/safepoints.okb", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t FunctionNumber(const std::vector<uint8_t>& code, const std::string& name) {
    CCodeModel model;
    if (!model.LoadFromMemory(code.data(), code.size(), "safepoints.okb")) return -1;
    const std::vector<SFunctionInfo>& functions = model.GetFunctions();
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// What stands where an end was taken: a marker's meaning, or the instruction's name.
std::string PlaceAt(const CPellamVM& vm, int32_t offset) {
    const uint8_t* at = vm.CodeBase() + offset;
    uint16_t opcode = 0;
    int32_t operand = 0;
    std::memcpy(&opcode, at, 2);
    if (opcode == op::Push) {
        std::memcpy(&operand, at + 2, 4);
        if (operand == 9001) return "entered";
        if (operand == 9002) return "returned to";
        if (operand == 9003) return "jumped to";
    }
    const SOpcodeInfo* info = FindOpcode(opcode);
    return info ? info->name : "opcode " + std::to_string(opcode);
}

// Every fused instruction that moves control is in the executable form of the busy scripts, so
// that the loop's own calls, returns and jumps take the end there.
TEST(SafePoints, TheBusyScriptsRunTheLoopsOwnTransfers) {
    const std::vector<uint8_t> code = ReadFixture();
    SMachine m;
    ASSERT_TRUE(m.vm->LoadForTest(code.data(), code.size(), false, FunctionNumber(code, "jump")));
    const SExecForm& form = m.vm->ExecForm();
    ASSERT_TRUE(form.stats.rewritten);
    std::set<std::string> fused;
    for (size_t offset = 0; offset < form.entry.size(); ++offset) {
        if (!form.entry[offset]) continue;
        uint16_t opcode = 0;
        std::memcpy(&opcode, form.bytes.data() + offset, 2);
        if (opcode >= kOpcodeCount) fused.insert(ExecOpcodeName(opcode));
    }
    for (const char* name : {"XJump", "XJumpIfZero", "XJumpIfNotZero", "XCallFunc", "XCallMethod",
                             "XPrepareCallDelegate", "XJumpCallDelegate", "XReturn"})
        EXPECT_TRUE(fused.count(name)) << name;
}

// The end is handed over again and again at random moments while a busy script runs; the hook
// notes where the machine took it and lets the script go on, until every place its loop passes
// has been seen. A transfer that does not take the end leaves it to the backstop, which ends the
// child (status 12).
constexpr uint32_t kBackstopMs = 5000;

struct STakes {
    CPellamVM* vm = nullptr;
    const std::set<std::string>* places = nullptr;
    std::vector<int32_t> offsets;
    std::set<std::string> seen;
};
STakes g_takes;

void TakeAndGoOn(const fatalend::SEscape&) {
    const int32_t offset = g_takes.vm->CodeOffset();
    g_takes.offsets.push_back(offset);
    g_takes.seen.insert(PlaceAt(*g_takes.vm, offset));
    const bool all =
        std::includes(g_takes.seen.begin(), g_takes.seen.end(), g_takes.places->begin(), g_takes.places->end());
    // Enough to have seen where the loop stops; far more only when a place is missing.
    if ((all && g_takes.offsets.size() >= 16) || g_takes.offsets.size() >= 1000) {
        // Stopped as a closed window stops it: a pause would let native code run script on.
        g_takes.vm->SetRunState(kStopped);
        g_takes.vm->SetContinue(false);
        return;
    }
    fatalend::InstallEnd(&TakeAndGoOn, kBackstopMs);
}

class CQuietTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t) override { return true; }
};

enum class ELoopForm { kFileCode, kExecutable, kCareful };

// One run of a busy script; false (after saying why) when the takes were not as they must be.
bool RunBusy(const std::vector<uint8_t>& code, const SBusy& busy, EDispatch dispatch, ELoopForm loop) {
    SMachine m;
    m.vm->SetDispatch(dispatch);
    m.vm->SetExecForm(loop == ELoopForm::kExecutable ? EExecForm::kRewritten : EExecForm::kOriginal);
    if (!m.vm->LoadForTest(code.data(), code.size(), false, FunctionNumber(code, busy.entry)) ||
        !hllbinder::BindLibraries(m.vm->GetCodeModelRef().GetHllLibraries())) {
        std::fprintf(stderr, "%s did not load\n", busy.entry);
        return false;
    }
    const vmtest::SValueHeapGuard heap(*m.vm);
    SetVM(m.vm);
    CQuietTrace trace;
    if (loop == ELoopForm::kCareful) m.vm->SetTraceCallback(&trace);
    g_takes = STakes();
    g_takes.vm = m.vm;
    g_takes.places = &busy.places;
    fatalend::InstallEnd(&TakeAndGoOn, kBackstopMs);
    std::atomic<bool> done{false};
    std::thread requester([&done] {
        std::minstd_rand random(12345);
        while (!done.load()) {
            fatalend::RequestEnd(12, kBackstopMs);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        }
    });
    m.vm->RunWhileRunning();
    done.store(true);
    requester.join();
    fatalend::InstallEnd(nullptr);
    m.vm->SetTraceCallback(nullptr);
    SetVM(nullptr);

    bool ok = true;
    std::string seen;
    for (const std::string& place : g_takes.seen) seen += " [" + place + "]";
    for (const std::string& place : g_takes.seen) {
        if (!busy.places.count(place) && !busy.also.count(place)) {
            std::fprintf(stderr, "taken where no transfer leads: %s\n", place.c_str());
            ok = false;
        }
    }
    for (const std::string& place : busy.places) {
        if (!g_takes.seen.count(place)) {
            std::fprintf(stderr, "never taken where it must be: %s\n", place.c_str());
            ok = false;
        }
    }
    for (const std::string& message : m.dialog.messages) {
        std::fprintf(stderr, "reported: %s\n", message.c_str());
        ok = false;
    }
    std::fprintf(stderr, "%zu takes,%s\n", g_takes.offsets.size(), seen.c_str());
    return ok;
}

TEST(SafePointsDeathTest, EveryTransferTakesAHandedOverEndInEveryLoop) {
    // Every classified instruction has a script busy through it.
    std::set<int32_t> covered;
    for (const SBusy& busy : kBusy) covered.insert(busy.through.begin(), busy.through.end());
    for (const SOpcodeInfo& info : GetOpcodeTable()) {
        if (GetOpcodeControl(info.number) != EControl::kNone) {
            EXPECT_TRUE(covered.count(info.number)) << info.name;
        }
    }
    const std::vector<uint8_t> code = ReadFixture();
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(arraylib::RegisterArrayLibrary());

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (const SBusy& busy : kBusy) {
                for (EDispatch dispatch : vmtest::Strategies()) {
                    for (ELoopForm loop : {ELoopForm::kFileCode, ELoopForm::kExecutable, ELoopForm::kCareful}) {
                        std::fprintf(stderr, "%s, %s, %s: ", busy.entry,
                                     loop == ELoopForm::kFileCode     ? "file code"
                                     : loop == ELoopForm::kExecutable ? "executable form"
                                                                      : "careful loop",
                                     dispatch == EDispatch::kSwitch ? "switch" : "computed goto");
                        ok = RunBusy(code, busy, dispatch, loop) && ok;
                    }
                }
            }
            hllbinder::ResetBuiltinDispatchers();
            std::fprintf(stderr, ok ? "every busy script took the end\n" : "FAILED\n");
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "every busy script took the end");
}

}  // namespace
