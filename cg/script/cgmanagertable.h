// The CGManager library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/cgmanager.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_CGMANAGER_FUNCTIONS(F) \
    F("bool", CGExists, "string name") \
    F("void", GetCGSize, "string name, ref int width, ref int height") \
    F("int", GetCGWidth, "string name") \
    F("int", GetCGHeight, "string name")
// clang-format on

namespace cgmanager {

enum EFunction : uint32_t { TAMSEL_CGMANAGER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kCGManagerFunctions[] = {TAMSEL_CGMANAGER_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kCGManagerLibrary{"CGManager", "cgmanager", kCGManagerFunctions, ""};

}  // namespace cgmanager
