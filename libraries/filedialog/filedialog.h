// The FileDialog library: the open-file, save-file and folder-picker dialogs, owned by the main
// window. Without a main window they answer false. A chosen path is written into the script's
// own string (the reference argument), in place.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/hllvalue.h"

namespace filedialog {

enum EFunction : uint32_t {
    // ref string path, string title, string initial folder, array<string> filter descriptions,
    // array<string> filter patterns -> bool
    kShowOpenFileDialog = 0,
    kShowSaveFileDialog = 1,
    // string display text, string title, ref string folder -> bool
    kShowFolderDialog = 2,
};

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "FileDialog" into the binding's table of built-in libraries.
bool RegisterFileDialogLibrary();

}  // namespace filedialog
