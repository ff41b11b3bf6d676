// The instruction loops. Two strategies are compiled from one body (dispatch.inc): computed goto
// under GCC and Clang (one indirect jump per instruction, threaded through the bodies) and a
// portable switch. Each comes in a fast form and a careful form for when the debugger wants the
// hold wait, the trace or single steps, so the fast form pays nothing for them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <mutex>

#include "foundation/thread/fatalend.h"
#include "vm/exec/execform.h"
#include "vm/exec/handlers.h"
#include "vm/opcodes.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/page.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

#if defined(__GNUC__) || defined(__clang__)
#define TAMSEL_HAVE_COMPUTED_GOTO 1
#define TAMSEL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define TAMSEL_LABEL_UNUSED __attribute__((unused))
#define TAMSEL_UNREACHABLE() __builtin_unreachable()
#else
#define TAMSEL_HAVE_COMPUTED_GOTO 0
#define TAMSEL_UNLIKELY(x) (x)
#define TAMSEL_LABEL_UNUSED
#define TAMSEL_UNREACHABLE() static_cast<void>(0)
#endif

static_assert(std::endian::native == std::endian::little, "the code is read as little-endian words");

namespace vormelvm {

namespace {

enum ELoopMode { kLoopWhileRunning, kLoopWhileContinue, kLoopSingle };

// The instructions the loop runs itself (vm/exec/handlers.h lists them too). The last six are
// fast paths in front of their handlers. None of them makes or frees a page (see SSlotCache).
// clang-format off
#define TAMSEL_INLINE_INSTRUCTIONS(X)                                                            \
    X(Push) X(Pop) X(PushGlobalPage) X(PushLocalPage) X(PushStructPage)                          \
    X(IntNegate) X(IntLogicalNot) X(IntBitNot) X(IntToBool) X(FloatToInt) X(IntToFloat)          \
    X(IntPlus) X(IntMinus) X(IntMultiplies) X(IntDivides) X(IntModulus)                          \
    X(IntBitAnd) X(IntBitOr) X(IntBitXor) X(IntLeftShift) X(IntRightShift)                       \
    X(IntLess) X(IntGreater) X(IntLessEqual) X(IntGreaterEqual) X(IntNotEqualTo) X(IntEqualTo)   \
    X(Jump) X(JumpIfZero) X(JumpIfNotZero) X(Ref) X(Assign)                                      \
    X(VariableInc) X(VariableDec) X(IntPlusAssign) X(IntMinusAssign)
// clang-format on

struct SDispatchTables {
    // Index kOpcodeCount stands for every number from kOpcodeCount up.
    InstructionHandler handlers[kOpcodeCount + 1] = {};
    uint32_t operandBytes[kOpcodeCount + 1] = {};
    // The instruction moves control (GetOpcodeControl): its handler is followed by the end check.
    bool movesControl[kOpcodeCount + 1] = {};
};

const SDispatchTables& GetDispatchTables() {
    static const SDispatchTables tables = [] {
        SDispatchTables t;
        for (int32_t i = 0; i < kOpcodeCount; ++i) {
            t.handlers[i] = exec::GetHandler(i);
            const int32_t size = GetInstructionSize(i);
            t.operandBytes[i] = size > 2 ? static_cast<uint32_t>(size - 2) : 0;
            t.movesControl[i] = GetOpcodeControl(i) != EControl::kNone;
        }
        return t;
    }();
    return tables;
}

inline uint32_t LoadOpcode(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline int32_t LoadWord(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Int arithmetic wraps; division and remainder by 0 give 0. INT_MIN / -1 gives INT_MIN (the
// wrapped quotient) and INT_MIN % -1 gives 0, where the hardware would trap.
inline int32_t IntAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t IntSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t IntMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t IntNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t IntDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return IntNeg(a);
    return a / b;
}
inline int32_t IntMod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
inline int32_t IntShl(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); }

// Truncation toward zero; NaN and values outside the int range give INT_MIN.
inline int32_t FloatBitsToInt(int32_t bits) {
    const float f = std::bit_cast<float>(bits);
    if (f >= -2147483648.0f && f < 2147483648.0f) return static_cast<int32_t>(f);
    return std::numeric_limits<int32_t>::min();
}
inline int32_t IntToFloatBits(int32_t i) { return std::bit_cast<int32_t>(static_cast<float>(i)); }

// The variable list of a page, by its kind (no virtual call: the loop asks after every handler).
inline CVarListPage* VarListOf(CPage* p) {
    if (!p) return nullptr;
    switch (p->GetKind()) {
    case kPageGlobal:
    case kPageFunc:
    case kPageArray:
    case kPageStruct: return static_cast<CVarListPage*>(p);
    default: return nullptr;
    }
}

// The slot (page, index) of a global or local page when the index is in range, else null.
// The loop keeps the last two pages it looked up (their word pointers); only handlers make or
// free pages, so the loop forgets them whenever a handler has run (RELOAD). An inline body that
// made, freed or resized a page would leave these pointers dangling: such an instruction must
// go through l_call, or call slots.Forget() right after the page changes.
struct SSlotCache {
    int32_t number[2] = {-2, -2};  // -2: no entry (-1 is "no page" in scripts)
    int32_t* words[2] = {nullptr, nullptr};
    uint32_t count[2] = {0, 0};
    // The number of a frame the loop has dropped but not yet handed back to the heap
    // (SLoopState::parkedFrame), which is no page to the script; -2 when there is none.
    int32_t parked = -2;
    // The delegate page the loop's delegate calls last found under delegateNumber (-2: none).
    // The loop's own instructions never release a delegate page, so it stays until a handler runs.
    int32_t delegateNumber = -2;
    CPage* delegate = nullptr;
    // Its first entry's plain frame when that entry is a function the loop may enter, else null
    // (its entries, too, change only in handlers).
    const SExecForm::SPlainFrame* delegateFirst = nullptr;

    // The counts go too: a script may name page -2 itself, which must then find no words
    // rather than the last page an entry held (it may be gone).
    void Forget() {
        number[0] = number[1] = -2;
        count[0] = count[1] = 0;
        delegateNumber = -2;
    }
    // The entry of a page that was released, if any.
    void Forget(int32_t page) {
        for (int i = 0; i < 2; ++i) {
            if (number[i] == page) {
                number[i] = -2;
                count[i] = 0;
            }
        }
        if (delegateNumber == page) delegateNumber = -2;
    }

    int32_t* Slot(CPellamVM& vm, int32_t page, int32_t index) {
        if (page == number[0]) return InRange(0, index);
        if (page == number[1]) return InRange(1, index);
        return Miss(vm, page, index);
    }
    // A count above zero always comes with its words: the callers' null checks then fold.
    int32_t* InRange(int e, int32_t index) const {
        if (static_cast<uint32_t>(index) >= count[e]) return nullptr;
        if (!words[e]) TAMSEL_UNREACHABLE();
        return words[e] + index;
    }

    // Any variable list (globals, locals, structs, arrays): the handlers treat them alike.
    int32_t* Miss(CPellamVM& vm, int32_t page, int32_t index) {
        if (page == parked) return nullptr;  // the handler that runs instead finds it released
        CVarListPage* list = VarListOf(vm.GetPageHeap().GetPage(page));
        if (!list) return nullptr;
        number[1] = number[0];
        words[1] = words[0];
        count[1] = count[0];
        number[0] = page;
        words[0] = list->GetWords();
        count[0] = words[0] ? static_cast<uint32_t>(list->GetWordCount()) : 0;
        return static_cast<uint32_t>(index) < count[0] ? words[0] + index : nullptr;
    }
};

// The words of one page the loop knows by number (the local page, the global page), looked up
// on first use after each RELOAD; the same lifetime rule as SSlotCache.
struct SPageWords {
    int32_t* words = nullptr;
    uint32_t count = 0;
    bool looked = false;

    void Forget() {
        words = nullptr;
        count = 0;
        looked = false;
    }
    // The page's words known already (a frame the loop made or returned to).
    void Set(CVarListPage& page) {
        words = page.GetWords();
        count = words ? static_cast<uint32_t>(page.GetWordCount()) : 0;
        looked = true;
    }
    int32_t* At(CPellamVM& vm, int32_t page, int32_t index) {
        if (static_cast<uint32_t>(index) < count) {
            // A count above zero always comes with its words: the callers' null checks then fold.
            if (!words) TAMSEL_UNREACHABLE();
            return words + index;
        }
        return Look(vm, page, index);
    }
    int32_t* Look(CPellamVM& vm, int32_t page, int32_t index) {
        if (looked) return nullptr;
        looked = true;
        CVarListPage* list = VarListOf(vm.GetPageHeap().GetPage(page));
        words = list ? list->GetWords() : nullptr;
        count = words ? static_cast<uint32_t>(list->GetWordCount()) : 0;
        return static_cast<uint32_t>(index) < count ? words + index : nullptr;
    }
};

// A plain frame the loop made (a call, a method call, a delegate entry) since the last handler
// ran. Until a handler runs nothing but the loop's own instructions touches the call stacks, so
// XReturn finds the frame as it was made: the call kind and the return offset on top, one
// reference, and for a method the this page pushed; only its string variables may hold pages by
// now (the loop's string instructions), which go with it.
//
// The newest such frames are not on the machine's call stacks yet (SLoopState::pushedCalls): a
// frame that returns before anything else looks at the stacks never goes there at all, and
// whatever looks (SYNC, a frame the loop enters without a record, a return the loop does not
// finish itself) pushes them first, oldest first (PushPendingFrames).
struct SInlineCall {
    CFuncPage* frame;
    CFuncPage* caller;
    const SExecForm::SPlainFrame* plain;
    // The method's struct page (null for a function) and the caller's current struct page.
    CPage* thisPage;
    CVarListPage* callerStruct;
    int32_t page;
    int32_t callerPage;
    int32_t depth;  // of the local-page stack with the frame on top, once it is there
    int32_t returnOffset;
    int32_t base;        // the frame's base on the value stack
    int32_t callerBase;  // the caller's
    // The loop's view of the caller's words (no handler ran since), field by field: a copy of
    // the whole structure is two overlapping moves, whose read back stalls.
    int32_t* callerWords;
    uint32_t callerCount;
    bool callerLooked;
};

// A delegate call of one entry that XPrepareCallDelegate began, kept for the step that ends it.
// It holds while the entry's frame, calls[call], returns through XReturn's own path to the jump
// back to the step: no handler ran since the start, so the delegate is as the start left it (its
// one entry taken, the call's hold on it) and the step needs none of its lookups. The words
// under the value are checked again: the entry may have popped and pushed past its own frame.
struct SDelegateEnd {
    int32_t call = -1;    // -1: none
    int32_t number = -1;  // the delegate's, under the value
    int32_t depth = 0;    // of the value stack once the entry has returned its value
    const SExecForm::SDelegateCall* type = nullptr;
    CPage* delegate = nullptr;
};

// The loop's state that only handlers change (RELOAD sets it).
struct SLoopState {
    SSlotCache slots;
    SPageWords locals, globals;
    int32_t localPage = -1, globalPage = -1;
    const uint8_t* codeEnd = nullptr;  // of the code being run
    CFuncPage* localFrame = nullptr;   // the page of localPage when known (set by calls and returns)
    // A frame XReturn dropped whose release is still to be done (slots.parked is its number,
    // never localPage's or globalPage's, so only the slot cache can be asked for it).
    // The heap would hand the next plain frame exactly this page under this number, so XCallFunc
    // takes it back as it is; anything else that needs the heap as it should be releases it first
    // (RELEASE_PARKED: SYNC, and the loop's own instructions that make, find or free pages).
    CFuncPage* parkedFrame = nullptr;
    // The string page whose last reference such a frame's variable held (the one its clearing
    // gives back last, so that after the frame's its number is the next one the heap hands out),
    // its release waiting too. Once a call took the frame back, the next string the loop makes
    // is this page with this number (CPageHeap::RemakeWaitingString); anything else releases it
    // first, then the frame, as the frame's clearing did. -1 when there is none.
    int32_t parkedString = -1;
    static constexpr int32_t kInlineCalls = 16;
    // How many entries of `calls` may be used: kInlineCalls, or 0 when the heap's releases do
    // not finish at once (CPageHeap::ReleasesFinishAtOnce() as of the last handler: the loop's
    // own releases never defer one nor run inside another, so only a handler changes it).
    int32_t inlineLimit = 0;
    int32_t inlineCalls = 0;  // entries of `calls` in use, innermost last
    int32_t pushedCalls = 0;  // of those, the ones on the machine's call stacks (the oldest)
    SInlineCall calls[kInlineCalls];
    // The running frame's base on the value stack (CPellamVM::FrameBase, pending frames counted).
    int32_t frameBase = 0;
    // Frames that can still be entered before a call stack is full, pending frames counted; 0
    // while the profiler runs (its calls are the handlers').
    int32_t frameRoom = 0;
    SDelegateEnd delegateEnd;
};

// Room on the call stacks a call pushes, as SLoopState::frameRoom counts it.
int32_t FrameRoom(const SCallStack& frames, const SCallStack& kinds, const SCallStack& returns, bool profiling) {
    if (profiling) return 0;
    return SCallStack::kCapacity - std::max({frames.Depth(), kinds.Depth(), returns.Depth()});
}

// The page of that number when it is of that kind (GetPageOfKind without the call).
template <class TPage>
TPage* PageOfKind(CPageHeap& heap, int32_t number, EPageKind kind) {
    CPage* page = heap.GetPage(number);
    return page && page->GetKind() == kind ? static_cast<TPage*>(page) : nullptr;
}

// The delegate page of that number, which the slot cache then keeps.
CDelegatePage* CachedDelegateOf(CPageHeap& heap, const SExecForm& exec, SLoopState* st, int32_t number) {
    auto* delegate = PageOfKind<CDelegatePage>(heap, number, kPageDelegate);
    if (delegate) {
        st->slots.delegateNumber = number;
        st->slots.delegate = delegate;
        const SDelegateEntry first = delegate->EntryCount() > 0 ? delegate->EntryAt(0) : SDelegateEntry();
        st->slots.delegateFirst = first.object == -1 && first.function > 0 ? exec.PlainFrame(first.function) : nullptr;
    }
    return delegate;
}

// The same pointer, which the optimizer can no longer trace to its object.
template <class T>
T* HideFromOptimizer(T* p) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(p));
#endif
    return p;
}

}  // namespace

bool IsComputedGotoAvailable() { return TAMSEL_HAVE_COMPUTED_GOTO != 0; }

struct SDispatchAccess {
    // The frames the loop entered and has not put on the call stacks yet, oldest first, as
    // CallFunc and CallMethod would have pushed them (see SInlineCall).
    static void PushPendingFrames(CPellamVM& vm, SLoopState* st) {
        for (int32_t i = st->pushedCalls; i < st->inlineCalls; ++i) {
            SInlineCall& call = st->calls[i];
            vm.m_frameBases[vm.m_localPageStack.Depth()] = call.base;
            *vm.m_localPageStack.top++ = call.page;
            *vm.m_callKindStack.top++ = call.thisPage ? kCallMethod : kCallScript;
            *vm.m_returnStack.top++ = call.returnOffset;
            call.depth = vm.m_localPageStack.Depth();
        }
        vm.m_currentLocalPage = st->calls[st->inlineCalls - 1].frame;
        st->pushedCalls = st->inlineCalls;
    }

    // A push when the stack is full, under the instruction that pushes (the loop's own ones set
    // no current opcode): false, nothing pushed, when the stack is at its bound (reported).
    static bool PushGrowing(CPellamVM& vm, int32_t value, uint32_t opcode) {
        const int32_t outer = vm.m_currentOpcode;
        vm.m_currentOpcode = static_cast<int32_t>(opcode);
        const bool pushed = vm.m_stack.PushBack(value);
        vm.m_currentOpcode = outer;
        return pushed;
    }

    template <int kMode, bool kCareful>
    static void LoopSwitch(CPellamVM& vm, uint16_t firstOpcode);
#if TAMSEL_HAVE_COMPUTED_GOTO
    template <int kMode, bool kCareful>
    static void LoopGoto(CPellamVM& vm, uint16_t firstOpcode);
#endif

    template <int kMode, bool kCareful>
    static void Loop(CPellamVM& vm, uint16_t firstOpcode) {
#if TAMSEL_HAVE_COMPUTED_GOTO
        if (vm.m_dispatch == EDispatch::kComputedGoto) {
            LoopGoto<kMode, kCareful>(vm, firstOpcode);
            return;
        }
#endif
        LoopSwitch<kMode, kCareful>(vm, firstOpcode);
    }

    template <int kMode>
    static void Drive(CPellamVM& vm) {
        while (kMode == kLoopWhileRunning ? vm.m_runState == kRunning : vm.m_continue != 0) {
            if (vm.m_attention)
                Loop<kMode, true>(vm, 0);
            else
                Loop<kMode, false>(vm, 0);
        }
    }
};

#define TAMSEL_LOOP_NAME LoopSwitch
#define TAMSEL_LOOP_GOTO 0
#include "vm/exec/dispatch.inc"
#undef TAMSEL_LOOP_NAME
#undef TAMSEL_LOOP_GOTO

#if TAMSEL_HAVE_COMPUTED_GOTO
#define TAMSEL_LOOP_NAME LoopGoto
#define TAMSEL_LOOP_GOTO 1
#include "vm/exec/dispatch.inc"
#undef TAMSEL_LOOP_NAME
#undef TAMSEL_LOOP_GOTO
#endif

void CPellamVM::Execute(uint16_t opcode) { SDispatchAccess::Loop<kLoopSingle, true>(*this, opcode); }

void CPellamVM::RunWhileRunning() { SDispatchAccess::Drive<kLoopWhileRunning>(*this); }

void CPellamVM::RunWhileContinue() { SDispatchAccess::Drive<kLoopWhileContinue>(*this); }

namespace exec {

InstructionHandler GetHandler(int32_t opcode) {
    switch (opcode) {
#define TAMSEL_HANDLER(name) \
    case op::name: return &name;
        TAMSEL_HANDLER(IntPlusAssign)
        TAMSEL_HANDLER(IntMinusAssign)
        TAMSEL_HANDLER(IntMultipliesAssign)
        TAMSEL_HANDLER(IntDividesAssign)
        TAMSEL_HANDLER(IntModulusAssign)
        TAMSEL_HANDLER(IntBitAndAssign)
        TAMSEL_HANDLER(IntBitOrAssign)
        TAMSEL_HANDLER(IntBitXorAssign)
        TAMSEL_HANDLER(IntLeftShiftAssign)
        TAMSEL_HANDLER(IntRightShiftAssign)
        TAMSEL_HANDLER(F_PLUSA)
        TAMSEL_HANDLER(F_MINUSA)
        TAMSEL_HANDLER(F_MULA)
        TAMSEL_HANDLER(F_DIVA)
        TAMSEL_HANDLER(FloatNegate)
        TAMSEL_HANDLER(FloatPlus)
        TAMSEL_HANDLER(FloatMinus)
        TAMSEL_HANDLER(FloatMultiplies)
        TAMSEL_HANDLER(FloatDivides)
        TAMSEL_HANDLER(FloatLess)
        TAMSEL_HANDLER(FloatGreater)
        TAMSEL_HANDLER(FloatLessEqual)
        TAMSEL_HANDLER(FloatGreaterEqual)
        TAMSEL_HANDLER(FloatNotEqualTo)
        TAMSEL_HANDLER(FloatEqualTo)
        TAMSEL_HANDLER(StringPlus)
        TAMSEL_HANDLER(StringPlusAssign)
        TAMSEL_HANDLER(StringModulus)
        TAMSEL_HANDLER(StringNotEqualTo)
        TAMSEL_HANDLER(StringEqualTo)
        TAMSEL_HANDLER(StringLess)
        TAMSEL_HANDLER(StringGreater)
        TAMSEL_HANDLER(StringLessEqual)
        TAMSEL_HANDLER(StringGreaterEqual)
        TAMSEL_HANDLER(ToString)
        TAMSEL_HANDLER(Duplicate)
        TAMSEL_HANDLER(Rotate)
        TAMSEL_HANDLER(Ref)
        TAMSEL_HANDLER(Assign)
        TAMSEL_HANDLER(VariableInc)
        TAMSEL_HANDLER(VariableDec)
        TAMSEL_HANDLER(VariableSwap)
        TAMSEL_HANDLER(StringAssign)
        TAMSEL_HANDLER(StructAssign)
        TAMSEL_HANDLER(ArrayAssign)
        TAMSEL_HANDLER(OptionalAssign)
        TAMSEL_HANDLER(CharRef)
        TAMSEL_HANDLER(CharAssign)
        TAMSEL_HANDLER(NewString)
        TAMSEL_HANDLER(NewStruct)
        TAMSEL_HANDLER(ArrayAlloc)
        TAMSEL_HANDLER(ArrayNumof)
        TAMSEL_HANDLER(PageCopy)
        TAMSEL_HANDLER(PageInc)
        TAMSEL_HANDLER(PageDec)
        TAMSEL_HANDLER(PushParentPage)
        TAMSEL_HANDLER(RefEqualTo)
        TAMSEL_HANDLER(RefNotEqualTo)
        TAMSEL_HANDLER(As)
        TAMSEL_HANDLER(Switch)
        TAMSEL_HANDLER(StringSwitch)
        TAMSEL_HANDLER(Assert)
        TAMSEL_HANDLER(FunctionStart)
        TAMSEL_HANDLER(FunctionEnd)
        TAMSEL_HANDLER(EndOfFile)
        TAMSEL_HANDLER(Message)
        TAMSEL_HANDLER(CallFunc)
        TAMSEL_HANDLER(CallMethod)
        TAMSEL_HANDLER(Return)
        TAMSEL_HANDLER(CallDelegate)
        TAMSEL_HANDLER(DelegateAssign)
        TAMSEL_HANDLER(DelegatePlusAssign)
        TAMSEL_HANDLER(NewDelegateFromMethod)
        TAMSEL_HANDLER(DelegateMinusAssign)
        TAMSEL_HANDLER(PrepareCallDelegate)
        TAMSEL_HANDLER(NewDelegate)
        TAMSEL_HANDLER(StringToMethod)
        TAMSEL_HANDLER(DelegatePlus)
        TAMSEL_HANDLER(DelegateMinus)
        TAMSEL_HANDLER(CallHll)
#undef TAMSEL_HANDLER
    default: return nullptr;
    }
}

}  // namespace exec

}  // namespace vormelvm
