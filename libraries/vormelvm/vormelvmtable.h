// The VormelVM library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/vormelvm.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_VORMELVM_FUNCTIONS(F) \
    F("bool", ListFunctionNames, "array<string> names") \
    F("bool", StartProfiler, "") \
    F("bool", StopProfiler, "") \
    F("bool", WriteSaveLog, "string key, string file, string text") \
    F("bool", ReadSaveLog, "string key, string file, ref string text") \
    F("int", GetPageCount, "") \
    F("int", GetPageDataSize, "")
// clang-format on

namespace vormelvmlib {

enum EVormelVMFunction : uint32_t { TAMSEL_VORMELVM_FUNCTIONS(TAMSEL_HLL_ENUM) kVormelVMFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kVormelVMFunctions[] = {TAMSEL_VORMELVM_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kVormelVMLibrary{"VormelVM", "vormelvm", kVormelVMFunctions, ""};

}  // namespace vormelvmlib
