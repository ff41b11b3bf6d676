// The load-time pass that writes the executable form (vm/exec/execform.h).
#include "vm/exec/execform.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/backend.h"
#include "vm/codemodel.h"
#include "vm/hllvalue.h"
#include "vm/pages/page.h"

namespace vormelvm {

namespace {

// One instruction the sweep found: its offset in the file's code and its opcode as read there. The
// rest of the pass works on indexes into the list of these, so "the next instruction" is i + 1
// whatever its byte length.
struct SInstruction {
    uint32_t offset;
    int32_t opcode;
};

// Copied byte by byte because nothing aligns an instruction. The opcode is unsigned, so it reads
// as 0..65535 and never as a negative number; Op relies on that for its end marker.
uint16_t ReadOpcode(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t ReadWord(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Keeps the low 16 bits only, so every executable opcode has to fit in two bytes.
void WriteOpcode(uint8_t* p, int32_t opcode) {
    const auto v = static_cast<uint16_t>(opcode);
    std::memcpy(p, &v, 2);
}

bool IsJump(int32_t opcode) { return opcode == op::Jump || opcode == op::JumpIfZero || opcode == op::JumpIfNotZero; }

// A range test: the six integer compares must stay consecutive in the opcode list, with IntLess
// first and IntEqualTo last.
bool IsIntCompare(int32_t opcode) { return opcode >= op::IntLess && opcode <= op::IntEqualTo; }

// Int, float, bool and enum: one word that holds no page.
bool IsPlainWordCode(int32_t code) {
    return code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeEnum;
}

// Holds the pointer to the code and a reference to the form, and copies neither. The calls have an
// order: entry must be sized to the code before Sweep, JumpsLand needs the finished entry map, and
// Rewrite needs bytes to hold the copy of the code already.
class CRewriter {
public:
    CRewriter(const uint8_t* code, uint32_t size, SExecForm& out) : m_code(code), m_size(size), m_out(out) {}

    // Walks the code from offset 0 in steps of the instruction size, marking each start in entry
    // and listing it. An undefined opcode at 10 is listed and the walk goes on at 12. The walk
    // stops at a single leftover byte or an instruction cut off by the end, and whatever lies from
    // there on keeps entry 0. Each listed defined instruction therefore has all its operands
    // inside the code, which lets later reads skip that check.
    void Sweep() {
        uint32_t offset = 0;
        while (offset < m_size) {
            if (m_size - offset < 2) break;
            const int32_t opcode = ReadOpcode(m_code + offset);
            const int32_t length = GetInstructionSize(opcode);
            // An undefined opcode is two bytes to the loop; what follows it is found again only
            // when the report lets the run go on, and then through the entry map.
            const uint32_t step = length > 0 ? static_cast<uint32_t>(length) : 2u;
            if (step > m_size - offset) break;  // operands past the end: the loop reports it
            m_out.entry[offset] = 1;
            m_list.push_back({offset, opcode});
            offset += step;
        }
        m_out.stats.instructions = static_cast<int32_t>(m_list.size());
    }

    // Every jump target inside the code must be an instruction the sweep found; otherwise the
    // code jumps into the middle of an instruction and only the file's own bytes can run it.
    bool JumpsLand() const {
        for (const SInstruction& in : m_list) {
            if (!IsJump(in.opcode)) continue;
            const int32_t target = ReadWord(m_code + in.offset + 2);
            // The cast turns a negative target into a large number, so one test covers both ends.
            // A target outside the code does not fail the form here; TargetOk refuses it later and
            // that jump keeps the file's opcode.
            if (static_cast<uint32_t>(target) < m_size && !m_out.entry[static_cast<uint32_t>(target)]) return false;
        }
        return true;
    }

    // Goes through the list once, from front to back, and steps over each run whole, so runs never
    // overlap. Fuse returns at least 1, which keeps the loop moving.
    void Rewrite() {
        for (size_t i = 0; i < m_list.size();) {
            const size_t run = Fuse(i);
            i += run;
        }
    }

private:
    const uint8_t* m_code;
    uint32_t m_size;
    SExecForm& m_out;
    std::vector<SInstruction> m_list;

    // The opcode at i, or -1 past the end of the list. No opcode read from the code is -1, so
    // patterns may look ahead freely near the end and simply fail to match.
    int32_t Op(size_t i) const { return i < m_list.size() ? m_list[i].opcode : -1; }
    // Operands are 4-byte words after the 2-byte opcode: operand 0 is at offset + 2, operand 1 at
    // offset + 6. It checks neither i nor the operand count, so callers test the opcode first. It
    // reads the file's code, not the copy being changed.
    int32_t Operand(size_t i, int32_t which = 0) const {
        return ReadWord(m_code + m_list[i].offset + 2 + 4 * static_cast<uint32_t>(which));
    }
    // The opcodes of instructions i, i+1, ... are these.
    bool Is(size_t i, std::initializer_list<int32_t> opcodes) const {
        for (int32_t opcode : opcodes) {
            if (Op(i) != opcode) return false;
            ++i;
        }
        return true;
    }
    bool IsRef1(size_t i) const { return Op(i) == op::Ref && Operand(i) == 1; }
    bool IsAssign1(size_t i) const { return Op(i) == op::Assign && Operand(i) == 1; }
    bool IsPagePush(size_t i) const {
        const int32_t o = Op(i);
        return o == op::PushLocalPage || o == op::PushGlobalPage || o == op::PushStructPage;
    }
    // True when the jump at i goes to an instruction the sweep found. Instruction i must be one
    // whose first operand is an address.
    bool TargetOk(size_t i) const {
        const int32_t target = Operand(i);
        return static_cast<uint32_t>(target) < m_size && m_out.entry[static_cast<uint32_t>(target)];
    }
    // A CallDelegate at that offset (one the sweep found) followed by an instruction, where its
    // entries return, and whose end address is one too.
    bool IsDelegateStep(uint32_t offset) const {
        // The tests run in an order that keeps the reads inside the code: the offset first, then
        // the entry mark, then the opcode, then the room for the whole instruction. Subtracting
        // from m_size avoids the overflow that adding to a large offset could give.
        const uint32_t size = static_cast<uint32_t>(GetInstructionSize(op::CallDelegate));
        if (offset >= m_size || !m_out.entry[offset] || ReadOpcode(m_code + offset) != op::CallDelegate ||
            size > m_size - offset || offset + size >= m_size || !m_out.entry[offset + size])
            return false;
        // The end address is the second operand, behind the 2-byte opcode and the 4-byte delegate
        // type.
        const auto end = static_cast<uint32_t>(ReadWord(m_code + offset + 6));
        return end < m_size && m_out.entry[end];
    }
    // cmp at i, a conditional jump at i + 1 with a checked target: the compare-jump variant
    // offset (0..11), else -1.
    int32_t CompareJump(size_t i) const {
        if (!IsIntCompare(Op(i))) return -1;
        const int32_t jump = Op(i + 1);
        if ((jump != op::JumpIfZero && jump != op::JumpIfNotZero) || !TargetOk(i + 1)) return -1;
        // The result is added to the first opcode of a TAMSEL_EXEC_CMP group, so the compares must
        // have the same order there as in the file's opcodes: six for JumpIfZero, then six for
        // JumpIfNotZero. IntLess + 1 with JumpIfNotZero gives 1 + 6 = 7, the GreaterNZ variant.
        return (Op(i) - op::IntLess) + (jump == op::JumpIfNotZero ? 6 : 0);
    }

    // PrepareCallDelegate T at i and CallDelegate T at i + 1, followed by an instruction.
    bool IsDelegateStart(size_t i) const {
        return Op(i) == op::PrepareCallDelegate && Op(i + 1) == op::CallDelegate && Operand(i + 1) == Operand(i) &&
               i + 2 < m_list.size();
    }

    // Overwrites the opcode of instruction i only and returns count, the number of file
    // instructions the run covers, for Rewrite to step over. A count of 1 is a plain replacement
    // and leaves the fused figures alone.
    size_t Emit(size_t i, int32_t execOpcode, size_t count, int32_t jumps = 0) {
        WriteOpcode(m_out.bytes.data() + m_list[i].offset, execOpcode);
        m_out.stats.fusedRuns += count > 1 ? 1 : 0;
        m_out.stats.fusedInstructions += count > 1 ? static_cast<int32_t>(count) : 0;
        m_out.stats.resolvedJumps += jumps;
        return count;
    }

    // Picks the executable opcode for the run starting at i and returns the run's length. The
    // first match wins, so a longer pattern must be tested before any shorter one that begins the
    // same way. With no match the file's opcode stays and the length is 1.
    size_t Fuse(size_t i) {
        const int32_t o = Op(i);
        // File opcodes from kOpcodeCount up share their numbers with the executable ones. Left as
        // it was, a file opcode of kOpcodeCount + 1 would run as XLocalRef.
        if (o >= kOpcodeCount) {
            WriteOpcode(m_out.bytes.data() + m_list[i].offset, xop::XUndefined);
            return 1;
        }
        if (o == op::PushLocalPage && Op(i + 1) == op::Push && IsRef1(i + 2)) {
            // Instructions i..i+2 load one local, i+3..i+5 another, i+6 compares and i+7 jumps: 8
            // in all. When the compare or the target does not fit, the shorter patterns below
            // still get their turn.
            if (Is(i + 3, {op::PushLocalPage, op::Push}) && IsRef1(i + 5)) {
                const int32_t cj = CompareJump(i + 6);
                if (cj >= 0) return Emit(i, xop::XLocalLocalCmpLessZ + cj, 8, 1);
            }
            if (Op(i + 3) == op::Push) {
                const int32_t cj = CompareJump(i + 4);
                if (cj >= 0) return Emit(i, xop::XLocalCmpLessZ + cj, 6, 1);
            }
            if (Is(i + 3, {op::IntPlusAssign, op::Pop})) return Emit(i, xop::XLocalPlusAssignPop, 5);
            // Must come before the test for XLocalPlusConst, which would match the same five
            // instructions and leave the Return on its own.
            if (Is(i + 3, {op::Push, op::IntPlus, op::Return})) return Emit(i, xop::XLocalPlusConstReturn, 6);
            if (Is(i + 3, {op::Push, op::IntPlus})) return Emit(i, xop::XLocalPlusConst, 5);
            if (Is(i + 3, {op::Push, op::IntBitAnd})) return Emit(i, xop::XLocalAndConst, 5);
            if (Is(i + 3, {op::Push, op::IntMinus})) return Emit(i, xop::XLocalMinusConst, 5);
            // A local as a call's last argument; the call returns to the instruction after it.
            if (Op(i + 3) == op::CallFunc && i + 4 < m_list.size()) return Emit(i, xop::XLocalCall, 4);
            // A local as a delegate call's last argument, and a local delegate with one local argument.
            if (IsDelegateStart(i + 3)) return Emit(i, xop::XLocalPrepareCallDelegate, 5);
            if (Is(i + 3, {op::PushLocalPage, op::Push}) && IsRef1(i + 5) && IsDelegateStart(i + 6))
                return Emit(i, xop::XLocalLocalPrepareCallDelegate, 8);
        }
        if (o == op::PushLocalPage && Op(i + 1) == op::Push && Op(i + 2) == op::NewString && IsAssign1(i + 3) &&
            Op(i + 4) == op::Pop)
            return Emit(i, xop::XLocalNewString, 5);
        if (IsPagePush(i) && Op(i + 1) == op::Push) {
            // With an unchecked target this falls through to XLocalInc, and the Jump is then
            // handled as an instruction of its own.
            if (o == op::PushLocalPage && Op(i + 2) == op::VariableInc && Op(i + 3) == op::Jump && TargetOk(i + 3))
                return Emit(i, xop::XLocalIncJump, 4, 1);
            // Reached for a local only when no longer pattern above took the load.
            if (IsRef1(i + 2)) {
                const int32_t fused = o == op::PushLocalPage    ? xop::XLocalRef
                                      : o == op::PushGlobalPage ? xop::XGlobalRef
                                                                : xop::XStructRef;
                return Emit(i, fused, 3);
            }
            if (o == op::PushLocalPage && Op(i + 2) == op::VariableInc) return Emit(i, xop::XLocalInc, 3);
            if (o == op::PushLocalPage && Op(i + 2) == op::VariableDec) return Emit(i, xop::XLocalDec, 3);
            const int32_t fused = o == op::PushLocalPage    ? xop::XLocalSlot
                                  : o == op::PushGlobalPage ? xop::XGlobalSlot
                                                            : xop::XStructSlot;
            return Emit(i, fused, 2);
        }
        if (o == op::Push) {
            if (IsRef1(i + 1)) return Emit(i, xop::XRefConst, 2);
            if (Op(i + 1) == op::IntPlus) return Emit(i, xop::XPushPlus, 2);
            if (Op(i + 1) == op::IntMinus) return Emit(i, xop::XPushMinus, 2);
        }
        if (const int32_t cj = CompareJump(i); cj >= 0) return Emit(i, xop::XCmpLessZ + cj, 2, 1);
        if (IsAssign1(i)) {
            if (Op(i + 1) == op::Pop) return Emit(i, xop::XAssignPop, 2);
            // Counts only an Assign 1 that stands alone; one fused with its Pop is counted as a
            // run.
            ++m_out.stats.decodedOperands;
            return Emit(i, xop::XAssign1, 1);
        }
        if (o == op::IntPlusAssign && Op(i + 1) == op::Pop) return Emit(i, xop::XPlusAssignPop, 2);
        if (o == op::IntMinusAssign && Op(i + 1) == op::Pop) return Emit(i, xop::XMinusAssignPop, 2);
        if (IsRef1(i)) {
            if (Is(i + 1, {op::IntPlusAssign, op::Pop})) return Emit(i, xop::XRefPlusAssignPop, 3);
            ++m_out.stats.decodedOperands;
            return Emit(i, xop::XRef1, 1);
        }
        // The call returns to the next instruction, which must be one to enter the form at.
        if (o == op::CallFunc && i + 1 < m_list.size()) return Emit(i, xop::XCallFunc, 1);
        if (o == op::CallMethod && i + 1 < m_list.size()) return Emit(i, xop::XCallMethod, 1);
        // A delegate call's start and its first step; its entry returns to the instruction after.
        if (IsDelegateStart(i)) return Emit(i, xop::XPrepareCallDelegate, 2);
        // The jump back to a delegate call's step, which goes on with the step at once.
        if (o == op::Jump && TargetOk(i) && IsDelegateStep(static_cast<uint32_t>(Operand(i))))
            return Emit(i, xop::XJumpCallDelegate, 1, 1);
        // Needs no condition here: which frame is being left, and where it returns to, is known
        // only when the instruction runs.
        if (o == op::Return) return Emit(i, xop::XReturn, 1);
        // The library call goes on at the next instruction, which must be one to enter the form at.
        if (o == op::CallHll && i + 1 < m_list.size()) return Emit(i, xop::XCallHll, 1);
        if (o == op::NewString) {
            if (Op(i + 1) == op::NewString && Op(i + 2) == op::StringPlus) return Emit(i, xop::XNewStringPlus, 3);
            return Emit(i, xop::XNewString, 1);
        }
        if (o == op::StringPlus) return Emit(i, xop::XStringPlus, 1);
        if (o == op::StringAssign) {
            if (Op(i + 1) == op::PageDec) return Emit(i, xop::XStringAssignDrop, 2);
            return Emit(i, xop::XStringAssign, 1);
        }
        if (o == op::PageDec) return Emit(i, xop::XPageDec, 1);
        // Jumps left over from the patterns above. One whose target is outside the code keeps the
        // file's opcode.
        if (IsJump(o) && TargetOk(i)) {
            const int32_t fused = o == op::Jump         ? xop::XJump
                                  : o == op::JumpIfZero ? xop::XJumpIfZero
                                                        : xop::XJumpIfNotZero;
            return Emit(i, fused, 1, 1);
        }
        return 1;
    }
};

}  // namespace

EExecForm GetDefaultExecForm() {
    // The environment is read once, at the first call; a later change of the variable has no
    // effect in this process. Only the exact text "original" selects the file's code.
    static const EExecForm form = [] {
        const auto v = platform::GetEnvironment("TAMSEL_VM_FORM");
        return v && *v == "original" ? EExecForm::kOriginal : EExecForm::kRewritten;
    }();
    return form;
}

// Sweeps first and copies the code only once the jumps are known to land. When they do not, bytes
// is empty and rewritten stays false, while entry and the instruction count keep what the sweep
// found.
void BuildExecForm(const uint8_t* code, uint32_t size, size_t padding, SExecForm& out) {
    out.Clear();
    out.entry.assign(size, 0);
    CRewriter rewriter(code, size, out);
    rewriter.Sweep();
    if (!rewriter.JumpsLand()) {
        out.bytes.clear();
        return;
    }
    // The padding is filled with 0xFF here; only the first size bytes come from code.
    out.bytes.assign(size + padding, 0xFF);
    if (size) std::copy_n(code, size, out.bytes.begin());
    rewriter.Rewrite();
    out.stats.rewritten = true;
}

// Uses the entry map and the rewritten flag, so BuildExecForm must have run on the same form; its
// Clear also empties objectSlots, which is only appended to here. The tables keep pointers to the
// model's functions, libraries and strings, so the model must outlive the form and leave them in
// place.
void DescribeScript(const CCodeModel& model, SExecForm& out) {
    const std::vector<SFunctionInfo>& functions = model.GetFunctions();
    out.plainFrames.assign(functions.size(), {});
    out.texts.assign(static_cast<size_t>(std::max(model.GetStringCount(), 0)), {});
    out.hllFirst.clear();
    out.hllCalls.clear();
    // Without a rewritten form the tables stay empty or hold null entries, so the lookups find
    // nothing to run directly.
    if (!out.stats.rewritten) return;
    const std::vector<SHllLibraryInfo>& libraries = model.GetHllLibraries();
    for (size_t l = 0; l < libraries.size(); ++l) {
        // Libraries with 3, 0 and 2 functions give 0, 3, 3, 5, the last being the end added after
        // the loop. The difference between neighbours is a library's function count.
        out.hllFirst.push_back(static_cast<uint32_t>(out.hllCalls.size()));
        const std::vector<SHllFunctionInfo>& calls = libraries[l].functions;
        for (size_t f = 0; f < calls.size(); ++f) {
            // The resume save and load are the machine's own, whatever their declaration says.
            bool immediate = !model.IsResumeCall(static_cast<int32_t>(l), static_cast<int32_t>(f));
            for (const CObjType& type : calls[f].argumentTypes)
                immediate = immediate && IsImmediateType(type.GetCode()) && !type.HasFirstSubType();
            // A call that does not qualify still takes an empty place, since the function number
            // is the index within its library.
            out.hllCalls.push_back(immediate ? SExecForm::SHllCall{&libraries[l], &calls[f],
                                                                   static_cast<int32_t>(calls[f].argumentTypes.size())}
                                             : SExecForm::SHllCall{});
        }
    }
    out.hllFirst.push_back(static_cast<uint32_t>(out.hllCalls.size()));
    for (size_t n = 0; n < functions.size(); ++n) {
        const SFunctionInfo& f = functions[n];
        // Parameters are the first parameterWords variables, so there cannot be more of them than
        // variables. The limit on the variable count keeps count * 4 within 32 bits. A function
        // whose first instruction the sweep missed is left out because the form could not be
        // entered there.
        if (f.flag || f.parameterWords < 0 || static_cast<size_t>(f.parameterWords) > f.variables.size() ||
            f.variables.size() > 0xFFFFFFFu || !out.IsEntry(f.address))
            continue;
        // Parameters are plain words; locals plain words or variables holding a page.
        const auto first = static_cast<uint32_t>(out.objectSlots.size());
        bool plain = true;
        // Each variable is one slot. With one parameter and the variables int, string, int, slot 1
        // is recorded as a string and the frame gets 12 bytes and objectCount 1. Were the string
        // the parameter, the function would not be plain. A void variable is accepted and gets no
        // object slot.
        for (size_t v = 0; v < f.variables.size() && plain; ++v) {
            const int32_t code = f.variables[v].type.GetCode();
            if (code == kTypeVoid || IsPlainWordCode(code)) continue;
            const bool object =
                code == kTypeString || code == kTypeStruct || code == kTypeArray || code == kTypeDelegate;
            plain = object && v >= static_cast<size_t>(f.parameterWords);
            if (plain) out.objectSlots.push_back({static_cast<int32_t>(v), code == kTypeString});
        }
        if (!plain) {
            // Takes back the slots recorded for earlier variables before the unsuitable one was
            // met, so that objectSlots holds only ranges that a frame refers to.
            out.objectSlots.resize(first);
            continue;
        }
        SExecForm::SPlainFrame& frame = out.plainFrames[n];
        frame = {&f,    static_cast<uint32_t>(f.variables.size() * 4),        f.parameterWords, f.address,
                 first, static_cast<uint32_t>(out.objectSlots.size()) - first};
        if (frame.objectCount != 0) {
            frame.firstObject = out.objectSlots[first].index;
            frame.firstIsString = out.objectSlots[first].string;
        }
    }
    const std::vector<SFunctionInfo>& delegates = model.GetDelegates();
    out.delegateCalls.assign(delegates.size(), {});
    for (size_t t = 0; t < delegates.size(); ++t) {
        const SFunctionInfo& d = delegates[t];
        const int32_t value = d.returnType.GetCode();
        const bool oneWord = IsPlainWordCode(value) && !d.returnType.HasFirstSubType();
        // Asks for exactly one variable per parameter word, all of them plain. Two int parameters
        // give {2, 0} for a void value and {2, 1} for a bool; a delegate that fails keeps
        // parameterWords -1, which DelegateCall reports as null.
        if (d.parameterWords < 0 || static_cast<size_t>(d.parameterWords) != d.variables.size() ||
            !CVarListPage::AllPlainWords(d.variables) || (value != kTypeVoid && !oneWord))
            continue;
        out.delegateCalls[t] = {d.parameterWords, value == kTypeVoid ? 0 : 1};
    }
    for (size_t k = 0; k < out.texts.size(); ++k) {
        const char* text = model.GetString(static_cast<int32_t>(k));
        const size_t length = text ? std::strlen(text) : 0;
        // Keeps the pointer, not a copy, with the length up to the first zero byte. A missing
        // text, or one too long for a signed 32-bit length, leaves the entry null.
        if (text && length < 0x7FFFFFFFu) out.texts[k] = {text, static_cast<uint32_t>(length)};
    }
}

// The cases are generated from the list that also makes the enum, so a new opcode gets its name by
// itself. XUndefined stands outside that list and needs its own case.
const char* ExecOpcodeName(int32_t opcode) {
    switch (opcode) {
    case xop::XUndefined: return "XUndefined";
#define TAMSEL_EXEC_NAME(name) \
    case xop::name: return #name;
        TAMSEL_EXEC_OPCODES(TAMSEL_EXEC_NAME)
#undef TAMSEL_EXEC_NAME
    default: return "";
    }
}

}  // namespace vormelvm
