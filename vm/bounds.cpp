/*
 * Checks string lengths and array counts against the machine's bounds and reports those that do
 * not fit. StringFits and ArrayCountFits compare and, on failure, go through the matching report
 * function to Refuse, which picks the machine or a plain notice. Callers must test the result
 * before they build anything.
 */
#include "vm/bounds.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// The machine's report, or the notice where no machine runs; `make` builds the text for a call name.
template <class MakeMessage>
void Refuse(CPellamVM* vm, std::string_view call, MakeMessage make) {
    // A null machine means the installed one. With neither, the notice shows the call name as it
    // was given, even if empty, since only a machine can name its running call.
    if (!vm) vm = GetVM();
    if (!vm) {
        usernotice::Error(make(call));
        return;
    }
    const std::string name = call.empty() ? vm->RunningCallName() : std::string(call);
    vm->ReportBound(make(name));
}

}  // namespace

std::string StringTooLongMessage(std::string_view call, int64_t length) {
    return common::FormatString(common::Cp932("文字列が長すぎます【 %s 】\n長さ = %d\n上限 = %d"), call, length,
                                kMaxStringBytes);
}

std::string ArrayTooLargeMessage(std::string_view call, int64_t count, int64_t limit) {
    return common::FormatString(common::Cp932("配列が大きすぎます【 %s 】\n要素数 = %d\n上限 = %d"), call, count,
                                limit);
}

void ReportStringTooLong(int64_t length, std::string_view call, CPellamVM* vm) {
    Refuse(vm, call, [length](std::string_view name) { return StringTooLongMessage(name, length); });
}

void ReportArrayTooLarge(int64_t count, int64_t limit, std::string_view call, CPellamVM* vm) {
    Refuse(vm, call, [count, limit](std::string_view name) { return ArrayTooLargeMessage(name, count, limit); });
}

bool StringFits(int64_t length, std::string_view call, CPellamVM* vm) {
    // The bound itself still fits: 67108864 bytes pass, 67108865 are reported.
    if (length <= int64_t{kMaxStringBytes}) return true;
    ReportStringTooLong(length, call, vm);
    return false;
}

bool ArrayCountFits(IVMArray& array, int64_t count, std::string_view call, CPellamVM* vm) {
    const int32_t limit = array.GetMaxCount();
    if (count <= limit) return true;
    ReportArrayTooLarge(count, limit, call, vm);
    return false;
}

bool ArrayCountFits(const CObjType& elementType, const CPageHeap& heap, int64_t count, std::string_view call,
                    CPellamVM* vm) {
    // Needs no array object, only the element type and heap that set the limit.
    const int32_t limit = CArrayPage::MaxCountOf(elementType, heap);
    if (count <= limit) return true;
    ReportArrayTooLarge(count, limit, call, vm);
    return false;
}

}  // namespace vormelvm
