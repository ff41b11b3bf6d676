// The FileOperation library: tests, copies, deletes and lists files and folders, reads file
// times and sizes, and opens a folder on the desktop. It keeps no state. Paths are cp932 engine
// paths used as given (relative ones from the current folder, the game folder).
#pragma once

#include <cstdint>
#include <vector>

#include "libraries/fileoperation/fileoperationtable.h"
#include "vm/hllvalue.h"

namespace fileoperation {

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "FileOperation" into the binding's table of built-in libraries.
bool RegisterFileOperationLibrary();

}  // namespace fileoperation
