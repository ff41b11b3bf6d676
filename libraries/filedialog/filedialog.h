// The FileDialog library: the open-file, save-file and folder-picker dialogs, owned by the main
// window. Without a main window they answer false. A chosen path is written into the script's
// own string (the reference argument), in place.
#pragma once

#include <cstdint>
#include <vector>

#include "libraries/filedialog/filedialogtable.h"
#include "vm/hllvalue.h"

namespace filedialog {

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "FileDialog" into the binding's table of built-in libraries.
bool RegisterFileDialogLibrary();

}  // namespace filedialog
