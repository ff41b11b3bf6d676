// The machine's executable form of the loaded code: a copy of the code, made once after loading,
// in which the fast instruction loop finds fused instructions for frequent sequences, jumps whose
// targets were checked at load, and Ref / Assign with their word count already known.
//
// The form keeps every offset of the file's code. A fused instruction replaces only the opcode of
// the first instruction of its run and reads its operands where the file has them; the rest of
// the run stays byte for byte as it was. So the map between the two forms is the identity on
// offsets, both ways: errors, call stacks, the profiler, resume images and the debugger see the
// file's offsets, and the loop may enter the form at any instruction the sweep found (a jump,
// a return, a single step ending, a resume image), running the file's own instructions from there
// to the end of the run. An offset the sweep did not find is run in the file's code instead.
//
// A fused instruction whose fast case does not hold (no page, an index out of range, a full or
// short stack) runs the file's first instruction of the run instead, so every report and every
// fallback value stays the one the plain instructions give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/opcodes.h"

namespace vormelvm {

// Which code the fast loop runs. The careful loop (trace, single steps, breakpoints, the hold
// wait) always runs the file's code.
enum class EExecForm { kRewritten, kOriginal };

// The form new machines start with: kOriginal when the environment variable TAMSEL_VM_FORM is
// "original", kRewritten otherwise (so a test run can take either).
EExecForm GetDefaultExecForm();

// Opcodes of the executable form, above every opcode of the file. Each names the instructions it
// stands for; L = PushLocalPage, G = PushGlobalPage, S = PushStructPage, P = Push, cmp = one of
// IntLess .. IntEqualTo, J = JumpIfZero or JumpIfNotZero.
// clang-format off
#define TAMSEL_EXEC_CMP(X, prefix)                                                               \
    X(prefix##LessZ) X(prefix##GreaterZ) X(prefix##LessEqualZ) X(prefix##GreaterEqualZ)         \
    X(prefix##NotEqualZ) X(prefix##EqualZ)                                                       \
    X(prefix##LessNZ) X(prefix##GreaterNZ) X(prefix##LessEqualNZ) X(prefix##GreaterEqualNZ)     \
    X(prefix##NotEqualNZ) X(prefix##EqualNZ)
#define TAMSEL_EXEC_OPCODES(X)                                                                   \
    X(XLocalRef)          /* L P k Ref 1 */                                                      \
    X(XGlobalRef)         /* G P k Ref 1 */                                                      \
    X(XStructRef)         /* S P k Ref 1 */                                                      \
    X(XLocalSlot)         /* L P k */                                                            \
    X(XGlobalSlot)        /* G P k */                                                            \
    X(XStructSlot)        /* S P k */                                                            \
    X(XRefConst)          /* P k Ref 1 */                                                        \
    X(XLocalInc)          /* L P k VariableInc */                                                \
    X(XLocalDec)          /* L P k VariableDec */                                                \
    X(XLocalIncJump)      /* L P k VariableInc Jump t */                                         \
    X(XAssignPop)         /* Assign 1 Pop */                                                     \
    X(XPlusAssignPop)     /* IntPlusAssign Pop */                                                \
    X(XMinusAssignPop)    /* IntMinusAssign Pop */                                               \
    X(XLocalPlusAssignPop) /* L P k Ref 1 IntPlusAssign Pop */                                   \
    X(XPushPlus)          /* P v IntPlus */                                                      \
    X(XPushMinus)         /* P v IntMinus */                                                     \
    X(XLocalPlusConst)    /* L P k Ref 1 P v IntPlus */                                          \
    X(XLocalMinusConst)   /* L P k Ref 1 P v IntMinus */                                         \
    X(XLocalAndConst)     /* L P k Ref 1 P v IntBitAnd */                                        \
    X(XLocalPlusConstReturn) /* L P k Ref 1 P v IntPlus Return */                                \
    X(XRefPlusAssignPop)  /* Ref 1 IntPlusAssign Pop */                                          \
    X(XRef1)              /* Ref 1 */                                                            \
    X(XAssign1)           /* Assign 1 */                                                         \
    X(XJump)              /* Jump t, t checked */                                                \
    X(XJumpIfZero)        /* JumpIfZero t, t checked */                                          \
    X(XJumpIfNotZero)     /* JumpIfNotZero t, t checked */                                       \
    TAMSEL_EXEC_CMP(X, XCmp)       /* cmp J t */                                                 \
    TAMSEL_EXEC_CMP(X, XLocalCmp)  /* L P k Ref 1 P v cmp J t */                                 \
    TAMSEL_EXEC_CMP(X, XLocalLocalCmp) /* L P a Ref 1 L P b Ref 1 cmp J t */                   \
    X(XCallFunc)          /* CallFunc f, followed by an instruction */                           \
    X(XLocalCall)         /* L P k Ref 1 CallFunc f, followed by an instruction */               \
    X(XCallMethod)        /* CallMethod k, followed by an instruction */                         \
    X(XPrepareCallDelegate) /* PrepareCallDelegate T, CallDelegate T e, an instruction */        \
    X(XLocalPrepareCallDelegate) /* L P k Ref 1, then as XPrepareCallDelegate */                 \
    X(XLocalLocalPrepareCallDelegate) /* L P a Ref 1 L P b Ref 1, then as XPrepareCallDelegate */ \
    X(XJumpCallDelegate)  /* Jump t, t a CallDelegate followed by an instruction */              \
    X(XReturn)            /* Return from a plain frame into the executable form */               \
    X(XCallHll)           /* CallHll l f g, followed by an instruction */                        \
    X(XNewString)         /* NewString k */                                                      \
    X(XLocalNewString)    /* L P k NewString c Assign 1 Pop */                                   \
    X(XStringPlus)        /* StringPlus */                                                       \
    X(XNewStringPlus)     /* NewString a NewString b StringPlus */                               \
    X(XStringAssign)      /* StringAssign */                                                     \
    X(XStringAssignDrop)  /* StringAssign PageDec */                                             \
    X(XPageDec)           /* PageDec of a string page or no page */
// clang-format on

namespace xop {
enum EExecOpcode : int32_t {
    // Stands for every file opcode from kOpcodeCount up (all undefined).
    XUndefined = kOpcodeCount,
#define TAMSEL_EXEC_ENUM(name) name,
    TAMSEL_EXEC_OPCODES(TAMSEL_EXEC_ENUM)
#undef TAMSEL_EXEC_ENUM
        kExecOpcodeEnd
};
}  // namespace xop
constexpr int32_t kExecOpcodeCount = xop::kExecOpcodeEnd;

// What the pass did, for the figures in the docs and for tests.
struct SExecFormStats {
    int32_t instructions = 0;       // instructions the sweep found
    int32_t fusedRuns = 0;          // fused instructions written
    int32_t fusedInstructions = 0;  // file instructions inside them
    int32_t resolvedJumps = 0;      // jumps (alone or fused) whose target was checked at load
    int32_t decodedOperands = 0;    // Ref 1 / Assign 1 written as their own opcode
    // False when the code cannot be run in the form at all (a jump into the middle of an
    // instruction): the fast loop then runs the file's code everywhere.
    bool rewritten = false;
};

struct SFunctionInfo;
struct SHllLibraryInfo;
struct SHllFunctionInfo;

struct SExecForm {
    // The code size plus the same end padding as the machine's copy of the file's code.
    std::vector<uint8_t> bytes;
    // One byte per code offset: 1 where the sweep found an instruction (the form may be entered).
    std::vector<uint8_t> entry;
    // Per function number: the function when the loop makes and drops its frame itself (XCallFunc,
    // XCallMethod, the delegate calls, XReturn), else null. Such a function has parameters that
    // are plain words, locals that are plain words or string, struct, array or delegate variables
    // (which start as no page, -1, and are the only ones released with the frame), no parent
    // page, and its first instruction one the sweep found.
    struct SPlainFrame {
        const SFunctionInfo* function = nullptr;
        uint32_t bytes = 0;  // the local page's data size
        int32_t parameterWords = 0;
        int32_t address = 0;
        // objectSlots[objectFirst .. objectFirst + objectCount): the slots holding a page.
        uint32_t objectFirst = 0;
        uint32_t objectCount = 0;
        // The first of those slots, copied here: a frame with one page variable (most often a
        // string) reads it without going through objectSlots.
        int32_t firstObject = 0;
        bool firstIsString = false;
    };
    std::vector<SPlainFrame> plainFrames;
    // A slot of a plain frame's variables that holds a page, and whether it is a string.
    struct SObjectSlot {
        int32_t index = 0;
        bool string = false;
    };
    std::vector<SObjectSlot> objectSlots;
    // Per delegate type whose parameters are plain words and whose value is void or one plain
    // word: the delegate calls the loop runs itself (XPrepareCallDelegate, XJumpCallDelegate)
    // when the entry to run is a plain function of a plain frame. Else parameterWords is -1.
    struct SDelegateCall {
        int32_t parameterWords = -1;
        int32_t valueWords = 0;  // 0 (void) or 1
    };
    std::vector<SDelegateCall> delegateCalls;
    // Per string constant: its text in the code model and its length (XNewString).
    struct SConstText {
        const char* text = nullptr;
        uint32_t length = 0;
    };
    std::vector<SConstText> texts;
    // Per library function whose declared arguments are all immediates without sub-types (int,
    // float, bool, enum), the resume save and load excepted: XCallHll pops them itself. Entry
    // hllFirst[library] + function; a null function is the handler's.
    struct SHllCall {
        const SHllLibraryInfo* library = nullptr;
        const SHllFunctionInfo* function = nullptr;
        int32_t argumentCount = 0;
    };
    std::vector<uint32_t> hllFirst;  // one more than the libraries: the end of the last
    std::vector<SHllCall> hllCalls;
    SExecFormStats stats;

    void Clear() {
        bytes.clear();
        entry.clear();
        plainFrames.clear();
        objectSlots.clear();
        delegateCalls.clear();
        texts.clear();
        hllFirst.clear();
        hllCalls.clear();
        stats = SExecFormStats();
    }
    bool IsEntry(int32_t offset) const {
        return static_cast<uint32_t>(offset) < entry.size() && entry[static_cast<uint32_t>(offset)];
    }
    // The plain frame of a function number, or null.
    const SPlainFrame* PlainFrame(int32_t function) const {
        if (static_cast<uint32_t>(function) >= plainFrames.size()) return nullptr;
        const SPlainFrame& frame = plainFrames[static_cast<uint32_t>(function)];
        return frame.function ? &frame : nullptr;
    }
    // The delegate call of a delegate type number when the loop may run it, or null.
    const SDelegateCall* DelegateCall(int32_t type) const {
        if (static_cast<uint32_t>(type) >= delegateCalls.size()) return nullptr;
        const SDelegateCall& call = delegateCalls[static_cast<uint32_t>(type)];
        return call.parameterWords >= 0 ? &call : nullptr;
    }
    // The call of a library's function when XCallHll may run it, or null.
    const SHllCall* HllCall(int32_t library, int32_t function) const {
        if (static_cast<uint32_t>(library) + 1 >= hllFirst.size()) return nullptr;
        const uint32_t first = hllFirst[static_cast<uint32_t>(library)];
        if (static_cast<uint32_t>(function) >= hllFirst[static_cast<uint32_t>(library) + 1] - first) return nullptr;
        const SHllCall& call = hllCalls[first + static_cast<uint32_t>(function)];
        return call.function ? &call : nullptr;
    }
};

class CCodeModel;

// Builds the form of `size` bytes of code followed by `padding` bytes (copied as they are).
void BuildExecForm(const uint8_t* code, uint32_t size, size_t padding, SExecForm& out);
// Fills out.plainFrames, out.texts and the library calls from the script (after BuildExecForm).
void DescribeScript(const CCodeModel& model, SExecForm& out);

// The name of an executable-form opcode (for the docs' table and test messages); "" for others.
const char* ExecOpcodeName(int32_t opcode);

}  // namespace vormelvm
