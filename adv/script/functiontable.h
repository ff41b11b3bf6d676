// The function lists of the ADV subsystem's script libraries: one row per call number, holding
// the function's declaration exactly as tools/okbasm/include/<library>.s writes it after
// ".hllfunc " and the code that runs it. A script calls a library function by its position in
// its own declaration, so the row order is the library's interface.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vm/hllvalue.h"

namespace advscript {

using FunctionBody = void (*)(vormelvm::CHLLValue& result, std::vector<vormelvm::CHLLArg>& args);

struct SFunction {
    const char* declaration;  // "TYPE Name(TYPE name, ...)"
    FunctionBody body;
};

// Runs row `number` of the list; a number past the list gives the invalid result, which the
// machine reports as a failed call.
vormelvm::CHLLValue* Dispatch(std::span<const SFunction> functions, vormelvm::CHLLValue* result, uint32_t number,
                              std::vector<vormelvm::CHLLArg>& args);

}  // namespace advscript
