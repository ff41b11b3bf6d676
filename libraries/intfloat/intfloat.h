// The "Int" and "Float" libraries: a script's int or float variable turned into text with a
// chosen width, precision and style. The conversion text they build goes to the machine's own
// string-modulus operations, so every rule (full-width forms included) is the operator's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries/intfloat/floattable.h"
#include "libraries/intfloat/inttable.h"
#include "vm/hllvalue.h"

namespace intfloat {

// "%" + width part + precision part + conversion: the width part is "0" and the width when it is
// at least 1, the precision part "." and the precision when it is not negative (pass -1 for none).
std::string MakeConversion(int32_t width, int32_t precision, char conversion);

// The dispatchers (vormelvm::HLLDispatchFunc). Every function answers a new string. A number
// outside the table, or argument 0 that is not a reference to a variable of the library's type,
// gives the invalid result (reported by the call instruction as a failed call).
vormelvm::CHLLValue* IntDispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);
vormelvm::CHLLValue* FloatDispatch(vormelvm::CHLLValue* result, uint32_t function,
                                   std::vector<vormelvm::CHLLArg>& args);

}  // namespace intfloat
