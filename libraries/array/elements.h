// What the Array library's functions share: writing a value argument into an element, copying
// elements between arrays, typed element reads, references to elements and the values a script
// function receives for an element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"

namespace arraylib {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMArray;

// Shows a message given in UTF-8 (converted to cp932) to the player; "%d" takes the number.
void ShowError(std::string_view utf8);
void ShowError(std::string_view utf8Format, int32_t number);

// The element code the library switches on: GetElementCode, i.e. a generic reference's kind.
inline int32_t ElementCode(IVMArray& a) { return a.GetElementCode(); }
// The same rule for a type record (an optional's inner type).
int32_t CodeOfType(const vormelvm::CObjType& type);

// Writes the value argument into element `index`, by the element code `code` (the array's own,
// or an optional's inner code). False when nothing was written.
bool WriteElement(IVMArray& a, int32_t index, const CHLLArg& value);
bool WriteElementAs(IVMArray& a, int32_t index, const CHLLArg& value, const vormelvm::CObjType& type);
// Copies source element si into destination element di by the destination's element kind.
bool CopyElement(IVMArray& d, int32_t di, IVMArray& s, int32_t si);
// Copies a clipped range; the number of elements copied (0 or negative: nothing). Overlapping
// ranges of one array are copied as through a temporary. The destination's count never changes.
int32_t CopyRange(IVMArray& d, int32_t ds, IVMArray& s, int32_t ss, int32_t n);

// Erase(index) repeated `count` times, stopping at the first that fails: the number erased. For
// elements whose release runs no script (plain words and strings) in one pass, releasing them in
// the same order (first to last); erasing one at a time would move the tail once per element.
int32_t EraseRun(IVMArray& a, int32_t index, int32_t count);

// Typed element reads: a failed read (bad index, another element kind) shows the read message and
// gives 0, false, 0.0 or "".
int32_t ReadInt(IVMArray& a, int32_t index);
bool ReadBool(IVMArray& a, int32_t index);
float ReadFloat(IVMArray& a, int32_t index);
// Null-safe: "" for an unreadable element. Valid until the element's string changes.
const char* ReadText(IVMArray& a, int32_t index);

// A reference to element `index` (an empty reference of the element's kind outside the elements).
void ElementRef(CHLLValue& result, IVMArray& a, int32_t index);
// The value a script function receives for element `index`.
void ElementValue(CHLLValue& out, IVMArray& a, int32_t index);

}  // namespace arraylib
