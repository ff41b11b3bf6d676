// The InstallInfo library: whether a product of the same maker is installed (its registry key
// exists) and which kind of installation the running game is (the start-up ini's RegName).
// No state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries/installinfo/installinfotable.h"
#include "vm/hllvalue.h"

namespace installinfo {

// True when one of the product's four keys exists, in this order: the machine's
// SOFTWARE\QuillmereGames\<name> and SOFTWARE\Quillmere\<name>, then the same two of the user.
// The name is appended as given.
bool IsProductInstalled(const std::string& name);
// 2 when the file-name part of RegName (after its last backslash) begins with "DL", 1 otherwise,
// 0 without a main system or start-up ini.
int32_t GetInstallKind();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "InstallInfo" into the binding's table of built-in libraries.
bool RegisterInstallInfoLibrary();

}  // namespace installinfo
