// The built-in script library "PlovEngine": scripts reach the 3-D layers (plug-ins) and the
// instances of their scenes by number. A missing layer or instance gives the function's failure
// value (false, 0, -1, 0.0, 1.0 for the scale getters, "" or an empty list) and writes no output.
#pragma once

#include <cstdint>
#include <vector>

#include "plovengine/script/plovenginetable.h"
#include "vm/hllvalue.h"

namespace plovengine {

// A number past the table gives the invalid result (the machine reports the failed call).
vormelvm::CHLLValue* DispatchPlovEngine(vormelvm::CHLLValue* result, uint32_t function,
                                        std::vector<vormelvm::CHLLArg>& args);
// True when a body serves the row (every row has one).
bool HasFunctionBody(uint32_t function);

// The failure value of the function (what it answers for a missing layer or instance).
void InitFailureValue(vormelvm::CHLLValue& result, uint32_t function);

}  // namespace plovengine
