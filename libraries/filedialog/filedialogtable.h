// The FileDialog library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/filedialog.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_FILEDIALOG_FUNCTIONS(F) \
    F("bool", ShowOpenFileDialog, "ref string path, string title, string folder, array<string> descriptions, array<string> patterns") \
    F("bool", ShowSaveFileDialog, "ref string path, string title, string folder, array<string> descriptions, array<string> patterns") \
    F("bool", ShowFolderDialog, "string displayText, string title, ref string folder")
// clang-format on

namespace filedialog {

enum EFunction : uint32_t { TAMSEL_FILEDIALOG_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kFileDialogFunctions[] = {TAMSEL_FILEDIALOG_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kFileDialogLibrary{"FileDialog", "filedialog", kFileDialogFunctions, ""};

}  // namespace filedialog
