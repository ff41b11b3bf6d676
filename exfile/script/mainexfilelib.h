// The built-in script library "MainEXFile": reads of the main EX file and of EX files opened by
// handle, the handle being the last argument of every function that takes one.
#pragma once

#include <cstdint>
#include <vector>

#include "exfile/script/mainexfiletable.h"
#include "vm/hllvalue.h"

namespace mainexfile {

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

}  // namespace mainexfile
