// Operand stack, constants and operators: the handlers that only compute on the value stack
// (the plain int operators, Push/Pop and the page pushes run inline in the dispatch loop with the
// callables of vm/exec/operators.h).
#include "vm/exec/operators.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "vm/api/objtype.h"
#include "vm/bounds.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/stringpage.h"
#include "vm/valueformat.h"

namespace vormelvm::exec {

namespace {

constexpr const char kNoPage[] = "ページの取得に失敗しました\nページ番号 = %d";
constexpr const char kSlotOutOfRange[] = "範囲外アクセスエラー\n(Page = %d, Index = %d)\n要素数 = %d";
constexpr const char kNoStringPage[] = "文字列ページの取得に失敗しました\nページ番号 = %d";
constexpr const char kStringReleaseFailed[] = "文字列ページの削除に失敗しました\nページ番号 = %d";
constexpr const char kStringGrowFailed[] = "文字列ページの確保に失敗しました\nページ番号 = %d";
constexpr const char kTempStringFailed[] = "一時文字列オブジェクトの生成に失敗しました";
constexpr const char kUnsupportedType[] = "未対応の型です\n型番号 = %d";
constexpr const char kOperatorNoDelegatePage[] = "delegateページの取得に失敗しました\nページ番号 = %d";
constexpr const char kPageDecFailed[] = "ページの参照カウンタの減少に失敗しました\nページ番号 = %d";
constexpr const char kBadRotate[] = "回転の指定が不正です\n(n = %d, k = %d)";

// StringModulus kind codes (a numbering of their own).
constexpr int32_t kModulusInt = 2;
constexpr int32_t kModulusFloat = 3;
constexpr int32_t kModulusString = 4;
constexpr int32_t kModulusBool = 48;

// ToString's character code: type code 1.
constexpr int32_t kToStringChar = 1;

// ---- compound assignment failures: cold, out of line

[[gnu::cold, gnu::noinline]] void ReportNoVarList(CPellamVM& vm, const char* name, int32_t page) {
    ReportNamed(vm, name, kNoPage, page);
}

[[gnu::cold, gnu::noinline]] void ReportSlotOutOfRange(CPellamVM& vm, const char* name, int32_t page, int32_t index) {
    ReportNamed(vm, name, kSlotOutOfRange, page, index, vm.GetPageHeap().GetPageVarCount(page));
}

// The slot of a compound assignment: page, index → the word, or null after the report.
inline int32_t* AssignTarget(CPellamVM& vm, const char* name, int32_t page, int32_t index) {
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    if (!list) {
        ReportNoVarList(vm, name, page);
        return nullptr;
    }
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(list->GetWordCount())) {
        ReportSlotOutOfRange(vm, name, page, index);
        return nullptr;
    }
    return list->GetWords() + index;
}

// page, index, v → the slot's new value; after a failure v, with no slot changed.
template <class Op>
inline void IntAssign(CPellamVM& vm, const char* name, Op op) {
    if (!vm.RequireDepth(3)) return;
    const int32_t v = vm.PopUnchecked();
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    int32_t* slot = AssignTarget(vm, name, page, index);
    if (!slot) return vm.Push(v);
    *slot = op(*slot, v);
    vm.Push(*slot);
}

// The float forms work on the slot's bits through the int form.
template <class Op>
inline void FloatAssign(CPellamVM& vm, const char* name, Op op) {
    IntAssign(vm, name,
              [op](int32_t slot, int32_t v) { return ops::FloatBits(op(ops::BitsFloat(slot), ops::BitsFloat(v))); });
}

// ---- float families

template <class Op>
inline void FloatUnary(CPellamVM& vm, Op op) {
    if (!vm.RequireDepth(1)) return;
    int32_t& top = vm.Stack().buffer[vm.Stack().size - 1];
    top = ops::FloatBits(op(ops::BitsFloat(top)));
}

// a b → op(a, b); the result is a float (arithmetic) or a 0/1 word (comparison).
template <class Op>
inline void FloatBinary(CPellamVM& vm, Op op) {
    if (!vm.RequireDepth(2)) return;
    const float b = ops::BitsFloat(vm.PopUnchecked());
    int32_t& a = vm.Stack().buffer[vm.Stack().size - 1];
    const auto r = op(ops::BitsFloat(a), b);
    if constexpr (std::is_same_v<std::decay_t<decltype(r)>, float>) {
        a = ops::FloatBits(r);
    } else {
        a = r;
    }
}

// ---- strings

// Byte-wise over unsigned bytes, no locale: <0, 0, >0. The shorter of two texts with an equal
// prefix is the smaller.
int CompareTexts(const std::string& s, const std::string& t) {
    const size_t n = std::min(s.size(), t.size());
    if (n) {
        const int c = std::memcmp(s.data(), t.data(), n);  // memcmp compares unsigned bytes
        if (c) return c;
    }
    return s.size() < t.size() ? -1 : (s.size() > t.size() ? 1 : 0);
}

// The six string comparisons share one handler, reported as "StringRelation".
template <class Test>
inline void StringRelation(CPellamVM& vm, Test test) {
    if (!vm.RequireDepth(2)) return;
    const std::string t = TakeStringOperand(vm, "StringRelation");
    const std::string s = TakeStringOperand(vm, "StringRelation");
    vm.Push(test(CompareTexts(s, t)) ? 1 : 0);
}

const char* PageText(CStringPage* page) {
    const char* text = page->GetText();
    return text ? text : "";
}

}  // namespace

// ---- shared operand steps

std::string TakeStringOperand(CPellamVM& vm, std::string_view name) {
    const int32_t number = vm.PopUnchecked();
    CStringPage* page = vm.GetPageHeap().GetStringPage(number);
    if (!page) {
        ReportNamed(vm, name, kNoStringPage, number);
        return std::string();
    }
    std::string text = PageText(page);
    if (!vm.GetPageHeap().ReleasePage(number)) ReportNamed(vm, name, kStringReleaseFailed, number);
    return text;
}

void DropPage(CPellamVM& vm, int32_t page, std::string_view name) {
    if (page == -1) return;
    if (!vm.GetPageHeap().ReleasePage(page)) ReportNamed(vm, name, kPageDecFailed, page);
}

void PushNewString(CPellamVM& vm, const std::string& text, std::string_view name, const char* failureMessage) {
    const int32_t page = vm.GetPageHeap().NewStringPage(text.c_str());
    if (page >= 0) return vm.Push(page);
    const size_t length = std::strlen(text.c_str());
    if (length <= kMaxStringBytes) {
        ReportNamed(vm, name, failureMessage);
        return vm.Push(page);
    }
    // Past the longest string the result is "", as a refused library result is.
    ReportStringTooLong(static_cast<int64_t>(length), name, &vm);
    vm.Push(vm.GetPageHeap().NewStringPage(""));
}

void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Message) {
    vm.NamedError(name, common::Cp932(utf8Message));
}

void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a) {
    vm.NamedError(name, common::FormatString(common::Cp932(utf8Format), a));
}

void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a, int32_t b) {
    vm.NamedError(name, common::FormatString(common::Cp932(utf8Format), a, b));
}

void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a, int32_t b, int32_t c) {
    vm.NamedError(name, common::FormatString(common::Cp932(utf8Format), a, b, c));
}

// ---- int compound assignments

void IntPlusAssign(CPellamVM& vm) { IntAssign(vm, "IntPlusAssign", ops::IntPlus{}); }
void IntMinusAssign(CPellamVM& vm) { IntAssign(vm, "IntMinusAssign", ops::IntMinus{}); }
void IntMultipliesAssign(CPellamVM& vm) { IntAssign(vm, "IntMultipliesAssign", ops::IntMultiplies{}); }
void IntDividesAssign(CPellamVM& vm) { IntAssign(vm, "IntDividesAssign", ops::IntDivides{}); }
void IntModulusAssign(CPellamVM& vm) { IntAssign(vm, "IntModulusAssign", ops::IntModulus{}); }
void IntBitAndAssign(CPellamVM& vm) { IntAssign(vm, "IntBitAndAssign", ops::IntBitAnd{}); }
void IntBitOrAssign(CPellamVM& vm) { IntAssign(vm, "IntBitOrAssign", ops::IntBitOr{}); }
void IntBitXorAssign(CPellamVM& vm) { IntAssign(vm, "IntBitXorAssign", ops::IntBitXor{}); }
void IntLeftShiftAssign(CPellamVM& vm) { IntAssign(vm, "IntLeftShiftAssign", ops::IntLeftShift{}); }
void IntRightShiftAssign(CPellamVM& vm) { IntAssign(vm, "IntRightShiftAssign", ops::IntRightShift{}); }

// ---- float compound assignments

void F_PLUSA(CPellamVM& vm) { FloatAssign(vm, "F_PLUSA", ops::FloatPlus{}); }
void F_MINUSA(CPellamVM& vm) { FloatAssign(vm, "F_MINUSA", ops::FloatMinus{}); }
void F_MULA(CPellamVM& vm) { FloatAssign(vm, "F_MULA", ops::FloatMultiplies{}); }
void F_DIVA(CPellamVM& vm) { FloatAssign(vm, "F_DIVA", ops::FloatDivides{}); }

// ---- float operators

void FloatNegate(CPellamVM& vm) { FloatUnary(vm, ops::FloatNegate{}); }
void FloatPlus(CPellamVM& vm) { FloatBinary(vm, ops::FloatPlus{}); }
void FloatMinus(CPellamVM& vm) { FloatBinary(vm, ops::FloatMinus{}); }
void FloatMultiplies(CPellamVM& vm) { FloatBinary(vm, ops::FloatMultiplies{}); }
void FloatDivides(CPellamVM& vm) { FloatBinary(vm, ops::FloatDivides{}); }
void FloatLess(CPellamVM& vm) { FloatBinary(vm, ops::FloatLess{}); }
void FloatGreater(CPellamVM& vm) { FloatBinary(vm, ops::FloatGreater{}); }
void FloatLessEqual(CPellamVM& vm) { FloatBinary(vm, ops::FloatLessEqual{}); }
void FloatGreaterEqual(CPellamVM& vm) { FloatBinary(vm, ops::FloatGreaterEqual{}); }
void FloatNotEqualTo(CPellamVM& vm) { FloatBinary(vm, ops::FloatNotEqualTo{}); }
void FloatEqualTo(CPellamVM& vm) { FloatBinary(vm, ops::FloatEqualTo{}); }

// ---- string operators

namespace {

// The right operand of a join: popped, its page looked up (a missing one reported, reading as
// ""); the stack's reference is the caller's to drop with DropOperand once the text is read.
CStringPage* PopJoinOperand(CPellamVM& vm, std::string_view name, int32_t& number) {
    number = vm.PopUnchecked();
    CStringPage* page = vm.GetPageHeap().GetStringPage(number);
    if (!page) ReportNamed(vm, name, kNoStringPage, number);
    return page;
}

// The page the operand joins, as found once the operand's reference has gone: a page that is
// the operand itself held by that reference alone is gone with it.
CStringPage* JoinTarget(CPellamVM& vm, int32_t number, CStringPage* operand, int32_t operandNumber) {
    CStringPage* page = vm.GetPageHeap().GetStringPage(number);
    if (page && page == operand && vm.GetPageHeap().GetPageRefCount(operandNumber) == 1) return nullptr;
    return page;
}

void DropOperand(CPellamVM& vm, std::string_view name, CStringPage* page, int32_t number) {
    if (page && !vm.GetPageHeap().ReleasePage(number)) ReportNamed(vm, name, kStringReleaseFailed, number);
}

// The right operand joins the variable's or the left operand's page in place, with no copy of
// either text: refused, changing nothing, past the longest string.
void Join(CPellamVM& vm, const char* name, CStringPage& to, CStringPage& from, int32_t toNumber) {
    const uint64_t length = to.JoinedLength(from);
    if (length > kMaxStringBytes) return ReportStringTooLong(static_cast<int64_t>(length), name, &vm);
    if (!to.JoinText(from)) ReportNamed(vm, name, kStringGrowFailed, toNumber);
}

}  // namespace

void StringPlus(CPellamVM& vm) {
    if (!vm.RequireDepth(2)) return;
    int32_t t = -1;
    CStringPage* right = PopJoinOperand(vm, "StringPlus", t);
    const int32_t s = vm.Stack().buffer[vm.Stack().size - 1];  // stays on the stack
    CStringPage* page = JoinTarget(vm, s, right, t);
    if (page && right) Join(vm, "StringPlus", *page, *right, s);
    DropOperand(vm, "StringPlus", right, t);
    if (!page) ReportNamed(vm, "StringPlus", kNoStringPage, s);
}

void StringPlusAssign(CPellamVM& vm) {
    static constexpr const char* kName = "StringPlusAssign";
    if (!vm.RequireDepth(3)) return;
    int32_t t = -1;
    CStringPage* right = PopJoinOperand(vm, kName, t);
    const int32_t index = vm.PopUnchecked();
    const int32_t page = vm.PopUnchecked();
    CVarListPage* list = vm.GetPageHeap().GetVarListPage(page);
    int32_t d = -1;
    if (!list || !list->GetWord(index, d)) {
        DropOperand(vm, kName, right, t);
        vm.OutOfRangeError(kName, page, index);
        return vm.Push(-1);
    }
    CStringPage* variable = JoinTarget(vm, d, right, t);
    if (!variable) {
        DropOperand(vm, kName, right, t);
        ReportNamed(vm, kName, kNoStringPage, d);
        return vm.Push(-1);
    }
    if (right) Join(vm, kName, *variable, *right, d);
    DropOperand(vm, kName, right, t);
    // The result is a copy of the variable's text: the variable keeps its own page.
    PushNewString(vm, PageText(variable), kName, kTempStringFailed);
}

void StringModulus(CPellamVM& vm) {
    static constexpr const char* kName = "StringModulus";
    const int32_t code = vm.ReadOperand();
    std::string result;
    int64_t tooLong = 0;
    switch (code) {
    case kModulusInt:
    case kModulusFloat:
    case kModulusBool: {
        if (!vm.RequireDepth(2)) return;
        const int32_t x = vm.PopUnchecked();
        const std::string format = TakeStringOperand(vm, kName);
        result = code == kModulusFloat ? FormatWithFloat(format, ops::BitsFloat(x), &tooLong)
                                       : FormatWithInt(format, x, &tooLong);
        break;
    }
    case kModulusString: {
        if (!vm.RequireDepth(2)) return;
        const std::string x = TakeStringOperand(vm, kName);
        const std::string format = TakeStringOperand(vm, kName);
        result = FormatWithString(format, x, &tooLong);
        break;
    }
    default:
        // The operands stay where they are; an empty string is pushed on top of them.
        ReportNamed(vm, kName, kUnsupportedType, code);
        break;
    }
    // A width past the longest string is refused before the padding is made; "" is pushed.
    if (tooLong) ReportStringTooLong(tooLong, kName, &vm);
    PushNewString(vm, result, kName, kTempStringFailed);
}

void StringNotEqualTo(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c != 0; });
}
void StringEqualTo(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c == 0; });
}
void StringLess(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c < 0; });
}
void StringGreater(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c > 0; });
}
void StringLessEqual(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c <= 0; });
}
void StringGreaterEqual(CPellamVM& vm) {
    StringRelation(vm, [](int c) { return c >= 0; });
}

void ToString(CPellamVM& vm) {
    static constexpr const char* kName = "ToString";
    const int32_t code = vm.ReadOperand();
    std::string text;
    switch (code) {
    case kToStringChar:
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeDelegate:
        if (!vm.RequireDepth(1)) return;
        break;
    default:
        // Nothing is popped; an empty string is pushed on top.
        ReportNamed(vm, kName, kUnsupportedType, code);
        return PushNewString(vm, text, kName, kTempStringFailed);
    }
    const int32_t x = vm.PopUnchecked();
    switch (code) {
    case kToStringChar: text = FormatWithInt("%c", x); break;
    case kTypeInt: text = FormatWithInt("%d", x); break;
    case kTypeFloat: text = FormatWithFloat("%f", ops::BitsFloat(x)); break;
    case kTypeBool: text = x ? "true" : "false"; break;
    default: {
        // The delegate keeps its reference: the number was only read.
        CDelegatePage* delegate = vm.GetPageHeap().GetDelegatePage(x);
        if (!delegate) {
            ReportNamed(vm, kName, kOperatorNoDelegatePage, x);
            break;
        }
        common::CStringWrapper names;
        delegate->GetNames(&names);
        const char* value = names.GetString();
        text = value ? value : "";
        break;
    }
    }
    PushNewString(vm, text, kName, kTempStringFailed);
}

// ---- stack shuffles. A count beyond the stack (or negative) is reported and leaves the stack as
// it was, like every instruction that finds too few words.

void Duplicate(CPellamVM& vm) {
    const int32_t n = vm.ReadOperand();
    if (!vm.RequireDepth(n)) return;
    // Appends a copy of the top n words in their order; indices, not pointers, because a push may
    // move the buffer.
    const uint32_t first = vm.Stack().size - static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) vm.Push(vm.Stack().buffer[first + i]);
}

void Rotate(CPellamVM& vm) {
    const int32_t n = vm.ReadOperand();
    const int32_t k = vm.ReadOperand();
    if (n < 0 || k < 0 || k > n) return ReportNamed(vm, "Rotate", kBadRotate, n, k);
    if (!vm.RequireDepth(n)) return;
    // x1 … x(n−k) y1 … yk → y1 … yk x1 … x(n−k), in place.
    int32_t* last = vm.Stack().buffer + vm.Stack().size;
    int32_t* first = last - n;
    std::rotate(first, last - k, last);
}

}  // namespace vormelvm::exec
