// The CommonSystemData library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/commonsystemdata.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_COMMONSYSTEMDATA_FUNCTIONS(F) \
    F("bool", LoadCommonSystemData, "") \
    F("bool", SetCommonInt, "string name, int value") \
    F("bool", SetCommonFloat, "string name, float value") \
    F("bool", SetCommonString, "string name, string value") \
    F("bool", SetCommonBool, "string name, bool value") \
    F("bool", GetCommonInt, "string name, ref int value") \
    F("bool", GetCommonFloat, "string name, ref float value") \
    F("bool", GetCommonString, "string name, ref string value") \
    F("bool", GetCommonBool, "string name, ref bool value")
// clang-format on

namespace commonsystemdata {

enum EFunction : uint32_t { TAMSEL_COMMONSYSTEMDATA_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kCommonSystemDataFunctions[] = {
    TAMSEL_COMMONSYSTEMDATA_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kCommonSystemDataLibrary{"CommonSystemData", "commonsystemdata",
                                                                     kCommonSystemDataFunctions, ""};

}  // namespace commonsystemdata
