// The built-in script library "SuvoInputEngine": the cursor in view coordinates, the game's
// cursor hiding, the wheel, held keys and joysticks, through the process-wide input engine.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/input/script/suvoinputenginetable.h"
#include "vm/hllvalue.h"

namespace suvo {

vormelvm::CHLLValue* DispatchSuvoInputEngine(vormelvm::CHLLValue* result, uint32_t function,
                                             std::vector<vormelvm::CHLLArg>& args);

}  // namespace suvo
