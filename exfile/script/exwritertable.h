// The EXWriter library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/exwriter.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_EXWRITER_FUNCTIONS(F) \
    F("int", EXCreate, "") \
    F("void", EXRelease, "int handle") \
    F("bool", EXLoadTextFile, "int handle, string path") \
    F("bool", EXSaveTextFile, "int handle, string path") \
    F("bool", EXLoadText, "int handle, string text") \
    F("bool", EXGetText, "int handle, ref string text") \
    F("bool", EXRemovePath, "int handle, string path") \
    F("bool", EXMovePath, "int handle, string from, string to") \
    F("bool", EXSetExtend, "int handle, string name, bool extend") \
    F("bool", EXSetInt, "int handle, string path, int value") \
    F("bool", EXSetFloat, "int handle, string path, float value") \
    F("bool", EXSetString, "int handle, string path, string value") \
    F("bool", EXAppendArrayInt, "int handle, string path, int value") \
    F("bool", EXAppendArrayFloat, "int handle, string path, float value") \
    F("bool", EXAppendArrayString, "int handle, string path, string value") \
    F("bool", EXAddIntColumn, "int handle, string path, string column, bool key") \
    F("bool", EXAddFloatColumn, "int handle, string path, string column") \
    F("bool", EXAddStringColumn, "int handle, string path, string column, bool key") \
    F("bool", EXAppendTableInt, "int handle, string path, int value") \
    F("bool", EXAppendTableFloat, "int handle, string path, float value") \
    F("bool", EXAppendTableString, "int handle, string path, string value")
// clang-format on

namespace exwriter {

// Expands one macro list into the function numbers, the declaration rows and the library entry, so
// the three cannot drift apart. Numbers follow list order: EXCreate is 0, EXRelease 1 and
// EXAppendTableString 20, which makes kFunctionCount 21, the bound Dispatch checks against.
// Inserting or moving an entry renumbers those after it, and a new entry also needs its own case
// in Dispatch.
enum EFunction : uint32_t { TAMSEL_EXWRITER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Row n describes the function numbered n, because both come from the same list in the same order.
// The array takes its size from the list, so there is no count to maintain.
inline constexpr vormelvm::SHllFunctionDecl kEXWriterFunctions[] = {TAMSEL_EXWRITER_FUNCTIONS(TAMSEL_HLL_ROW)};
// Names the row array, so it has to stay below it.
inline constexpr vormelvm::SHllLibraryTable kEXWriterLibrary{
    "EXWriter", "exwriter", kEXWriterFunctions,
    "A handle names one document made by EXCreate; paths are EX key paths."};

}  // namespace exwriter
