// Calls, returns and call frames: the call instructions, Return, the frame stacks, the nested
// interpreter through which native code runs a script function, and the script callbacks that
// native code calls by index.
//
// A frame is one entry on the local-page, call-kind and return-offset stacks, plus one on the
// this-page stack for a method. Pushing a frame counts one reference on the local page's parent
// page (the local page itself starts with its own single reference); pushing a this page counts
// one on the struct page. Popping gives back exactly these.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/thread/fatalend.h"
#include "vm/exec/argumentkinds.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/hllvalue.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/page.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

namespace vormelvm {
namespace {

std::string WithName(const char* utf8Message, const SFunctionInfo& function) {
    return common::Cp932(utf8Message) + function.name;
}

std::string WithNumber(const char* utf8Format, int32_t number) {
    return common::FormatString(common::Cp932(utf8Format), number);
}

// The running frame's page number (-1 for none), the parent of a closure the call enters.
int32_t CallerPage(const CPellamVM& vm) { return vm.LocalPageStack().Empty() ? -1 : vm.LocalPageStack().Top(); }

// The depths of every stack the nested interpreter touches, taken before it builds its frame.
struct SEntryState {
    uint32_t valueDepth;
    int32_t localPages;
    int32_t callKinds;
    int32_t returnOffsets;
    int32_t thisPages;
    const uint8_t* ip;
};

SEntryState TakeEntryState(const CPellamVM& vm) {
    return {vm.Stack().size,          vm.LocalPageStack().Depth(), vm.CallKindStack().Depth(),
            vm.ReturnStack().Depth(), vm.ThisPageStack().Depth(),  vm.Ip()};
}

// Takes every stack back to the depths of `state`, giving back the references of the frames and
// this pages above it, and puts the instruction pointer back. Words a cut-short run left on the
// value stack are dropped as they are (a temporary page among them stays allocated: safe, since
// nothing can name it any more without the words).
void Unwind(CPellamVM& vm, const SEntryState& state) {
    if (vm.ThisPageStack().Depth() > state.thisPages) {
        while (vm.ThisPageStack().Depth() > state.thisPages) {
            int32_t page = -1;
            vm.ThisPageStack().Pop(page);
            vm.GetPageHeap().ReleasePage(page);
        }
        vm.RefreshCurrentStructPage();
    }
    while (vm.LocalPageStack().Depth() > state.localPages) vm.PopFrame();
    if (vm.CallKindStack().Depth() > state.callKinds)
        vm.CallKindStack().top = vm.CallKindStack().entries + state.callKinds;
    if (vm.ReturnStack().Depth() > state.returnOffsets)
        vm.ReturnStack().top = vm.ReturnStack().entries + state.returnOffsets;
    if (vm.Stack().size > state.valueDepth) vm.Stack().size = state.valueDepth;
    vm.Ip() = state.ip;
}

// Undoes a PushThisPage that pushed the page but found no struct page behind it: that entry holds
// no reference.
void DropUnreferencedThisPage(CPellamVM& vm, int32_t depthBefore) {
    if (vm.ThisPageStack().Depth() > depthBefore) {
        int32_t page = -1;
        vm.ThisPageStack().Pop(page);
        vm.RefreshCurrentStructPage();
    }
}

// An object value passed by value moves into the callee's parameter slot, which releases it when
// the frame goes, while the native record releases its own reference after the call: the slot
// gets a reference of its own. References count theirs in the binding.
void AddValueArgumentReferences(CPageHeap& heap, const CHLLValue& value) {
    if (value.type == kTypeOptional) {
        if (value.inner) AddValueArgumentReferences(heap, *value.inner);
        return;
    }
    if (IsPageHoldingType(value.type) && !IsReferenceType(value.type) && value.page >= 0) heap.AddPageRef(value.page);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

bool CPellamVM::RefreshCurrentLocalPage() {
    if (m_localPageStack.Empty() || m_localPageStack.Top() == -1) {
        m_currentLocalPage = nullptr;
        return true;
    }
    const int32_t page = m_localPageStack.Top();
    m_currentLocalPage = m_heap.GetFuncPage(page);
    if (!m_currentLocalPage) return ErrorStop(WithNumber("ローカルページの取得に失敗しました\nページ番号 = %d", page));
    return true;
}

bool CPellamVM::RefreshCurrentStructPage() {
    if (m_thisPageStack.Empty()) {
        m_currentStructPage = nullptr;
        return true;
    }
    const int32_t page = m_thisPageStack.Top();
    CPage* structPage = m_heap.GetPageOfKind(page, kPageStruct);
    m_currentStructPage = structPage ? structPage->AsVarList() : nullptr;
    if (!m_currentStructPage) return ErrorStop(WithNumber("構造体ページの取得に失敗しました\nページ番号 = %d", page));
    return true;
}

bool CPellamVM::PushFrame(int32_t localPage) { return PushFrame(localPage, m_heap.GetFuncPage(localPage)); }

bool CPellamVM::PushFrame(int32_t localPage, CFuncPage* page) {
    if (m_localPageStack.Full()) return ErrorStop(common::Cp932("関数呼び出しの深さ制限に到達しました"));
    if (!page) return false;
    const int32_t parent = page->GetParentPage();
    if (parent != -1) m_heap.AddPageRef(parent);
    if (m_profiling) m_profiler.Enter(page->GetFunction() ? page->GetFunction()->number : -1);
    m_frameBases[m_localPageStack.Depth()] = static_cast<int32_t>(m_stack.size);
    m_localPageStack.Push(localPage);
    // The new top is the page just found: no second lookup.
    m_currentLocalPage = page;
    return true;
}

bool CPellamVM::PopFrame() {
    int32_t localPage = -1;
    if (!m_localPageStack.Pop(localPage)) return false;
    // The popped page is released even when the page below cannot be found, so that it does not
    // stay allocated with nothing naming it.
    const bool refreshed = RefreshCurrentLocalPage();
    CFuncPage* page = m_heap.GetFuncPage(localPage);
    if (!page) return false;
    if (m_profiling && page->GetFunction()) {
        const SFunctionInfo* caller = m_currentLocalPage ? m_currentLocalPage->GetFunction() : nullptr;
        m_profiler.Leave(m_profiler.GetFunctionEntry(page->GetFunction()->number), caller ? caller->number : -1);
    }
    const int32_t parent = page->GetParentPage();
    if (parent != -1) m_heap.ReleasePage(parent);
    return m_heap.ReleasePage(localPage) && refreshed;
}

bool CPellamVM::PushThisPage(int32_t structPage) {
    if (!m_thisPageStack.Push(structPage)) return ErrorStop(common::Cp932("関数呼び出しの深さ制限に到達しました"));
    CPage* page = m_heap.GetPageOfKind(structPage, kPageStruct);
    m_currentStructPage = page ? page->AsVarList() : nullptr;
    if (!m_currentStructPage)
        return ErrorStop(WithNumber("構造体ページの取得に失敗しました\nページ番号 = %d", structPage));
    m_heap.AddPageRef(structPage);
    return true;
}

namespace {

// The part of EnterFunction and EnterMethod after the page is made: push the frame (and the this
// page), bind, push the call kind and the return offset, jump. A failure takes back what it built,
// so the call stacks stay paired; the page is released.
bool EnterFrame(CPellamVM& vm, const SFunctionInfo& function, int32_t localPage, CFuncPage* page, int32_t structPage,
                const int32_t* words, int32_t kind) {
    // Until the last step only the frame and the this page are pushed (the value stack, the other
    // call stacks and the instruction pointer stay as they are, and nothing here runs script), so
    // their two depths are all a failure needs from before; the rest is read when it fails.
    const int32_t localPages = vm.LocalPageStack().Depth();
    const int32_t thisPages = vm.ThisPageStack().Depth();
    const auto before = [&] {
        SEntryState state = TakeEntryState(vm);
        state.localPages = localPages;
        state.thisPages = thisPages;
        return state;
    };
    if (!vm.PushFrame(localPage, page)) {
        if (vm.LocalPageStack().Depth() == localPages)
            vm.GetPageHeap().ReleasePage(localPage);
        else
            Unwind(vm, before());
        return false;
    }
    if (kind == kCallMethod && !vm.PushThisPage(structPage)) {
        DropUnreferencedThisPage(vm, thisPages);
        Unwind(vm, before());
        return false;
    }
    if (function.parameterWords > 0 && !vm.CurrentLocalPage()->BindArguments(words, function.parameterWords)) {
        Unwind(vm, before());
        return false;
    }
    if (vm.CallKindStack().Full() || vm.ReturnStack().Full()) {
        Unwind(vm, before());
        return vm.ErrorStop(common::Cp932("関数呼び出しの深さ制限に到達しました"));
    }
    vm.CallKindStack().Push(kind);
    vm.ReturnStack().Push(vm.CodeOffset());
    // The callers checked the address (FunctionStartsInCode).
    vm.Ip() = vm.CodeBase() + function.address;
    return true;
}

}  // namespace

bool CPellamVM::EnterFunction(const SFunctionInfo* function, const int32_t* words, int32_t wordCount,
                              int32_t parentPage) {
    if (!function || wordCount < function->parameterWords || !FunctionStartsInCode(*function)) return false;
    const int32_t localPage = m_heap.NewFuncPage(function);
    if (localPage < 0) return false;
    CFuncPage* page = m_heap.GetFuncPage(localPage);
    if (function->flag) page->SetParentPage(parentPage);
    return EnterFrame(*this, *function, localPage, page, -1, words, kCallScript);
}

bool CPellamVM::EnterMethod(const SFunctionInfo* function, int32_t structPage, const int32_t* words, int32_t wordCount,
                            int32_t parentPage) {
    // Fewer words than the function binds would read past the arguments.
    if (!function || wordCount < function->parameterWords || !FunctionStartsInCode(*function)) return false;
    const int32_t localPage = m_heap.NewFuncPage(function);
    if (localPage < 0) return false;
    CFuncPage* page = m_heap.GetFuncPage(localPage);
    page->SetThisPage(structPage);
    if (function->flag) page->SetParentPage(parentPage);
    return EnterFrame(*this, *function, localPage, page, structPage, words, kCallMethod);
}

// ---------------------------------------------------------------------------------------------
// The nested interpreter

CHLLArg& CPellamVM::RunSubroutine(CHLLArg& result, const SFunctionInfo* function, int32_t structPage,
                                  const std::vector<CHLLValue>& args) {
    static constexpr const char* kName = "RunSubroutine";
    result.Release();
    if (!function) {
        NamedError(kName, common::Cp932("関数情報の取得に失敗しました"));
        return result;
    }
    // A machine that was stopped runs nothing more: the stop was reported, and the nested loop
    // would not run anyway. While it runs (state 0) the flag only matters to nested loops.
    if (m_runState == kRunning) m_continue = 1;
    if (!m_continue || m_runState == kStopped) return result;
    if (!FunctionStartsInCode(*function, kName)) return result;
    // Native code's values must bind as the function declares them, before anything is built.
    if (const std::optional<SArgumentMismatch> mismatch = FindArgumentMismatch(*function, args)) {
        NamedError(kName,
                   WithName("引数の設定に失敗しました\n関数名 = ", *function) + DescribeMismatch(*function, *mismatch));
        return result;
    }

    const bool method = structPage >= 0;
    const SEntryState state = TakeEntryState(*this);

    const int32_t localPage = m_heap.NewFuncPage(function);
    if (localPage < 0) {
        NamedError(kName, WithName(method ? "メソッドページの作成に失敗しました\n関数名 = "
                                          : "関数ページの作成に失敗しました\n関数名 = ",
                                   *function));
        return result;
    }
    CFuncPage* page = m_heap.GetFuncPage(localPage);
    if (!page) {
        NamedError(kName, WithName("関数ページの取得に失敗しました\n関数名 = ", *function));
        return result;
    }
    if (method) page->SetThisPage(structPage);
    if (function->flag) page->SetParentPage(GetCurrentLocalPage());
    if (!PushFrame(localPage)) {
        if (m_localPageStack.Depth() == state.localPages)
            m_heap.ReleasePage(localPage);
        else
            Unwind(*this, state);
        NamedError(kName, WithName("ローカルページのプッシュに失敗しました\n関数名 = ", *function));
        return result;
    }
    if (method && !PushThisPage(structPage)) {
        DropUnreferencedThisPage(*this, state.thisPages);
        Unwind(*this, state);
        NamedError(kName, common::Cp932("構造体ページ番号のプッシュに失敗しました"));
        return result;
    }
    if (!m_callKindStack.Push(kCallFromNative) || !m_returnStack.Push(CodeOffset())) {
        Unwind(*this, state);
        ErrorStop(common::Cp932("関数呼び出しの深さ制限に到達しました"));
        return result;
    }
    m_ip = m_codeBase + function->address;

    // The argument words, last word first. The count must match the function's parameters
    // exactly: more or fewer would shift every argument into the wrong slot.
    std::vector<int32_t> words;
    bool laidOut = true;
    for (const CHLLValue& value : args) laidOut = laidOut && value.AppendWords(words);
    if (!laidOut || words.size() != static_cast<size_t>(std::max(function->parameterWords, 0))) {
        Unwind(*this, state);
        NamedError(kName, WithName("引数の設定に失敗しました\n関数名 = ", *function));
        return result;
    }
    std::reverse(words.begin(), words.end());
    for (const CHLLValue& value : args) AddValueArgumentReferences(m_heap, value);
    if (function->parameterWords > 0 && !m_currentLocalPage->BindArguments(words.data(), function->parameterWords)) {
        Unwind(*this, state);
        NamedError(kName, WithName("引数の設定に失敗しました\n関数名 = ", *function));
        return result;
    }

    // Native code entering script takes an end another thread handed over, as a call does: a
    // library that runs script functions over and over (a count's predicate, a sort's comparator,
    // the destructors of what it frees) may be all a busy script does.
    if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
    RunWhileContinue();

    // The callee's Return (call kind 3) took its frame off, put the instruction pointer back and
    // ended the loop. Anything else ended the loop early: an error (already reported, the machine
    // paused) or the end of the machine. Then the callee's frames are unwound and the continue
    // flag stays as the stop left it, so that the stop holds for the loops outside as well.
    const bool returned = m_localPageStack.Depth() == state.localPages && m_callKindStack.Depth() == state.callKinds &&
                          m_returnStack.Depth() == state.returnOffsets &&
                          m_thisPageStack.Depth() == state.thisPages + (method ? 1 : 0);
    if (!returned) {
        Unwind(*this, state);
        return result;
    }
    m_continue = 1;
    if (method) {
        // The kind-3 Return leaves the this page; it is ours to drop.
        int32_t thisPage = -1;
        m_thisPageStack.Pop(thisPage);
        m_heap.ReleasePage(thisPage);
        RefreshCurrentStructPage();
    }

    // The result lies on top of what the interrupted instruction had; words below the entry depth
    // are not the callee's and are never taken.
    const int32_t resultWords = CHLLArg::StackWordsOf(function->returnType);
    const uint32_t available = m_stack.size > state.valueDepth ? m_stack.size - state.valueDepth : 0;
    if (resultWords >= 0 && static_cast<uint32_t>(resultWords) <= available)
        result = CHLLArg(function->returnType, m_stack);
    if (m_stack.size > state.valueDepth) m_stack.size = state.valueDepth;
    if (!result.IsValid()) NamedError(kName, WithName("戻り値の取得に失敗しました\n関数名 = ", *function));
    return result;
}

CHLLArg& CPellamVM::RunMethod(CHLLArg& result, int32_t function, int32_t structPage,
                              const std::vector<CHLLValue>& args) {
    const SFunctionInfo* info = m_codeModel.GetFunction(function);
    if (!info) {
        result.Release();
        NamedError("RunMethod", WithNumber("関数情報の取得に失敗しました\n関数番号 = %d", function));
        return result;
    }
    return RunSubroutine(result, info, structPage, args);
}

CHLLArg& CPellamVM::RunFunction(CHLLArg& result, int32_t callback, const std::vector<CHLLValue>& args) {
    if (static_cast<uint32_t>(callback) >= m_boundCallbacks.size() ||
        !m_boundCallbacks[static_cast<size_t>(callback)]) {
        result.Release();
        NamedError("RunFunction", WithNumber("関数情報の取得に失敗しました\n関数ID = %d", callback));
        return result;
    }
    return RunSubroutine(result, m_boundCallbacks[static_cast<size_t>(callback)], -1, args);
}

// ---------------------------------------------------------------------------------------------
// Script callbacks

bool CPellamVM::BindCallback(std::string_view name, int32_t returnType, const std::vector<int32_t>& parameterTypes) {
    const std::string quoted(name);
    auto fail = [&](const char* utf8Format, auto... numbers) {
        return ErrorStop(common::FormatString(common::Cp932(utf8Format), quoted, numbers...));
    };
    std::vector<CObjType> types;
    types.reserve(parameterTypes.size());
    for (int32_t code : parameterTypes) types.emplace_back(code);
    int32_t number = -1;
    if (!m_codeModel.FindFunctionBySignature(MakeSignature(name, types), number))
        return fail("関数【 %s 】の情報取得に失敗しました");
    const SFunctionInfo* function = m_codeModel.GetFunction(number);
    if (!function) return fail("関数【 %s 】の情報取得に失敗しました\n関数番号 = %d", number);
    if (function->returnType.GetCode() != returnType)
        return fail("関数【 %s 】の戻り値の型が一致しません\n要求型 = %d, 実装型 = %d", returnType,
                    function->returnType.GetCode());

    std::vector<int32_t> expected;
    for (int32_t code : parameterTypes) {
        // A nullable parameter cannot be expected: native code has no way to pass one.
        if (code == kTypeOptional)
            return ErrorStop(common::Cp932("関数【 ") + quoted +
                             common::Cp932(" 】の引数の型にnull許容型が指定されましたが、この型は利用できません"));
        expected.push_back(code);
        switch (code) {
        case kTypeRefInt:
        case kTypeRefFloat:
        case kTypeRefBool:
        case kTypeRef:
        case kTypeRefOptional:
        case kTypeStructSlotRef:
        case kTypeRefEnum:
            expected.push_back(kTypeVoid);  // the index word
            break;
        default: break;
        }
    }
    const auto expectedWords = static_cast<int32_t>(expected.size());
    if (expectedWords != function->parameterWords)
        return fail("関数【 %s 】の引数の数が一致しません\n要求数 = %d, 実装数 = %d", expectedWords,
                    function->parameterWords);
    for (int32_t i = 0; i < expectedWords; ++i) {
        const int32_t declared = static_cast<size_t>(i) < function->variables.size()
                                     ? function->variables[static_cast<size_t>(i)].type.GetCode()
                                     : kTypeUnset;
        if (expected[static_cast<size_t>(i)] != declared)
            return fail("関数【 %s 】の第%d引数の型が一致しません\n要求型 = %d, 実装型 = %d", i + 1,
                        expected[static_cast<size_t>(i)], declared);
    }
    m_boundCallbacks.push_back(function);
    return true;
}

bool CPellamVM::BindMessageCallbacks() {
    m_boundCallbacks.clear();
    return BindCallback("message", kTypeVoid, {kTypeInt, kTypeInt, kTypeString}) &&
           BindCallback("message::detail::GetMessageSpeedRate", kTypeFloat, {}) &&
           BindCallback("message::detail::GetReadMessageTextColor", kTypeVoid, {kTypeRefInt, kTypeRefInt, kTypeRefInt});
}

namespace {

constexpr int32_t kMessageCallback = 0;
constexpr int32_t kSpeedRateCallback = 1;
constexpr int32_t kTextColorCallback = 2;

}  // namespace

CHLLArg CallMessage(CPellamVM& vm, int32_t number, int32_t count, std::string_view text) {
    std::vector<CHLLValue> args(3);
    args[0].InitInt(number);
    args[1].InitInt(count);
    args[2].InitString(text);
    CHLLArg result;
    vm.RunFunction(result, kMessageCallback, args);
    return result;
}

CHLLArg CallMessage(int32_t number, int32_t count, std::string_view text) {
    CPellamVM* vm = GetVM();
    return vm ? CallMessage(*vm, number, count, text) : CHLLArg();
}

CHLLArg CallGetMessageSpeedRate(CPellamVM& vm) {
    CHLLArg result;
    vm.RunFunction(result, kSpeedRateCallback, {});
    return result;
}

CHLLArg CallGetMessageSpeedRate() {
    CPellamVM* vm = GetVM();
    return vm ? CallGetMessageSpeedRate(*vm) : CHLLArg();
}

CHLLArg CallGetReadMessageTextColor(CPellamVM& vm, int32_t& red, int32_t& green, int32_t& blue) {
    CHLLArg result;
    {
        // The records write the script's values back into the variables when they go.
        std::vector<CHLLValue> args(3);
        args[0].InitNativeRefInt(&red);
        args[1].InitNativeRefInt(&green);
        args[2].InitNativeRefInt(&blue);
        vm.RunFunction(result, kTextColorCallback, args);
    }
    return result;
}

CHLLArg CallGetReadMessageTextColor(int32_t& red, int32_t& green, int32_t& blue) {
    CPellamVM* vm = GetVM();
    return vm ? CallGetReadMessageTextColor(*vm, red, green, blue) : CHLLArg();
}

// ---------------------------------------------------------------------------------------------
// Instructions

namespace exec {

void ReportTooFew(CPellamVM& vm, const char* instruction, const std::string& failure, int64_t words,
                  int32_t available) {
    vm.NamedError(instruction, failure + common::FormatString(common::Cp932("\n引数が足りません\n要求数 = %d, "
                                                                            "呼び出し元の値の数 = %d"),
                                                              words, std::max(available, 0)));
}

void CallFunc(CPellamVM& vm) {
    const int32_t number = vm.ReadOperand();
    const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number);
    if (!function) {
        vm.NamedError("CallFunc", WithNumber("関数情報の取得に失敗しました\n関数番号 = %d", number));
        return;
    }
    if (!vm.FunctionStartsInCode(*function, "CallFunc")) return;
    const int32_t count = function->parameterWords;
    if (CallerPushedTooFew(vm, "CallFunc", count,
                           [&] { return WithName("関数呼び出しに失敗しました\n関数名 = ", *function); }))
        return;
    // The caller's own words are on the stack: the check above counted them.
    if (count < 0) [[unlikely]] {
        vm.RequireDepth(count);  // reports the count
        return;
    }
    CArgumentWords words(count);
    vm.PopWordsUnchecked(words.Data(), count);
    if (!vm.EnterFunction(function, words.Data(), count, CallerPage(vm)))
        vm.NamedError("CallFunc", WithName("関数呼び出しに失敗しました\n関数名 = ", *function));
}

void CallMethod(CPellamVM& vm) {
    static constexpr const char* kName = "CallMethod";
    const int32_t count = vm.ReadOperand();
    // The arguments, the function number and the struct page, all the caller's own.
    if (count >= 0 && CallerPushedTooFew(vm, kName, int64_t{count} + 2,
                                         [] { return common::Cp932("メソッド呼び出しに失敗しました"); }))
        return;
    // The arguments, the function number and the struct page are there: the check above counted
    // them as the caller's own.
    if (count < 0) [[unlikely]] {
        vm.RequireDepth(-1);  // reports the count
        return;
    }
    // Fewer argument words than the method's parameters: refused by name before anything is
    // popped, as a call with too few words of its own is.
    const int32_t number = vm.Stack().buffer[vm.Stack().size - 1 - static_cast<uint32_t>(count)];
    const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number);
    if (function && count < function->parameterWords) [[unlikely]] {
        ReportTooFew(vm, kName, WithName("メソッド呼び出しに失敗しました\n関数名 = ", *function),
                     function->parameterWords, count);
        return;
    }
    CArgumentWords words(count);
    vm.PopWordsUnchecked(words.Data(), count);
    vm.PopUnchecked();  // the function number, read above
    if (!function) {
        vm.NamedError(kName, WithNumber("関数情報の取得に失敗しました\n関数番号 = %d", number));
        return;
    }
    if (!vm.FunctionStartsInCode(*function, kName)) return;
    const int32_t structPage = vm.PopUnchecked();
    if (structPage == -1) {
        vm.NamedError(kName, WithName("NULLオブジェクトからメソッドが呼び出されました\n関数名 = ", *function));
        return;
    }
    if (!vm.EnterMethod(function, structPage, words.Data(), count, CallerPage(vm)))
        vm.NamedError(kName, WithName("メソッド呼び出しに失敗しました\n関数名 = ", *function));
}

void Return(CPellamVM& vm) {
    static constexpr const char* kName = "Return";
    if (vm.CallKindStack().Empty()) {
        vm.NamedError(kName, common::Cp932("状態が枯渇しました"));
        return;
    }
    const int32_t kind = vm.CallKindStack().Top();
    if (kind == kCallBottom) return;
    if (kind == kCallMethod && !vm.ThisPageStack().Empty()) {
        if (vm.GetPageHeap().ReleasePage(vm.ThisPageStack().Top())) {
            int32_t page = -1;
            vm.ThisPageStack().Pop(page);
            vm.RefreshCurrentStructPage();
        }
    }
    int32_t popped = 0;
    vm.CallKindStack().Pop(popped);
    if (!vm.PopFrame()) {
        vm.NamedError(kName, common::Cp932("ローカルページのポップと解放に失敗しました"));
        return;
    }
    if (vm.LocalPageStack().Empty()) {
        vm.NamedError(kName, common::Cp932("ローカルページの取得に失敗しました"));
        return;
    }
    int32_t offset = 0;
    if (!vm.ReturnStack().Pop(offset)) {
        vm.NamedError(kName, common::Cp932("IP_Popを実行できません"));
        return;
    }
    if (offset == -2) {
        vm.SetContinue(false);
    } else if (offset == -1) {
        if (vm.Stack().size > 0) --vm.Stack().size;
        vm.DeleteGlobals();
        vm.ErrorStop(common::Cp932("main関数の処理が終わりました"));
    } else {
        // Offsets on the stack were taken from the instruction pointer; a resumed image may
        // bring others, so the range is still checked.
        const auto codeSize = static_cast<uint32_t>(vm.CodeEnd() - vm.CodeBase());
        if (static_cast<uint32_t>(offset) > codeSize) {
            vm.JumpTo(offset);  // reports the address
            return;
        }
        vm.Ip() = vm.CodeBase() + offset;
        if (kind == kCallFromNative) vm.SetContinue(false);
    }
}

}  // namespace exec
}  // namespace vormelvm
