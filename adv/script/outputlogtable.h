// The OutputLog library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/outputlog.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_OUTPUTLOG_FUNCTIONS(F) \
    F("int", AddChannel, "string name") \
    F("void", Write, "int channel, string text") \
    F("void", Clear, "int channel") \
    F("int", SaveToFile, "int channel, string fileName") \
    F("bool", AppendSaveName, "int channel, string text") \
    F("bool", ClearSaveName, "int channel")
// clang-format on

namespace outputlog {

enum EFunction : uint32_t { TAMSEL_OUTPUTLOG_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kOutputLogFunctions[] = {TAMSEL_OUTPUTLOG_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kOutputLogLibrary{"OutputLog", "outputlog", kOutputLogFunctions, ""};

}  // namespace outputlog
