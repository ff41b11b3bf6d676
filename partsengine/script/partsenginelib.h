// The built-in script library "PartsEngine": the parts engine's 808 functions (table in
// partsenginetable.h, bodies in the groups of bodies.h).
#pragma once

#include <cstdint>
#include <vector>

#include "partsengine/script/partsenginetable.h"
#include "vm/hllvalue.h"

namespace partsengine {

// One jump over the 808 rows. Invalid result (the machine reports the failed call) for a number
// past the table (with its "no function <n> in PartsEngine" trace line), a call that brings
// fewer arguments than its row, and any call while no parts engine exists.
vormelvm::CHLLValue* DispatchPartsEngine(vormelvm::CHLLValue* result, uint32_t function,
                                         std::vector<vormelvm::CHLLArg>& args);
// True when a body serves the row (every row has one).
bool HasFunctionBody(uint32_t function);

}  // namespace partsengine
