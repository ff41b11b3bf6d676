// The VSFile library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/vsfile.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_VSFILE_FUNCTIONS(F) \
    F("bool", OpenVSFileForWrite, "string file") \
    F("bool", OpenVSFileForRead, "string file") \
    F("bool", CloseVSFile, "") \
    F("bool", WriteVSBool, "int value") \
    F("bool", WriteVSInt, "int value") \
    F("bool", WriteVSFloat, "float value") \
    F("bool", WriteVSString, "string value") \
    F("bool", ReadVSBool, "ref int value") \
    F("bool", ReadVSInt, "ref int value") \
    F("bool", ReadVSFloat, "ref float value") \
    F("bool", ReadVSString, "ref string value")
// clang-format on

namespace vsfile {

enum EFunction : uint32_t { TAMSEL_VSFILE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kVSFileFunctions[] = {TAMSEL_VSFILE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kVSFileLibrary{"VSFile", "vsfile", kVSFileFunctions, ""};

}  // namespace vsfile
