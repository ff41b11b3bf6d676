// The library call: pops the declared arguments into records, runs the library's dispatcher (or
// the DLL export through the native call), pushes the result and releases the arguments.
//
// A call that fails after its arguments were popped still pushes the declared result's empty
// value, so the stack stays balanced for the code after it if the player continues.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/hllnative.h"
#include "vm/hllvalue.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/page.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

namespace vormelvm::exec {

namespace {

constexpr int32_t kTypeHllParamByRef = 75;
namespace hllcall {
constexpr int32_t kGenericByRef = 0x10000;
constexpr int32_t kGenericOptional = 0x20000;
}  // namespace hllcall
constexpr int32_t kGenericImmediateByRef = 0x10001;

// The declared type's words, each empty: 0 for immediates, a new empty string for a string, an
// empty optional for an optional, no page (-1) for everything else.
void PushEmptyValue(CPellamVM& vm, const CObjType& type) {
    const int32_t code = type.GetCode();
    if (IsImmediateType(code)) {
        vm.Push(0);
        return;
    }
    if (code == kTypeString) {
        vm.Push(vm.GetPageHeap().NewStringPage(""));
        return;
    }
    const int32_t words = type.SlotCount();
    if (code == kTypeOptional && words > 0) {
        for (int32_t i = 1; i < words; ++i) vm.Push(-1);
        vm.Push(1);
        return;
    }
    for (int32_t i = 0; i < words; ++i) vm.Push(-1);
}

// The flags word of a record of a generic parameter (declared 74 or 75).
int32_t GenericFlags(int32_t code, int32_t generic) {
    return code == kTypeHllParam                        ? generic
           : (generic & hllcall::kGenericOptional) != 0 ? kGenericImmediateByRef
                                                        : (generic | hllcall::kGenericByRef);
}

// Fills a fresh record as CHLLArg(type, stack, flags) would, in place.
void PopHllArgument(CPellamVM& vm, const CObjType& declared, int32_t generic, CHLLArg& arg) {
    const int32_t code = declared.GetCode();
    if (code == kTypeHllParam || code == kTypeHllParamByRef) {
        arg.type.SetCode(kTypeHllParam);
        arg.type.SetNumber(-1);
        arg.type.GetSubTypes().clear();
        arg.flags = GenericFlags(code, generic);
    } else {
        // Most declared types have no sub-types: no list to copy.
        if (declared.HasFirstSubType() || arg.type.HasFirstSubType()) {
            arg.type = declared;
        } else {
            arg.type.SetCode(code);
            arg.type.SetNumber(declared.GetNumber());
        }
        arg.flags = 0;
    }
    arg.value = 0;
    arg.page = -1;
    arg.index = 0;
    // A declared immediate is one word (CHLLArg::Pop's first case, without the call).
    memory::CFastIntVector& stack = vm.Stack();
    if (code != kTypeHllParam && code != kTypeHllParamByRef && IsImmediateType(code) && stack.size > 0) {
        arg.value = stack.buffer[--stack.size];
        return;
    }
    arg.Pop(stack);
}

// The argument lists of the calls in progress, one per nesting level (a library may run script
// code that calls a library again), kept with their records so that a call allocates nothing.
// Between calls every record is released (the unset type, no page).
class CArgumentLists {
public:
    // A list of count records. Each level keeps one list per short count, so that calls with
    // different counts in turn (a game's frame loop) do not shrink and regrow one list.
    std::vector<CHLLArg>& Take(size_t count) {
        if (m_depth == m_levels.size()) m_levels.push_back(std::make_unique<SLevel>());
        SLevel& level = *m_levels[m_depth++];
        std::vector<CHLLArg>& list = count < level.bySize.size() ? level.bySize[count] : level.longer;
        if (list.size() != count) list.resize(count);
        return list;
    }
    void Give(std::vector<CHLLArg>& list) {
        for (CHLLArg& arg : list) {
            if (arg.page < 0 && !arg.type.HasFirstSubType()) {
                // Release's work on a record that holds no page and no sub-types.
                arg.type.SetCode(kTypeUnset);
                arg.type.SetNumber(-1);
                arg.flags = 0;
            } else {
                arg.Release();
            }
        }
        --m_depth;
    }

private:
    struct SLevel {
        std::array<std::vector<CHLLArg>, 8> bySize;
        std::vector<CHLLArg> longer;
    };
    // Each level where it was made: taken lists stay where they are while deeper ones are added.
    std::vector<std::unique_ptr<SLevel>> m_levels;
    size_t m_depth = 0;
};

thread_local CArgumentLists t_argumentLists;

// Last declared first off the stack; the list ends in declaration order. The records release
// their pages when the lease ends, after the result was pushed.
class CArgumentLease {
public:
    CArgumentLease(CPellamVM& vm, const SHllFunctionInfo& function, int32_t generic)
        : lists(t_argumentLists), args(lists.Take(function.argumentTypes.size())) {
        for (size_t i = args.size(); i-- > 0;) PopHllArgument(vm, function.argumentTypes[i], generic, args[i]);
    }
    // Declared immediates without sub-types, all on the stack: PopHllArgument's first case for
    // each, without asking.
    struct SImmediates {};
    CArgumentLease(CPellamVM& vm, const SHllFunctionInfo& function, SImmediates)
        : lists(t_argumentLists), args(lists.Take(function.argumentTypes.size())) {
        memory::CFastIntVector& stack = vm.Stack();
        for (size_t i = args.size(); i-- > 0;) {
            const CObjType& declared = function.argumentTypes[i];
            CHLLArg& arg = args[i];
            arg.type.SetCode(declared.GetCode());
            arg.type.SetNumber(declared.GetNumber());
            arg.flags = 0;
            arg.value = stack.buffer[--stack.size];
            arg.page = -1;
            arg.index = 0;
        }
    }
    ~CArgumentLease() { lists.Give(args); }
    CArgumentLease(const CArgumentLease&) = delete;
    CArgumentLease& operator=(const CArgumentLease&) = delete;

    CArgumentLists& lists;  // this thread's, looked up once
    std::vector<CHLLArg>& args;
};

constexpr const char kCallFailed[] = "HLL関数の呼び出しに失敗しました\nHLL名 = %s\n\nHLL関数名 = %s";

std::string CallFailure(std::string_view library, std::string_view function) {
    return common::FormatString(common::Cp932(kCallFailed), library, function);
}

void ReportCall(CPellamVM& vm, const char* utf8Format, const SHllLibraryInfo& library,
                const SHllFunctionInfo& function) {
    vm.NamedError("CallHll",
                  common::FormatString(common::Cp932(utf8Format), library.name.c_str(), function.name.c_str()));
}

// A call takes its arguments only from the words its caller pushed itself, as a script call
// does, and every page a value argument hands over to its record (which releases it after the
// call) must be a page of the argument's kind or no page: a word of a frame further out, or of
// another kind, would be released as if the call owned it (the caller's own string, its frame).
// Refused before anything is popped, with nothing pushed: the caller's frame stays as it was.
bool ArgumentsRefused(CPellamVM& vm, const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                      int32_t generic) {
    static const CObjType kGeneric(kTypeHllParam, -1);
    const std::vector<CObjType>& types = function.argumentTypes;
    const int32_t available = vm.FrameValueCount();
    const memory::CFastIntVector& stack = vm.Stack();
    CPageHeap& heap = vm.GetPageHeap();
    int64_t words = 0;  // of the arguments after the one looked at, the last argument's on top
    int32_t wrongKind = 0;
    for (size_t i = types.size(); i-- > 0;) {
        const CObjType& declared = types[i];
        const int32_t code = declared.GetCode();
        if (code != kTypeHllParam && code != kTypeHllParamByRef && IsImmediateType(code)) {
            ++words;
            continue;
        }
        const bool generic74 = code == kTypeHllParam || code == kTypeHllParamByRef;
        const CObjType& type = generic74 ? kGeneric : declared;
        const int32_t flags = generic74 ? GenericFlags(code, generic) : 0;
        const int32_t own = std::max(CHLLArg::StackWordsOf(type, flags), 0);  // a type that pops nothing
        const int32_t object = CHLLArg::HandedOverObjectCode(type, flags);
        // The page is the argument's deepest word: its only word, or the one under an optional's tag.
        const int64_t pageDepth = words + own;
        words += own;
        if (object == 0 || wrongKind != 0 || pageDepth > available || own == 0) continue;
        const int32_t page = stack.buffer[stack.size - static_cast<uint32_t>(pageDepth)];
        const EPageKind kind = object == kTypeString   ? kPageString
                               : object == kTypeStruct ? kPageStruct
                               : object == kTypeArray  ? kPageArray
                                                       : kPageDelegate;
        if (page != -1 && !heap.GetPageOfKind(page, kind)) wrongKind = static_cast<int32_t>(i) + 1;
    }
    if (words > available) {
        ReportTooFew(vm, "CallHll", CallFailure(library.name, function.name), words, available);
        return true;
    }
    if (wrongKind != 0) {
        vm.NamedError("CallHll", CallFailure(library.name, function.name));
        return true;
    }
    return false;
}

// The running library call for the reports that name it, the outer one back at the end.
class CLibraryCallScope {
public:
    CLibraryCallScope(CPellamVM& vm, const SHllLibraryInfo& library, const SHllFunctionInfo& function)
        : m_vm(vm), m_outer(vm.SwapLibraryCall({&library, &function})) {}
    ~CLibraryCallScope() { m_vm.SwapLibraryCall(m_outer); }
    CLibraryCallScope(const CLibraryCallScope&) = delete;
    CLibraryCallScope& operator=(const CLibraryCallScope&) = delete;

private:
    CPellamVM& m_vm;
    CPellamVM::SLibraryCall m_outer;
};

// The library's dispatcher on the popped arguments, its result pushed (or the declared type's
// empty value, the failure reported).
inline void RunDispatcher(CPellamVM& vm, const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                          int32_t functionNumber, std::vector<CHLLArg>& args) {
    bool pushed = false;
    {
        const CLibraryCallScope scope(vm, library, function);
        // The result record goes (write-back, then its own page reference) before the
        // arguments, leaving the stack the result's only owner.
        CHLLValue result;
        CHLLValue* filled = library.dispatcher(&result, static_cast<uint32_t>(functionNumber), args);
        pushed = filled && filled->PushToStack(vm.Stack());
    }
    if (!pushed) {
        ReportCall(vm, kCallFailed, library, function);
        PushEmptyValue(vm, function.returnType);
    }
}

}  // namespace

void CallHllImmediates(CPellamVM& vm, const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                       int32_t functionNumber) {
    CArgumentLease lease(vm, function, CArgumentLease::SImmediates{});
    if (!lease.args.empty() && !GetValueHeap()) {
        ReportCall(vm, kCallFailed, library, function);
        PushEmptyValue(vm, function.returnType);
        return;
    }
    RunDispatcher(vm, library, function, functionNumber, lease.args);
}

void CallHll(CPellamVM& vm) {
    const int32_t libraryNumber = vm.ReadOperand();
    const int32_t functionNumber = vm.ReadOperand();
    const int32_t generic = vm.ReadOperand();

    // Counted and timed from here to the return, whichever way the call ends: the resume
    // save and load and the failed look-ups too.
    struct SProfileScope {
        CPellamVM& vm;
        int32_t library, function;
        bool timed;
        SProfileScope(CPellamVM& v, int32_t l, int32_t f) : vm(v), library(l), function(f), timed(v.Profiling()) {
            if (timed) vm.Profiler().EnterLibrary(library, function);
        }
        ~SProfileScope() {
            if (!timed) return;
            const CFuncPage* page = vm.CurrentLocalPage();
            const int32_t caller = page && page->GetFunction() ? page->GetFunction()->number : -1;
            vm.Profiler().Leave(vm.Profiler().GetLibraryEntry(library, function), caller);
        }
    } profileScope(vm, libraryNumber, functionNumber);

    // The resume save and load capture and replace the machine itself, so the machine carries
    // them out instead of the library.
    if (vm.GetCodeModelRef().IsResumeCall(libraryNumber, functionNumber)) {
        // Key, name and (for the save) an int reference: four words, or two.
        const bool save = functionNumber == 0;
        if (CallerPushedTooFew(vm, "CallHll", save ? 4 : 2,
                               [&] { return CallFailure("system", save ? "ResumeSave" : "ResumeLoad"); }))
            return;
        if (save)
            vm.ResumeSave();
        else
            vm.ResumeLoad();
        return;
    }

    const SHllLibraryInfo* library = vm.GetCodeModelRef().GetHllLibrary(libraryNumber);
    if (!library) {
        vm.NamedError("CallHll",
                      common::FormatString(common::Cp932("HLL情報の取得に失敗しました\nHLL番号 = %d"), libraryNumber));
        return;
    }
    const SHllFunctionInfo* function = vm.GetCodeModelRef().GetHllFunction(libraryNumber, functionNumber);
    if (!function) {
        vm.NamedError("CallHll", common::FormatString(
                                     common::Cp932("HLL関数情報の取得に失敗しました\nHLL名 = %s\nHLL関数番号 = %d"),
                                     library->name.c_str(), functionNumber));
        return;
    }

    if (ArgumentsRefused(vm, *library, *function, generic)) return;
    CArgumentLease lease(vm, *function, generic);
    std::vector<CHLLArg>& args = lease.args;

    // Without a value heap every argument would read as 0: a host that never installed its
    // machine fails here instead of computing with zeros. A call without arguments reads
    // nothing and goes on (a result that needs the heap fails on its own when pushed).
    if (!args.empty() && !GetValueHeap()) {
        ReportCall(vm, kCallFailed, *library, *function);
        PushEmptyValue(vm, function->returnType);
        return;
    }

    if (library->dispatcher) {
        RunDispatcher(vm, *library, *function, functionNumber, args);
        return;  // the argument records release their pages
    }

    CHLLValue result;
    std::string error;
    EDllCallStatus status;
    {
        const CLibraryCallScope scope(vm, *library, *function);
        status = CallDllFunction(*library, *function, args, result, error);
    }
    if (status != EDllCallStatus::kCalled) {
        vm.NamedError("CallHll", error);
    }
    // An export gives an int, float, bool or string; any other declared result, and a refused
    // call, get the declared type's empty value so that the stack matches the declaration.
    const int32_t code = function->returnType.GetCode();
    if (result.type != code || !result.PushToStack(vm.Stack())) PushEmptyValue(vm, function->returnType);
}

}  // namespace vormelvm::exec
