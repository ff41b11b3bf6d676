// Operand steps shared by the instruction handlers: consuming a string value, dropping a page
// reference, making a temporary string, and the named reports.
//
// An instruction that finds fewer words on the value stack than it consumes does nothing but the
// report (RequireDepth): no word below the stack is read and the stack stays as it was, the same
// rule as the dispatch loop's inline instructions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vm/vm.h"

namespace vormelvm::exec {

// Argument words of a call: a small list lives on the native stack, a long one on the heap, so
// that an ordinary call allocates nothing but its local page.
class CArgumentWords {
public:
    explicit CArgumentWords(int32_t count) {
        if (count > kInline) [[unlikely]] {
            m_heap.reset(new int32_t[static_cast<size_t>(count)]());
            m_words = m_heap.get();
        }
    }
    CArgumentWords(const CArgumentWords&) = delete;
    CArgumentWords& operator=(const CArgumentWords&) = delete;
    int32_t* Data() { return m_words; }

private:
    static constexpr int32_t kInline = 32;
    int32_t m_inline[kInline];
    std::unique_ptr<int32_t[]> m_heap;
    int32_t* m_words = m_inline;
};

// Pops a string value and gives its text, dropping the stack's reference to the page (the last
// reference frees it). A number that is no string page is reported under `name` and gives "";
// a failed release is reported and the text is used all the same. The caller has made sure the
// stack holds the word (RequireDepth).
std::string TakeStringOperand(CPellamVM& vm, std::string_view name);

// Drops one reference of a page unless the number is -1; a failure is reported under `name`
// ("ページの参照カウンタの減少に失敗しました").
void DropPage(CPellamVM& vm, int32_t page, std::string_view name);

// Makes a string page holding the text and pushes its number. A negative number is reported under
// `name` with `failureMessage` (UTF-8) and pushed all the same; a text longer than a string page
// holds is the longest string's refusal (vm/bounds.h), and "" is pushed in its place.
void PushNewString(CPellamVM& vm, const std::string& text, std::string_view name, const char* failureMessage);

// Named errors whose text is a UTF-8 message with %d fields (converted to cp932 here).
void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Message);
void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a);
void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a, int32_t b);
void ReportNamed(CPellamVM& vm, std::string_view name, const char* utf8Format, int32_t a, int32_t b, int32_t c);

// A call whose arguments would reach below the running frame's own values: a caller that pushed
// too few. Taking words of a frame further out would bind them into the wrong slots and could
// free a page the caller still holds, so the call is refused where it stands; nothing is popped.
// `failure()` gives the report's first lines (cp932); the counts follow ("引数が足りません"). It is
// called only when the call is refused: every call passes here, so the text is not built before.
// The count is 64 bits wide, so that a declared count near the int32 limit plus the words around
// the arguments cannot wrap into a small one.
void ReportTooFew(CPellamVM& vm, const char* instruction, const std::string& failure, int64_t words, int32_t available);
template <class Failure>
inline bool CallerPushedTooFew(CPellamVM& vm, const char* instruction, int64_t words, Failure&& failure) {
    const int32_t available = vm.FrameValueCount();
    if (words <= available) [[likely]]
        return false;
    ReportTooFew(vm, instruction, failure(), words, available);
    return true;
}

}  // namespace vormelvm::exec
