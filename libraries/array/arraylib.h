// The "Array" library: operations on script arrays of any element type — storage, editing and
// element references, and searching, sorting and comparing by element type or by a script
// function passed as an argument. Argument 0 of every function is the array it works on; the
// library keeps no state of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "libraries/array/arraytable.h"
#include "vm/hllvalue.h"

namespace arraylib {

// The dispatcher (vormelvm::HLLDispatchFunc). A number outside 0..75, or an array argument that
// names no array page, gives the invalid result (reported by the call instruction as a failed
// call).
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "Array".
bool RegisterArrayLibrary();

}  // namespace arraylib
