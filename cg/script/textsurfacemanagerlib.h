// The built-in script library "TextSurfaceManager": text measurement for layout, asked of the one
// text-surface manager.
#pragma once

#include <cstdint>
#include <vector>

#include "cg/script/textsurfacemanagertable.h"
#include "vm/hllvalue.h"

namespace textsurface {

// Function numbers, as the script declares the library:
//   0 MeasureText(string text, ref int width, int fontType, int size, int r, int g, int b,
//     float weight, float edge, int edgeR, int edgeG, int edgeB) -> bool: the measurement's
//     result; the width lands in the script's int variable either way.
// An unknown number, too few arguments, a second argument that is no script int variable, or no
// manager give the invalid result, which the machine reports as a failed call.
vormelvm::CHLLValue* DispatchTextSurfaceManager(vormelvm::CHLLValue* result, uint32_t function,
                                                std::vector<vormelvm::CHLLArg>& args);

}  // namespace textsurface
