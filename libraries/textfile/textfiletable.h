// The TextFile library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/textfile.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_TEXTFILE_FUNCTIONS(F) \
    F("bool", CloseTextFile, "int handle") \
    F("bool", WriteWholeTextFile, "string path, string text") \
    F("int", OpenTextFileForWrite, "string path") \
    F("bool", WriteTextToFile, "int handle, string text") \
    F("bool", WriteTextLine, "int handle, string text") \
    F("bool", ReadWholeTextFile, "string path, ref string text") \
    F("int", OpenTextFileForRead, "string path") \
    F("bool", ReadAllText, "int handle, ref string text") \
    F("bool", ReadTextLine, "int handle, ref string text") \
    F("bool", IsEndOfTextFile, "int handle")
// clang-format on

namespace textfile {

enum EFunction : uint32_t { TAMSEL_TEXTFILE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kTextFileFunctions[] = {TAMSEL_TEXTFILE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kTextFileLibrary{"TextFile", "textfile", kTextFileFunctions, ""};

}  // namespace textfile
