// The built-in script library "TessickLogViewer": the runner's own log window. Without the
// log-viewer component the window cannot open: open, add text and clear answer false, close
// answers true (no window), the setters do nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "adv/script/tessicklogviewertable.h"
#include "vm/hllvalue.h"

namespace tessick {

std::span<const advscript::SFunction> LogViewerFunctions();

vormelvm::CHLLValue* DispatchLogViewer(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace tessick
