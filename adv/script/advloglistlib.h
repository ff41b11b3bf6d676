// The built-in script library "GrenlowADVLogList": the script fills and reads the backlog
// (adv/grenlow) and keeps it in its own save data through an int array holding the "ADL" image.
// Entry indices count from 0 at the oldest entry (0 or below: the oldest); lookups outside the
// lists answer 0 or "". Without the list every call does nothing and answers 0, false or "".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "adv/script/grenlowadvloglisttable.h"
#include "vm/hllvalue.h"

namespace grenlow {

std::span<const advscript::SFunction> ADVLogListFunctions();

vormelvm::CHLLValue* DispatchADVLogList(vormelvm::CHLLValue* result, uint32_t function,
                                        std::vector<vormelvm::CHLLArg>& args);

}  // namespace grenlow
