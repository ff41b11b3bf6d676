// The refusals of what a script names past the machine's bounds: a string longer than a string
// page holds (kMaxStringBytes) and an array whose elements would take more than kMaxArrayBytes.
// Each bound has one message wherever it is met, and one behaviour: a VM error under the running
// instruction, which stops the machine (as the value stack's bound does), with the operation
// refused before it builds anything, so that what it would have changed stays as it was.
// Without a machine (a library run on its own) the message is shown as a notice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vormelvm {

class CObjType;
class CPageHeap;
class CPellamVM;
class IVMArray;

// "文字列が長すぎます【 CALL 】\n長さ = N\n上限 = 67108864" (cp932).
std::string StringTooLongMessage(std::string_view call, int64_t length);
// "配列が大きすぎます【 CALL 】\n要素数 = N\n上限 = MAX" (cp932).
std::string ArrayTooLargeMessage(std::string_view call, int64_t count, int64_t limit);

// The reports, through `vm` (null: the installed machine). An empty call names the running call:
// the library function a library call runs ("String.PadLeftSpaces"), else the instruction.
void ReportStringTooLong(int64_t length, std::string_view call = {}, CPellamVM* vm = nullptr);
void ReportArrayTooLarge(int64_t count, int64_t limit, std::string_view call = {}, CPellamVM* vm = nullptr);

// The checks made before building: true when the result fits, else reported and false.
bool StringFits(int64_t length, std::string_view call = {}, CPellamVM* vm = nullptr);
bool ArrayCountFits(IVMArray& array, int64_t count, std::string_view call = {}, CPellamVM* vm = nullptr);
bool ArrayCountFits(const CObjType& elementType, const CPageHeap& heap, int64_t count, std::string_view call = {},
                    CPellamVM* vm = nullptr);

}  // namespace vormelvm
