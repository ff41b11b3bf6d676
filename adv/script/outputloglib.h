// The built-in script library "OutputLog": named channels of the output-log sink that the log
// viewer provides while it is attached (foundation/shellapi/outputlog.h). Each call connects
// first; without a sink channels are -1, writes do nothing and the file operations answer false.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "adv/script/outputlogtable.h"
#include "vm/hllvalue.h"

namespace outputlog {

std::span<const advscript::SFunction> OutputLogFunctions();

vormelvm::CHLLValue* DispatchOutputLog(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace outputlog
