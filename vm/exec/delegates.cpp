// Delegate instructions: making delegates, binding a function, assigning, combining and
// subtracting them, looking a function up by name for a delegate type, and the delegate call.
//
// A delegate call keeps its state on the value stack between its steps: the argument words, the
// delegate page number and the return value of the entry called last (or the placeholder). Every
// page-owning word there is owned exactly once: each step hands the arguments it popped to the
// entry's local page and leaves fresh copies for the next step; a return value is released only
// once it has been replaced. The delegate page itself is held (one reference) from
// PrepareCallDelegate to the step that ends the call, so that an entry which drops the last other
// owner of the delegate cannot make its number name another page while the call still runs.
// The hold is the heap's call hold: resume images leave it out, so they carry the script's own
// counts, and a call resumed from an image (which holds nothing) gives nothing back at its end.
#include <optional>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/api/objtype.h"
#include "vm/exec/argumentkinds.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/pageheap.h"

namespace vormelvm {

namespace {

constexpr const char kNewPageFailed[] = "新しいdelegateページの作成に失敗しました";
constexpr const char kNoDelegatePage[] = "delegateページの取得に失敗しました\nページ番号 = %d";
constexpr const char kAddMethodFailed[] = "メソッドの追加に失敗しました\n構造体ページ番号 = %d\n関数番号 = %d";
constexpr const char kCopyFailed[] = "delegateのコピーに失敗しました\nコピー元ページ番号 = %d\nコピー先ページ番号 = %d";
constexpr const char kPlusFailed[] = "delegateページの加算に失敗しました\n加算元ページ番号 = %d\n加算先ページ番号 = %d";
constexpr const char kMinusFailed[] =
    "delegateページの減算に失敗しました\n減算元ページ番号 = %d\n減算先ページ番号 = %d";
constexpr const char kReleaseFailed[] = "delegateページの削除に失敗しました\nページ番号 = %d";
constexpr const char kNoDelegateType[] = "delegate型情報の取得に失敗しました\ndelegate型番号 = %d";
constexpr const char kDefaultPushFailed[] =
    "ダミーの戻り値のプッシュに失敗しました\n型名 = %s\n型番号 = %d\n型補助番号 = %d";
constexpr const char kReturnPopFailed[] = "戻り値のポップに失敗しました\n型名 = %s\n型番号 = %d";
constexpr const char kReturnReleaseFailed[] = "戻り値の削除に失敗しました\n型名 = %s\n型番号 = %d";
constexpr const char kArgumentCopyFailed[] = "引数のコピーに失敗しました\ndelegate型名 = ";
constexpr const char kArgumentReleaseFailed[] = "引数の削除に失敗しました\ndelegate型名 = ";
namespace delegates {
constexpr const char kNoFunction[] = "関数情報の取得に失敗しました\n関数番号 = %d";
}  // namespace delegates
constexpr const char kFunctionCallFailed[] = "関数の呼び出しに失敗しました\n関数名 = ";
constexpr const char kMethodCallFailed[] = "メソッドの呼び出しに失敗しました\n関数名 = ";
constexpr const char kDelegateCallFailed[] = "delegateの呼び出しに失敗しました\ndelegate型名 = ";
constexpr const char kNoReturnValue[] = "\n関数が戻り値を返しませんでした\n戻り値の型 = %s";

bool IsObjectValueCode(int32_t code) {
    return code == kTypeString || code == kTypeStruct || code == kTypeDelegate || code == kTypeArray;
}

// The page a value of `type` owns, or -1: the page of a string, struct, array or delegate value,
// or of an optional of one that holds a value. `wordAt` gives the value's i-th word.
template <class WordAt>
int32_t OwnedPage(const CObjType& type, WordAt wordAt) {
    const int32_t code = type.GetCode();
    if (IsObjectValueCode(code)) return wordAt(0);
    if (code == kTypeOptional) {
        const int32_t k = type.SlotCount();
        if (k < 2 || wordAt(k - 1) != 0) return -1;
        return IsObjectValueCode(type.BaseCode()) ? wordAt(0) : -1;
    }
    return -1;
}

void ReportTyped(CPellamVM& vm, std::string_view name, const char* utf8Format, const CObjType& type) {
    vm.NamedError(name, common::FormatString(common::Cp932(utf8Format), type.TypeName(), type.GetCode()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values of a type on the stack

bool CPellamVM::PushDefaultValue(const CObjType& type) {
    const int32_t code = type.GetCode();
    int32_t page = -1;
    switch (code) {
    case kTypeVoid: return true;
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum: Push(0); return true;
    case kTypeString: page = m_heap.NewStringPage(); break;
    case kTypeStruct: page = m_heap.NewStructPage(type.GetNumber(), true); break;
    case kTypeArray:
        if (!type.HasFirstSubType()) return false;
        page = m_heap.NewArrayPage(type.FirstSubType());
        break;
    case kTypeDelegate: page = m_heap.NewDelegatePage(); break;
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeStructSlotRef:
    case kTypeRefEnum:
        Push(-1);
        Push(0);
        return true;
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeRefArray: Push(-1); return true;
    case kTypeRef: {
        const int32_t k = type.HasFirstSubType() ? type.RefSlotCount() : -1;
        if (k != 1 && k != 2) return false;
        Push(-1);
        if (k == 2) Push(0);
        return true;
    }
    case kTypeOptional: {
        const int32_t k = type.SlotCount();
        if (k < 1 || k > 3) return false;
        for (int32_t i = 0; i < k - 1; ++i) Push(-1);
        Push(type.OptionalDepth() + 1);
        return true;
    }
    default: return false;
    }
    if (page < 0) return false;
    Push(page);
    return true;
}

bool CPellamVM::PopValueWords(const CObjType& type, SValueWords& out) {
    out = SValueWords{};
    const int32_t code = type.GetCode();
    if (code == kTypeVoid) return true;
    const int32_t k = type.SlotCount();
    if (k < 1 || k > 3 || StackDepth() < k) return false;
    out.count = k;
    for (int32_t i = k - 1; i >= 0; --i) out.words[i] = PopUnchecked();
    return true;
}

void CPellamVM::PushValueWords(const SValueWords& value) {
    for (int32_t i = 0; i < value.count; ++i) Push(value.words[i]);
}

bool CPellamVM::ReleaseValueWords(const CObjType& type, const SValueWords& value) {
    if (value.count < 1) return true;
    const int32_t page = OwnedPage(type, [&](int32_t i) { return i < value.count ? value.words[i] : -1; });
    return page == -1 || m_heap.ReleasePage(page);
}

bool CPellamVM::CopyArgumentWords(const SFunctionInfo& delegateType, const int32_t* words, int32_t* copies) {
    const int32_t n = delegateType.parameterWords;
    bool ok = true;
    // Word j of the parameters (in declaration order) lies at n - 1 - j.
    auto wordAt = [&](int32_t j) { return j >= 0 && j < n ? words[n - 1 - j] : -1; };
    for (int32_t j = 0; j < n; ++j) copies[n - 1 - j] = wordAt(j);
    for (int32_t j = 0; j < n && static_cast<size_t>(j) < delegateType.variables.size(); ++j) {
        const CObjType& type = delegateType.variables[static_cast<size_t>(j)].type;
        const int32_t page = OwnedPage(type, [&](int32_t i) { return wordAt(j + i); });
        if (page == -1) continue;
        const int32_t copy = m_heap.ClonePage(page);
        if (copy < 0) ok = false;
        copies[n - 1 - j] = copy < 0 ? -1 : copy;
    }
    return ok;
}

bool CPellamVM::ReleaseArgumentWords(const SFunctionInfo& delegateType, const int32_t* words) {
    const int32_t n = delegateType.parameterWords;
    bool ok = true;
    auto wordAt = [&](int32_t j) { return j >= 0 && j < n ? words[n - 1 - j] : -1; };
    for (int32_t j = 0; j < n && static_cast<size_t>(j) < delegateType.variables.size(); ++j) {
        const CObjType& type = delegateType.variables[static_cast<size_t>(j)].type;
        const int32_t page = OwnedPage(type, [&](int32_t i) { return wordAt(j + i); });
        if (page != -1 && !m_heap.ReleasePage(page)) ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Instructions

namespace exec {

namespace {

// The delegate page of a number, or null after the report.
CDelegatePage* FindDelegate(CPellamVM& vm, int32_t number, std::string_view name) {
    CDelegatePage* page = vm.GetPageHeap().GetDelegatePage(number);
    if (!page) ReportNamed(vm, name, kNoDelegatePage, number);
    return page;
}

enum class EAssignKind { kAssign, kPlus, kMinus };

// ref s → s on the shape of StringAssign; the variable keeps its own page number.
void AssignDelegate(CPellamVM& vm, const char* name, EAssignKind kind) {
    if (!vm.RequireDepth(3)) return;
    const int32_t source = vm.PopUnchecked();
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    vm.Push(source);
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    int32_t target = -1;
    if (!list || !list->GetWord(index, target)) {
        vm.OutOfRangeError(name, page, index);
        return;
    }
    CDelegatePage* s = nullptr;
    CDelegatePage* d = nullptr;
    if (kind == EAssignKind::kAssign) {
        if (!(d = FindDelegate(vm, target, name)) || !(s = FindDelegate(vm, source, name))) return;
    } else {
        if (!(s = FindDelegate(vm, source, name)) || !(d = FindDelegate(vm, target, name))) return;
    }
    switch (kind) {
    case EAssignKind::kAssign:
        // Assigning a delegate to itself keeps its entries (Clear would empty the source too).
        if (s == d) return;
        if (!d->Clear() || !d->AppendAll(*s)) ReportNamed(vm, name, kCopyFailed, source, target);
        return;
    case EAssignKind::kPlus:
        if (!d->AppendAll(*s)) ReportNamed(vm, name, kPlusFailed, source, target);
        return;
    case EAssignKind::kMinus:
        if (!d->RemoveEntriesOf(*s)) ReportNamed(vm, name, kMinusFailed, source, target);
        return;
    }
}

// d1 d2 → d1: d2 is combined into d1 and released.
void CombineDelegates(CPellamVM& vm, const char* name, bool plus) {
    if (!vm.RequireDepth(2)) return;
    const int32_t d2 = vm.PopUnchecked();
    int32_t d1 = -1;
    vm.Peek(d1);
    CDelegatePage* second = FindDelegate(vm, d2, name);
    if (!second) return;
    CDelegatePage* first = FindDelegate(vm, d1, name);
    if (!first) return;
    if (plus) {
        if (!first->AppendAll(*second)) ReportNamed(vm, name, kPlusFailed, d2, d1);
    } else if (!first->RemoveEntriesOf(*second)) {
        ReportNamed(vm, name, kMinusFailed, d2, d1);
    }
    if (!vm.GetPageHeap().ReleasePage(d2)) ReportNamed(vm, name, kReleaseFailed, d2);
}

// Do the two types describe the same parameter or return type?
bool SameType(const CObjType& a, const CObjType& b) { return a.Equals(b); }

// Does the function take the delegate type's parameters and give its return type?
bool MatchesDelegateType(const SFunctionInfo& function, const SFunctionInfo& delegateType) {
    if (!SameType(function.returnType, delegateType.returnType)) return false;
    if (function.parameterWords != delegateType.parameterWords) return false;
    for (int32_t i = 0; i < delegateType.parameterWords; ++i) {
        const auto k = static_cast<size_t>(i);
        if (k >= function.variables.size() || k >= delegateType.variables.size()) return false;
        if (!SameType(function.variables[k].type, delegateType.variables[k].type)) return false;
    }
    return true;
}

}  // namespace

void NewDelegate(CPellamVM& vm) {
    const int32_t page = vm.GetPageHeap().NewDelegatePage();
    if (page < 0) ReportNamed(vm, "NewDelegate", kNewPageFailed);
    vm.Push(page);
}

void NewDelegateFromMethod(CPellamVM& vm) {
    static constexpr const char* kName = "NewDelegateFromMethod";
    if (!vm.RequireDepth(2)) return;
    const int32_t function = vm.PopUnchecked();
    const int32_t object = vm.PopUnchecked();
    const int32_t page = vm.GetPageHeap().NewDelegatePage();
    vm.Push(page);
    if (page < 0) return ReportNamed(vm, kName, kNewPageFailed);
    CDelegatePage* delegate = FindDelegate(vm, page, kName);
    if (delegate && !delegate->Set(object, function)) ReportNamed(vm, kName, kAddMethodFailed, object, function);
}

void StringToMethod(CPellamVM& vm) {
    const int32_t type = vm.ReadOperand();
    if (!vm.RequireDepth(1)) return;
    const std::string name = TakeStringOperand(vm, "StringToMethod");
    const SFunctionInfo* delegateType = vm.GetCodeModelRef().GetDelegate(type);
    int32_t found = 0;
    if (delegateType) {
        std::vector<CObjType> parameters;
        for (int32_t i = 0; i < delegateType->parameterWords && static_cast<size_t>(i) < delegateType->variables.size();
             ++i)
            parameters.push_back(delegateType->variables[static_cast<size_t>(i)].type);
        int32_t number = -1;
        if (vm.GetCodeModelRef().FindFunctionBySignature(MakeSignature(name, parameters), number)) {
            const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number);
            if (function && MatchesDelegateType(*function, *delegateType)) found = number;
        }
    }
    vm.Push(found);
}

void DelegateAssign(CPellamVM& vm) { AssignDelegate(vm, "DelegateAssign", EAssignKind::kAssign); }
void DelegatePlusAssign(CPellamVM& vm) { AssignDelegate(vm, "DelegatePlusAssign", EAssignKind::kPlus); }
void DelegateMinusAssign(CPellamVM& vm) { AssignDelegate(vm, "DelegateMinusAssign", EAssignKind::kMinus); }
void DelegatePlus(CPellamVM& vm) { CombineDelegates(vm, "DelegatePlus", true); }
void DelegateMinus(CPellamVM& vm) { CombineDelegates(vm, "DelegateMinus", false); }

void PrepareCallDelegate(CPellamVM& vm) {
    static constexpr const char* kName = "PrepareCallDelegate";
    const int32_t typeNumber = vm.ReadOperand();
    const SFunctionInfo* delegateType = vm.GetCodeModelRef().GetDelegate(typeNumber);
    if (!delegateType) return ReportNamed(vm, kName, kNoDelegateType, typeNumber);
    const int32_t n = delegateType->parameterWords < 0 ? 0 : delegateType->parameterWords;
    // The delegate and its arguments are the caller's own, as a call's are.
    if (CallerPushedTooFew(vm, kName, int64_t{n} + 1,
                           [&] { return common::Cp932(kDelegateCallFailed) + delegateType->name; }))
        return;
    if (!vm.RequireDepth(n + 1)) return;
    CArgumentWords words(n);
    PopInto(vm.Stack(), words.Data(), n);
    const int32_t d = vm.PopUnchecked();
    if (CDelegatePage* page = vm.GetPageHeap().GetDelegatePage(d)) {
        page->BeginCall();
        // The call's own hold, given back by the step that ends the call.
        vm.GetPageHeap().HoldForCall(d);
    } else {
        ReportNamed(vm, kName, kNoDelegatePage, d);
    }
    PushReversed(vm.Stack(), words.Data(), n);
    vm.Push(d);
    const CObjType& returnType = delegateType->returnType;
    if (!vm.PushDefaultValue(returnType)) {
        vm.NamedError(kName, common::FormatString(common::Cp932(kDefaultPushFailed), returnType.TypeName(),
                                                  returnType.GetCode(), returnType.GetNumber()));
        // Words that own nothing stand in for the value, so that CallDelegate still finds d under it.
        const int32_t k = returnType.GetCode() == kTypeVoid ? 0 : returnType.SlotCount();
        for (int32_t i = 0; i < k && i < 3; ++i) vm.Push(-1);
    }
}

void CallDelegate(CPellamVM& vm) {
    static constexpr const char* kName = "CallDelegate";
    const int32_t typeNumber = vm.ReadOperand();
    const int32_t endAddress = vm.ReadOperand();
    const SFunctionInfo* delegateType = vm.GetCodeModelRef().GetDelegate(typeNumber);
    if (!delegateType) return ReportNamed(vm, kName, kNoDelegateType, typeNumber);
    const CObjType& returnType = delegateType->returnType;
    const std::string& typeName = delegateType->name;
    const int32_t n = delegateType->parameterWords < 0 ? 0 : delegateType->parameterWords;
    // The arguments, the delegate and the value so far, all put there in the caller's frame (by
    // PrepareCallDelegate, or by this step and the entry that returned to it).
    const int32_t valueWords = returnType.GetCode() == kTypeVoid ? 0 : returnType.SlotCount();
    const int64_t stepWords = int64_t{n} + 1 + valueWords;
    if (const int32_t available = vm.FrameValueCount(); stepWords > available) [[unlikely]] {
        if (available >= stepWords - valueWords) {
            // The arguments and the delegate are there, the value is not: the entry that ran last
            // returned without one (the placeholder of PrepareCallDelegate is always there).
            vm.NamedError(kName, common::Cp932(kDelegateCallFailed) + typeName +
                                     common::FormatString(common::Cp932(kNoReturnValue), returnType.TypeName()));
        } else {
            ReportTooFew(vm, kName, common::Cp932(kDelegateCallFailed) + typeName, stepWords, available);
        }
        return;
    }

    CPellamVM::SValueWords previous;
    if (!vm.PopValueWords(returnType, previous)) return ReportTyped(vm, kName, kReturnPopFailed, returnType);
    if (!vm.RequireDepth(n + 1)) {
        vm.PushValueWords(previous);
        return;
    }
    const int32_t d = vm.PopUnchecked();
    CDelegatePage* page = vm.GetPageHeap().GetDelegatePage(d);
    if (!page) ReportNamed(vm, kName, kNoDelegatePage, d);
    CArgumentWords words(n);
    PopInto(vm.Stack(), words.Data(), n);

    int32_t object = -1, function = 0, captured = -1;
    if (page && page->NextCallEntry(object, function, captured)) {
        CArgumentWords copies(n);
        if (!vm.CopyArgumentWords(*delegateType, words.Data(), copies.Data()))
            vm.NamedError(kName, common::Cp932(kArgumentCopyFailed) + typeName);
        PushReversed(vm.Stack(), copies.Data(), n);
        vm.Push(d);
        // An entry that cannot run is skipped with the previous value kept alive on the stack;
        // that value is released only once an entry has taken its place.
        if (function <= 0) {
            vm.PushValueWords(previous);
            vm.ReleaseArgumentWords(*delegateType, words.Data());
            return;
        }
        const SFunctionInfo* info = vm.GetCodeModelRef().GetFunction(function);
        const bool objectMissing = object != -1 && !vm.GetPageHeap().GetPageOfKind(object, kPageStruct);
        // The entry may be any function a script set: its parameters must bind the words as the
        // delegate type passes them.
        const std::optional<SArgumentMismatch> mismatch =
            info ? FindParameterMismatch(*info, *delegateType) : std::nullopt;
        const bool runnable = info && info->parameterWords == n && !objectMissing && !mismatch;
        if (!runnable || !vm.FunctionStartsInCode(*info, kName)) {
            // A function of another parameter shape would bind the words into the wrong slots; a
            // method needs its struct page; a start outside the code was reported by the check.
            // Checked here, so that the arguments are released once.
            if (!info)
                ReportNamed(vm, kName, delegates::kNoFunction, function);
            else if (!runnable)
                vm.NamedError(kName, common::Cp932(objectMissing ? kMethodCallFailed : kFunctionCallFailed) +
                                         info->name + (mismatch ? DescribeMismatch(*info, *mismatch) : ""));
            vm.PushValueWords(previous);
            vm.ReleaseArgumentWords(*delegateType, words.Data());
            return;
        }
        const bool entered = object == -1 ? vm.EnterFunction(info, words.Data(), n, captured)
                                          : vm.EnterMethod(info, object, words.Data(), n, captured);
        if (!entered) {
            // The call machinery has stopped the machine; the words it may have bound are its own.
            vm.NamedError(kName, common::Cp932(object == -1 ? kFunctionCallFailed : kMethodCallFailed) + info->name);
            vm.PushValueWords(previous);
            return;
        }
        if (!vm.ReleaseValueWords(returnType, previous)) ReportTyped(vm, kName, kReturnReleaseFailed, returnType);
        return;
    }

    // No entry left (or no page): the last arguments go, the last value stays, the hold goes.
    if (!vm.ReleaseArgumentWords(*delegateType, words.Data()))
        vm.NamedError(kName, common::Cp932(kArgumentReleaseFailed) + typeName);
    vm.PushValueWords(previous);
    if (page) vm.GetPageHeap().DropCallHold(d);
    vm.JumpTo(endAddress);
}

}  // namespace exec
}  // namespace vormelvm
