// The built-in script library "EXWriter": editable EX documents under integer handles, built by
// key path and saved as EX text. Documents are private to the library; no reader sees them.
#pragma once

#include <cstdint>
#include <vector>

#include "exfile/script/exwritertable.h"
#include "vm/hllvalue.h"

namespace exwriter {

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Deletes every document and frees every handle. The component registry calls it whenever it
// makes the components (start-up and each restart) and at exit.
void ClearHandles();

}  // namespace exwriter
