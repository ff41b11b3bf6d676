// The Float library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/float.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_FLOAT_FUNCTIONS(F) \
    F("string", FloatFormatFixed, "ref float value, int precision, int width") \
    F("string", FloatFormatFullWidth, "ref float value, int precision, int width")
// clang-format on

namespace intfloat {

enum EFloatFunction : uint32_t { TAMSEL_FLOAT_FUNCTIONS(TAMSEL_HLL_ENUM) kFloatFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kFloatFunctions[] = {TAMSEL_FLOAT_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kFloatLibrary{"Float", "float", kFloatFunctions, ""};

}  // namespace intfloat
