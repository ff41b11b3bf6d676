// The ADVEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/advengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_ADVENGINE_FUNCTIONS(F) \
    F("void", ListFunctions, "string path, ref array<string> names") \
    F("bool", Load, "string name") \
    F("bool", LoadFromFile, "string path, string name") \
    F("void", Unload, "") \
    F("bool", HasLowerCaseIF, "") \
    F("int", GetLineCount, "") \
    F("string", GetLineText, "int line") \
    F("void", OpenLineInEditor, "int line") \
    F("int", GetLineKind, "int line") \
    F("string", GetMessageText, "int line") \
    F("bool", AlwaysTrue, "int line") \
    F("string", GetCallFunctionName, "int line") \
    F("int", GetCallArgTypeCode, "int line") \
    F("bool", GetCallArgInt, "ref int value, int line, int arg") \
    F("bool", GetCallArgFloat, "ref float value, int line, int arg") \
    F("bool", GetCallArgBool, "ref bool value, int line, int arg") \
    F("bool", GetCallArgString, "ref string value, int line, int arg") \
    F("string", GetIFFunctionName, "int line") \
    F("string", GetIFArgument, "int line") \
    F("int", GetIFValue, "int line") \
    F("bool", IsIFLowerCase, "int line") \
    F("string", GetAttribute, "string key")
// clang-format on

namespace advengine {

// Numbers the functions from 0 in list order, so kFunctionCount comes out as the count, 22. A row
// put in the middle shifts every number after it; one added at the end leaves the others alone.
enum EFunction : uint32_t { TAMSEL_ADVENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Made from the same list as the enum, so kADVEngineFunctions[GetLineCount], index 5, is the row
// that declares GetLineCount.
inline constexpr vormelvm::SHllFunctionDecl kADVEngineFunctions[] = {TAMSEL_ADVENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Joins the library's name to its rows. The static_assert in advenginelib.cpp holds the
// dispatcher's own rows against this table, so a changed declaration must be changed in both
// places.
inline constexpr vormelvm::SHllLibraryTable kADVEngineLibrary{
    "ADVEngine", "advengine", kADVEngineFunctions,
    "Scenario functions loaded by name and read line by line (kinds 1 call, 2 message, 3 condition, 4 \"{\", 5 \"}\")."};

}  // namespace advengine
