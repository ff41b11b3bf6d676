// The built-in script library "FennoSoundEngine": channels by handle, multi-channel sets, sound
// files and volume groups, by function number.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/script/fennosoundenginetable.h"
#include "vm/hllvalue.h"

namespace fenno {

vormelvm::CHLLValue* DispatchFennoSoundEngine(vormelvm::CHLLValue* result, uint32_t function,
                                              std::vector<vormelvm::CHLLArg>& args);

}  // namespace fenno
