// The InstallInfo library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/installinfo.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_INSTALLINFO_FUNCTIONS(F) \
    F("bool", IsProductInstalled, "string name") \
    F("int", GetInstallKind, "")
// clang-format on

namespace installinfo {

enum EFunction : uint32_t { TAMSEL_INSTALLINFO_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kInstallInfoFunctions[] = {TAMSEL_INSTALLINFO_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kInstallInfoLibrary{"InstallInfo", "installinfo", kInstallInfoFunctions,
                                                                ""};

}  // namespace installinfo
