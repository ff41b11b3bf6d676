// The InputString library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/inputstring.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_INPUTSTRING_FUNCTIONS(F) \
    F("void", SetFont, "int size, string face, int weight") \
    F("void", SetCompositionPos, "int x, int y") \
    F("void", Begin, "") \
    F("void", End, "") \
    F("void", OpenIME, "") \
    F("void", CloseIME, "") \
    F("bool", IsIMEOpen, "") \
    F("string", GetText, "") \
    F("void", Clear, "") \
    F("bool", IsComposing, "") \
    F("bool", HasCandidates, "")
// clang-format on

namespace inputstring {

enum EFunction : uint32_t { TAMSEL_INPUTSTRING_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kInputStringFunctions[] = {TAMSEL_INPUTSTRING_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kInputStringLibrary{"InputString", "inputstring", kInputStringFunctions,
                                                                ""};

}  // namespace inputstring
