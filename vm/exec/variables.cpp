// Variables, references and assignment: the handlers that read and write slots of variable-list
// pages, copy page values, count page references and work on single string characters.
//
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/api/objtype.h"
#include "vm/bounds.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm::exec {

namespace {

namespace variables {
constexpr const char kNoPage[] = "ページの取得に失敗しました\nページ番号 = %d";
constexpr const char kNoStringPage[] = "文字列ページの取得に失敗しました\nページ番号 = %d";
}  // namespace variables
constexpr const char kStringCopyFailed[] =
    "文字列ページの確保に失敗しました\nコピー元ページ番号 = %d\nコピー先ページ番号 = %d";
namespace variables {
constexpr const char kUnsupportedType[] = "未対応の型です\n型番号 = %d";
}  // namespace variables
constexpr const char kUnsupportedKind[] = "未対応の型特性です\n型特性番号 = %d";
constexpr const char kCloneFailed[] = "ページのコピーに失敗しました\nページ番号 = %d";
constexpr const char kAddRefFailed[] = "ページの参照カウンタの加算に失敗しました\nページ番号 = %d";
constexpr const char kCharOutOfRange[] = "範囲外アクセスエラー\n(Page = %d, Index = %d)";
constexpr const char kNoStringConstant[] = "存在しない文字列データです\n文字列番号 = %d";
constexpr const char kNewStringFailed[] = "文字列ページの生成に失敗しました";
constexpr const char kNoParentPage[] = "親関数ページの取得に失敗しました\nページ番号 = %d";
constexpr const char kBadWordCount[] = "語数が不正です\n語数 = %d";
constexpr const char kNoStructPage[] = "構造体ページの取得に失敗しました\nページ番号 = %d";
// The destination's message of StructAssign repeats the word, as the player has always seen it.
constexpr const char kNoStructPageDestination[] = "構造体ページの取得に失敗しました\nページ番号番号 = %d";
constexpr const char kStructCopyFailed[] =
    "構造体のコピーに失敗しました\nコピー元ページ番号 = %d\nコピー先ページ番号 = %d";
constexpr const char kNewStructFailed[] = "構造体ページの作成に失敗しました\n構造体番号 = %d";
constexpr const char kNewStructFailedWithFunction[] =
    "構造体ページの作成に失敗しました\n構造体番号 = %d\n関数番号 = %d";
constexpr const char kNoFunction[] = "関数情報の取得に失敗しました\n関数番号 = %d";
constexpr const char kConstructorEntryFailed[] = "コンストラクタ呼び出しに失敗しました";
constexpr const char kNoStructInfo[] = "構造体情報の取得に失敗しました\nページ番号 = %d";
constexpr const char kNoArrayPage[] = "配列ページの取得に失敗しました\nページ番号 = %d";
constexpr const char kArrayCopyFailed[] =
    "配列のコピーに失敗しました\nコピー元ページ番号 = %d\nコピー先ページ番号 = %d";
// ArrayAlloc's reports put the variable's type name between a head and a tail.
constexpr const char kArrayHead[] = "配列【 ";
constexpr const char kNotArrayHead[] = "配列型でない変数【 ";
constexpr const char kNotArrayTail[] = " 】を配列として初期化しようとしました";
constexpr const char kArrayNewFailedTail[] = " 】の作成に失敗しました";
constexpr const char kArrayGetFailedTail[] = " 】の取得に失敗しました\nページ番号 = %d";
constexpr const char kArrayAllocFailedTail[] = " 】の確保に失敗しました\nページ番号 = %d\n要素数 = %d";

// The most words one Ref or Assign moves. A value takes a few slots; a larger count can only
// come from damaged code and would otherwise push (and report) without bound.
constexpr int32_t kMaxValueWords = 256;

// OptionalAssign kinds.
constexpr int32_t kOptionalPlain = 1;
constexpr int32_t kOptionalCopiedPage = 2;
constexpr int32_t kOptionalSharedPage3 = 65537;
constexpr int32_t kOptionalSharedPage2 = 65538;
constexpr int32_t kOptionalSharedPage3b = 65539;

// Index + k with the wrap of 32-bit arithmetic (a wrapped index is out of range like any other).
int32_t Offset(int32_t index, int32_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(index) + static_cast<uint32_t>(k));
}

// Removes the two reference words under the top n words (ref w1 … wn → w1 … wn).
void DropRefUnder(CPellamVM& vm, int32_t n) {
    int32_t* values = vm.Stack().buffer + vm.Stack().size - n;
    std::memmove(values - 2, values, static_cast<size_t>(n) * 4);
    vm.Stack().size -= 2;
}

// ---- page-value assignments (strings, structs, arrays)

// ref s → s: pops the source and the reference, pushes the source back. False when the stack is
// too shallow (reported, nothing changed).
bool TakeAssignOperands(CPellamVM& vm, int32_t& source, int32_t& page, int32_t& index) {
    if (!vm.RequireDepth(3)) return false;
    source = vm.PopUnchecked();
    index = vm.PopUnchecked();
    page = vm.PopUnchecked();
    vm.Push(source);
    return true;
}

void RefCompare(CPellamVM& vm, bool equal) {
    if (!vm.RequireDepth(4)) return;
    const int32_t i2 = vm.PopUnchecked();
    const int32_t p2 = vm.PopUnchecked();
    const int32_t i1 = vm.PopUnchecked();
    const int32_t p1 = vm.PopUnchecked();
    if (equal) {
        vm.Push(p1 == p2 && i1 == i2 ? 1 : 0);
    } else {
        // Two references without a page are never unequal, whatever their indices.
        vm.Push(p1 != p2 || (p1 != -1 && i1 != i2) ? 1 : 0);
    }
}

}  // namespace

// ---- slot reads and writes

void Ref(CPellamVM& vm) {
    const int32_t n = vm.ReadOperand();
    if (!vm.RequireDepth(2)) return;
    if (n < 0 || n > kMaxValueWords) return ReportNamed(vm, "Ref", kBadWordCount, n);
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    for (int32_t k = 0; k < n; ++k) {
        int32_t word = 0;
        if (!list || !list->GetWord(Offset(index, k), word)) {
            vm.OutOfRangeError("Ref", page, Offset(index, k));
            word = 0;
        }
        vm.Push(word);
    }
}

void Assign(CPellamVM& vm) {
    const int32_t n = vm.ReadOperand();
    if (n < 0 || n > kMaxValueWords) return ReportNamed(vm, "Assign", kBadWordCount, n);
    if (!vm.RequireDepth(n + 2)) return;
    // The values stay on the stack; only the reference under them goes.
    const int32_t* values = vm.Stack().buffer + vm.Stack().size - n;
    const int32_t page = values[-2];
    const int32_t index = values[-1];
    if (CVarListPage* list = vm.GetPageHeap().GetVarListPage(page)) {
        // Words are stored as they are: no page reference is added or dropped.
        for (int32_t k = 0; k < n; ++k) {
            if (!list->SetWord(Offset(index, k), values[k])) {
                vm.OutOfRangeError("Assign", page, Offset(index, k));
                break;
            }
        }
    } else {
        ReportNamed(vm, "Assign", variables::kNoPage, page);
    }
    DropRefUnder(vm, n);
}

void VariableInc(CPellamVM& vm) {
    if (!vm.RequireDepth(2)) return;
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    if (!list) return ReportNamed(vm, "VariableInc", variables::kNoPage, page);
    int32_t word = 0;
    if (!list->GetWord(index, word)) {
        // Once for the read and once for the write.
        vm.OutOfRangeError("VariableInc", page, index);
        vm.OutOfRangeError("VariableInc", page, index);
        return;
    }
    list->SetWord(index, static_cast<int32_t>(static_cast<uint32_t>(word) + 1u));
}

void VariableDec(CPellamVM& vm) {
    if (!vm.RequireDepth(2)) return;
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    if (!list) return ReportNamed(vm, "VariableDec", variables::kNoPage, page);
    int32_t word = 0;
    if (!list->GetWord(index, word)) return vm.OutOfRangeError("VariableDec", page, index);
    list->SetWord(index, static_cast<int32_t>(static_cast<uint32_t>(word) - 1u));
}

void VariableSwap(CPellamVM& vm) {
    static constexpr const char* kName = "VariableSwap";
    const int32_t type = vm.ReadOperand();
    if (!vm.RequireDepth(4)) return;
    const int32_t i2 = vm.PopUnchecked();
    const int32_t p2 = vm.PopUnchecked();
    const int32_t i1 = vm.PopUnchecked();
    const int32_t p1 = vm.PopUnchecked();
    CPageHeap& heap = vm.GetPageHeap();
    int32_t w1 = 0;
    int32_t w2 = 0;
    if (!heap.ReadPageWord(p1, i1, w1)) return vm.OutOfRangeError(kName, p1, i1);
    if (!heap.ReadPageWord(p2, i2, w2)) return vm.OutOfRangeError(kName, p2, i2);
    switch (type) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum:
        if (!heap.WritePageWord(p1, i1, w2)) return vm.OutOfRangeError(kName, p1, i1);
        if (!heap.WritePageWord(p2, i2, w1)) return vm.OutOfRangeError(kName, p2, i2);
        return;
    case kTypeString: {
        // The variables keep their pages; the pages exchange their texts.
        CStringPage* a = heap.GetStringPage(w1);
        if (!a) return ReportNamed(vm, kName, variables::kNoStringPage, w1);
        CStringPage* b = heap.GetStringPage(w2);
        if (!b) return ReportNamed(vm, kName, variables::kNoStringPage, w2);
        if (a != b) a->SwapData(*b);
        return;
    }
    case kTypeStruct: {
        // As for strings: the variables keep their pages, the pages exchange their members.
        CStructPage* a = heap.GetStructPage(w1);
        if (!a) return ReportNamed(vm, kName, kNoStructPage, w1);
        CStructPage* b = heap.GetStructPage(w2);
        if (!b) return ReportNamed(vm, kName, kNoStructPage, w2);
        if (a != b) a->SwapData(*b);
        return;
    }
    case kTypeArray: {
        // The variables keep their pages; the pages exchange elements, element types and
        // allocation.
        CArrayPage* a = heap.GetArrayPage(w1);
        if (!a) return ReportNamed(vm, kName, kNoArrayPage, w1);
        CArrayPage* b = heap.GetArrayPage(w2);
        if (!b) return ReportNamed(vm, kName, kNoArrayPage, w2);
        a->SwapContents(*b);
        return;
    }
    default: return ReportNamed(vm, kName, variables::kUnsupportedType, type);
    }
}

// ---- page values

void StringAssign(CPellamVM& vm) {
    static constexpr const char* kName = "StringAssign";
    int32_t s = -1, page = -1, index = 0;
    if (!TakeAssignOperands(vm, s, page, index)) return;
    int32_t d = -1;
    if (!vm.GetPageHeap().ReadPageWord(page, index, d)) return vm.OutOfRangeError(kName, page, index);
    CStringPage* source = vm.GetPageHeap().GetStringPage(s);
    if (!source) return ReportNamed(vm, kName, variables::kNoStringPage, s);
    CStringPage* target = vm.GetPageHeap().GetStringPage(d);
    if (!target) return ReportNamed(vm, kName, variables::kNoStringPage, d);
    // A copy into the variable's own page: the variable never shares the temporary.
    const char* text = source->GetText();
    if (!target->SetText(text ? text : "")) ReportNamed(vm, kName, kStringCopyFailed, s, d);
}

void StructAssign(CPellamVM& vm) {
    static constexpr const char* kName = "StructAssign";
    int32_t s = -1, page = -1, index = 0;
    if (!TakeAssignOperands(vm, s, page, index)) return;
    int32_t d = -1;
    if (!vm.GetPageHeap().ReadPageWord(page, index, d)) return vm.OutOfRangeError(kName, page, index);
    CStructPage* target = vm.GetPageHeap().GetStructPage(d);
    if (!target) return ReportNamed(vm, kName, kNoStructPageDestination, d);
    CStructPage* source = vm.GetPageHeap().GetStructPage(s);
    if (!source) return ReportNamed(vm, kName, kNoStructPage, s);
    // A deep copy into the variable's own page, which keeps its number.
    if (!target->Assign(source)) ReportNamed(vm, kName, kStructCopyFailed, s, d);
}

void ArrayAssign(CPellamVM& vm) {
    static constexpr const char* kName = "ArrayAssign";
    int32_t s = -1, page = -1, index = 0;
    if (!TakeAssignOperands(vm, s, page, index)) return;
    int32_t d = -1;
    if (!vm.GetPageHeap().ReadPageWord(page, index, d)) return vm.OutOfRangeError(kName, page, index);
    CArrayPage* target = vm.GetPageHeap().GetArrayPage(d);
    if (!target) return ReportNamed(vm, kName, kNoArrayPage, d);
    CArrayPage* source = vm.GetPageHeap().GetArrayPage(s);
    if (!source) return ReportNamed(vm, kName, kNoArrayPage, s);
    // A deep copy into the variable's own page, which keeps its number.
    if (!target->Assign(*source)) ReportNamed(vm, kName, kArrayCopyFailed, s, d);
}

void OptionalAssign(CPellamVM& vm) {
    static constexpr const char* kName = "OptionalAssign";
    const int32_t kind = vm.ReadOperand();
    const bool threeWords = kind == kOptionalSharedPage3 || kind == kOptionalSharedPage3b;
    const int32_t n = threeWords ? 3 : 2;
    if (!vm.RequireDepth(n + 2)) return;
    // The value words stay on the stack: w[0] … w[n-1], the state word f last.
    const int32_t* values = vm.Stack().buffer + vm.Stack().size - n;
    int32_t w[3] = {values[0], values[1], n == 3 ? values[2] : 0};
    const int32_t f = w[n - 1];
    const int32_t page = values[-2];
    const int32_t i = values[-1];
    DropRefUnder(vm, n);

    CPageHeap& heap = vm.GetPageHeap();
    CVarListPage* list = heap.GetVarListPage(page);
    if (!list) return ReportNamed(vm, kName, variables::kNoPage, page);
    if (kind != kOptionalPlain && kind != kOptionalCopiedPage && kind != kOptionalSharedPage2 && !threeWords) {
        return ReportNamed(vm, kName, kUnsupportedKind, kind);
    }
    // Every slot of the optional must exist before any is written, so a failure leaves the
    // variable whole. A failure names the last slot.
    const int32_t last = Offset(i, n - 1);
    int32_t oldPage = -1;
    int32_t oldState = 0;
    if (!list->GetWord(i, oldPage) || !list->GetWord(last, oldState)) return vm.OutOfRangeError(kName, page, last);

    switch (kind) {
    case kOptionalPlain:
        list->SetWord(i, w[0]);
        list->SetWord(last, f);
        return;  // plain words: no references
    case kOptionalCopiedPage: {
        // The variable owns a copy of the value's page; no value stores -1.
        int32_t copy = -1;
        if (f == 0) {
            copy = heap.ClonePage(w[0]);
            if (copy < 0) ReportNamed(vm, kName, kCloneFailed, w[0]);
        }
        list->SetWord(i, copy);
        list->SetWord(last, f);
        break;
    }
    default: {
        // The variable shares the value's page: it takes a reference of its own first, so that
        // storing the page it already holds never frees it.
        if (f == 0 && !heap.AddPageRef(w[0])) ReportNamed(vm, kName, kAddRefFailed, w[0]);
        for (int32_t k = 0; k < n; ++k) list->SetWord(Offset(i, k), w[k]);
        break;
    }
    }
    if (oldState == 0) DropPage(vm, oldPage, kName);
}

// ---- characters (Shift-JIS aware: a double-byte character is one character)

void CharRef(CPellamVM& vm) {
    if (!vm.RequireDepth(2)) return;
    const int32_t index = vm.PopUnchecked();
    const int32_t s = vm.PopUnchecked();
    CStringPage* page = vm.GetPageHeap().GetStringPage(s);
    if (!page) {
        ReportNamed(vm, "CharRef", variables::kNoStringPage, s);
        return vm.Push(0);
    }
    vm.Push(page->GetChar(index));  // the page keeps its references
}

void CharAssign(CPellamVM& vm) {
    if (!vm.RequireDepth(3)) return;
    const int32_t code = vm.PopUnchecked();
    const int32_t index = vm.PopUnchecked();
    const int32_t s = vm.PopUnchecked();
    vm.Push(code);
    CStringPage* page = vm.GetPageHeap().GetStringPage(s);
    if (!page) return ReportNamed(vm, "CharAssign", variables::kNoStringPage, s);
    if (page->SetChar(index, code)) return;
    // Refused only when the text would have to grow: past the longest string, or out of memory.
    const char* text = page->GetText();
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= kMaxStringBytes) return ReportStringTooLong(static_cast<int64_t>(length) + 1, "CharAssign", &vm);
    ReportNamed(vm, "CharAssign", kCharOutOfRange, s, index);
}

// ---- making pages

void NewString(CPellamVM& vm) {
    const int32_t k = vm.ReadOperand();
    const char* text = vm.GetCodeModelRef().GetString(k);
    if (!text) {
        ReportNamed(vm, "NewString", kNoStringConstant, k);
        text = "";
    }
    int32_t page = vm.GetPageHeap().NewStringPage(text);  // a new page every time
    if (page < 0) {
        const size_t length = std::strlen(text);
        if (length <= kMaxStringBytes) {
            ReportNamed(vm, "NewString", kNewStringFailed);
        } else {
            // A constant longer than a string holds: the one refusal, and "" in its place.
            ReportStringTooLong(static_cast<int64_t>(length), "NewString", &vm);
            page = vm.GetPageHeap().NewStringPage("");
        }
    }
    vm.Push(page);
}

namespace {

std::string ConstructorFailure(const SFunctionInfo& function) {
    return common::Cp932(kConstructorEntryFailed) + common::Cp932("\n関数名 = ") + function.name;
}

}  // namespace

void NewStruct(CPellamVM& vm) {
    static constexpr const char* kName = "NewStruct";
    const int32_t s = vm.ReadOperand();
    const int32_t c = vm.ReadOperand();
    CPageHeap& heap = vm.GetPageHeap();
    if (c < 0) {
        // Made and constructed at once: the constructor (when declared) has run to its end.
        const int32_t page = heap.NewStructPage(s, true);
        if (page < 0) ReportNamed(vm, kName, kNewStructFailed, s);
        return vm.Push(page);
    }
    const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(c);
    const int32_t argumentWords = function ? std::max(function->parameterWords, 0) : 0;
    // The constructor's arguments are the caller's own, as a call's are.
    if (function && CallerPushedTooFew(vm, kName, argumentWords, [&] { return ConstructorFailure(*function); })) return;
    const int32_t page = heap.MakeStructPage(s);
    if (page < 0) {
        ReportNamed(vm, kName, kNewStructFailedWithFunction, s, c);
        // The constructor's arguments go as they would have: args -> s.
        if (function && vm.RequireDepth(argumentWords)) vm.Stack().size -= static_cast<uint32_t>(argumentWords);
        return vm.Push(page);
    }
    if (!function) {
        ReportNamed(vm, kName, kNoFunction, c);
        heap.ReleasePage(page);  // nobody else would ever hold it
        return vm.Push(-1);
    }
    std::vector<int32_t> words(static_cast<size_t>(argumentWords));
    if (!vm.PopWords(words.data(), argumentWords)) {
        heap.ReleasePage(page);
        return vm.Push(-1);
    }
    // The constructor is entered like a method call; its first instruction is the next one
    // executed. The new page is pushed first: it lies under everything the constructor pushes,
    // and the constructor's frame begins above it, so that a call inside with an argument
    // missing cannot take it.
    vm.Push(page);
    if (!vm.EnterMethod(function, page, words.data(), argumentWords, vm.GetCurrentLocalPage())) {
        vm.NamedError(kName, ConstructorFailure(*function));
        heap.ReleasePage(page);
        vm.Stack().buffer[vm.Stack().size - 1] = -1;
    }
}

void ArrayAlloc(CPellamVM& vm) {
    static constexpr const char* kName = "ArrayAlloc";
    const bool initialise = vm.ReadOperand() != 0;
    if (!vm.RequireDepth(3)) return;
    const int32_t n = vm.PopUnchecked();
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    CPageHeap& heap = vm.GetPageHeap();
    CVarListPage* list = heap.GetVarListPage(page);
    const CObjType* declared = list ? list->GetVarType(index) : nullptr;
    if (!declared) {
        vm.OutOfRangeError(kName, page, index);
        return vm.Push(-1);
    }
    // Copied: the declaration may belong to a page that the steps below change.
    const CObjType type = *declared;
    const std::string name = type.TypeName();
    auto report = [&](const char* head, const char* tail, auto... numbers) {
        std::string text = common::Cp932(head) + name;
        text += common::FormatString(common::Cp932(tail), numbers...);
        vm.NamedError(kName, text);
    };
    if (type.GetCode() != kTypeArray && type.GetCode() != kTypeRefArray) {
        report(kNotArrayHead, kNotArrayTail);
        return vm.Push(-1);
    }
    // Refused before anything is made; the variable keeps the array it has.
    if (!ArrayCountFits(type.FirstSubType(), heap, n, kName, &vm)) return vm.Push(-1);
    const int32_t a = heap.NewArrayPage(type.FirstSubType());
    if (a < 0) {
        report(kArrayHead, kArrayNewFailedTail);
        return vm.Push(-1);
    }
    vm.Push(a);
    CArrayPage* array = heap.GetArrayPage(a);
    if (!array) return report(kArrayHead, kArrayGetFailedTail, a);
    // AllocElements may run constructors (script code), so the variable is looked up afresh
    // afterwards.
    const bool allocated = initialise ? array->Alloc(n) : array->AllocUninitialised(n);
    if (!allocated) return report(kArrayHead, kArrayAllocFailedTail, a, n);
    int32_t old = -1;
    if (!heap.ReadPageWord(page, index, old) || !heap.WritePageWord(page, index, a))
        return vm.OutOfRangeError(kName, page, index);
    // The variable owned the page it held (an array made when its struct or outer array was):
    // dropped now, or every re-allocation would keep the old array alive for ever.
    if (old != a) DropPage(vm, old, kName);
}

void ArrayNumof(CPellamVM& vm) {
    if (!vm.RequireDepth(1)) return;
    const int32_t p = vm.PopUnchecked();
    CArrayPage* array = vm.GetPageHeap().GetArrayPage(p);
    if (!array) {
        ReportNamed(vm, "ArrayNumof", kNoArrayPage, p);
        return vm.Push(0);
    }
    vm.Push(array->GetCount());
}

void PageCopy(CPellamVM& vm) {
    if (!vm.RequireDepth(1)) return;
    const int32_t p = vm.PopUnchecked();
    if (p < 0) return vm.Push(-1);
    const int32_t copy = vm.GetPageHeap().ClonePage(p);
    if (copy < 0) {
        ReportNamed(vm, "PageCopy", kCloneFailed, p);
        return vm.Push(-1);
    }
    vm.Push(copy);
}

void PageInc(CPellamVM& vm) {
    if (!vm.RequireDepth(1)) return;
    const int32_t p = vm.PopUnchecked();
    if (p != -1 && !vm.GetPageHeap().AddPageRef(p)) ReportNamed(vm, "PageInc", kAddRefFailed, p);
}

void PageDec(CPellamVM& vm) {
    if (!vm.RequireDepth(1)) return;
    DropPage(vm, vm.PopUnchecked(), "PageDec");
}

void PushParentPage(CPellamVM& vm) {
    if (!vm.RequireDepth(1)) return;
    const int32_t l = vm.PopUnchecked();
    CFuncPage* page = vm.GetPageHeap().GetFuncPage(l);
    if (!page) {
        ReportNamed(vm, "PushParentPage", kNoParentPage, l);
        return vm.Push(-1);
    }
    vm.Push(page->GetParentPage());
}

// ---- references

void RefEqualTo(CPellamVM& vm) { RefCompare(vm, true); }
void RefNotEqualTo(CPellamVM& vm) { RefCompare(vm, false); }

void As(CPellamVM& vm) {
    static constexpr const char* kName = "As";
    const int32_t t = vm.ReadOperand();
    if (!vm.RequireDepth(1)) return;
    const int32_t s = vm.Stack().buffer[vm.Stack().size - 1];
    auto fail = [&vm] {
        vm.Stack().buffer[vm.Stack().size - 1] = -1;
        vm.Push(0);
        vm.Push(1);
    };
    CStructPage* page = vm.GetPageHeap().GetStructPage(s);
    if (!page) {
        // A negative number is no error: the reference was simply empty.
        if (s >= 0) ReportNamed(vm, kName, kNoStructPage, s);
        return fail();
    }
    const SStructInfo* declaration = page->GetDeclaration();
    if (!declaration) {
        ReportNamed(vm, kName, kNoStructInfo, s);
        return fail();
    }
    const int32_t own = vm.GetCodeModelRef().FindStructNumber(declaration->name);
    if (own >= 0 && t == own) {
        vm.Push(0);
        return vm.Push(0);
    }
    for (const auto& [first, second] : declaration->pairs) {
        if (first == t) {
            vm.Push(second);
            return vm.Push(0);
        }
    }
    fail();
}

}  // namespace vormelvm::exec
