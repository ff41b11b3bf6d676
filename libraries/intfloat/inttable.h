// The Int library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/int.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_INT_FUNCTIONS(F) \
    F("string", IntFormatDecimal, "ref int value, int width") \
    F("string", IntFormatFullWidth, "ref int value, int width") \
    F("string", IntFormatHexUpper, "ref int value, int width") \
    F("string", IntFormatHexLower, "ref int value, int width") \
    F("string", IntFormatCharacter, "ref int value")
// clang-format on

namespace intfloat {

enum EIntFunction : uint32_t { TAMSEL_INT_FUNCTIONS(TAMSEL_HLL_ENUM) kIntFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kIntFunctions[] = {TAMSEL_INT_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kIntLibrary{"Int", "int", kIntFunctions, ""};

}  // namespace intfloat
