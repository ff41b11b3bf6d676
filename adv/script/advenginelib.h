// The built-in script library "ADVEngine": a script loads scenario functions by name and reads
// them line by line from the ADV engine (adv/advengine); the library runs nothing itself. Line
// indices count from 0; an index outside the lines (negative too) answers "", 0, false or the
// called function's default. Reference and array arguments of another kind give the invalid
// result. Without the engine every call answers 0, false or "".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/advenginetable.h"
#include "adv/script/functiontable.h"
#include "vm/hllvalue.h"

namespace advengine {

std::span<const advscript::SFunction> ADVEngineFunctions();

vormelvm::CHLLValue* DispatchADVEngine(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace advengine
