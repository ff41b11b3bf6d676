// The FileOperation library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/fileoperation.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_FILEOPERATION_FUNCTIONS(F) \
    F("bool", ExistsFile, "string path") \
    F("bool", DeleteFile, "string path") \
    F("bool", CopyFile, "string destination, string source") \
    F("bool", CopyFolder, "string destination, string source") \
    F("bool", GetFileCreationTime, "string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second") \
    F("bool", GetFileAccessTime, "string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second") \
    F("bool", GetFileWriteTime, "string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second") \
    F("bool", GetFileSize, "string path, ref int size") \
    F("bool", IsFolder, "string path") \
    F("bool", CreateFolder, "string path") \
    F("bool", DeleteFolder, "string path") \
    F("bool", OpenFolder, "string path") \
    F("array<string>", ListFiles, "string folder") \
    F("array<string>", ListFilesRecursive, "string folder") \
    F("array<string>", ListFolders, "string folder")
// clang-format on

namespace fileoperation {

// Expands the one function list above twice, into the enumerators that Dispatch switches on and
// into the declaration rows, so numbers and declarations cannot drift apart. The order of the list
// sets the numbers, and the closing enumerator follows the last function. Inserting a function in
// the middle therefore renumbers those after it.
enum EFunction : uint32_t { TAMSEL_FILEOPERATION_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// The rows keep the order of the enumerators, so a function's number is also its index here.
inline constexpr vormelvm::SHllFunctionDecl kFileOperationFunctions[] = {
    TAMSEL_FILEOPERATION_FUNCTIONS(TAMSEL_HLL_ROW)};
// The strings are the library's name and its include's base name; the last, empty here, holds a
// remark in the Delegate table.
inline constexpr vormelvm::SHllLibraryTable kFileOperationLibrary{"FileOperation", "fileoperation",
                                                                  kFileOperationFunctions, ""};

}  // namespace fileoperation
