// The "Delegate" library: a script inspects and changes a delegate value through it (set, add,
// remove and test entries, count, compare, clear, list the function names). It keeps no state:
// every function works on the delegate page its first argument names.
#pragma once

#include <cstdint>
#include <vector>

#include "libraries/delegate/delegatetable.h"
#include "vm/hllvalue.h"

namespace delegatelib {

// The dispatcher (a vormelvm::HLLDispatchFunc). A number outside the table, a missing argument,
// an argument 1 that is not a function value (type 95) where one is expected, and Set or Add on
// an argument 0 that names no delegate page give the invalid result (a failed call). The other
// functions read a missing delegate as an empty one and change nothing.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "Delegate" into the binding's table of built-in libraries.
bool RegisterDelegateLibrary();

}  // namespace delegatelib
