// The built-in script library "CGManager": whether a CG exists and how large it is, asked of the
// one CG manager without loading the CG.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/script/cgmanagertable.h"
#include "vm/hllvalue.h"

namespace cgmanager {

// Function numbers, as the script declares the library:
//   0 Exists(string name) -> bool
//   1 GetCGSize(string name, ref int width, ref int height) -> void: writes through both
//     references only when both are script int variables; on failure they keep what the
//     failing size query left
//   2 GetCGWidth(string name) -> int     3 GetCGHeight(string name) -> int   (0 when unknown)
// A JPEG that lies only in the archive has no size (false / 0). An unknown number, too few
// arguments or no CG manager give the invalid result, which the machine reports as a failed call.
vormelvm::CHLLValue* DispatchCGManager(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace cgmanager
