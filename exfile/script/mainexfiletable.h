// The MainEXFile library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/mainexfile.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_MAINEXFILE_FUNCTIONS(F) \
    F("bool", Reload, "") \
    F("int", LoadEXFile, "string file") \
    F("void", ReleaseEXFile, "int handle") \
    F("bool", AddBinaryFileFront, "string name") \
    F("bool", AddTextFileFront, "string name") \
    F("bool", SaveState, "ref array<int> state") \
    F("bool", LoadState, "ref array<int> state") \
    F("int", GetTableRowCount, "string name, int handle") \
    F("int", GetCount, "string name, int handle") \
    F("int", GetType, "string name, int handle") \
    F("int", GetArrayType, "string name, int index, int handle") \
    F("int", GetTableType, "string name, int row, int column, int handle") \
    F("bool", Exists, "string name, int handle") \
    F("bool", ArrayExists, "string name, int index, int handle") \
    F("bool", TableExists, "string name, int row, int column, int handle") \
    F("int", GetInt, "string name, int defaultValue, int handle") \
    F("float", GetFloat, "string name, float defaultValue, int handle") \
    F("string", GetString, "string name, string defaultValue, int handle") \
    F("int", GetArrayInt, "string name, int index, int defaultValue, int handle") \
    F("float", GetArrayFloat, "string name, int index, float defaultValue, int handle") \
    F("string", GetArrayString, "string name, int index, string defaultValue, int handle") \
    F("int", GetTableInt, "string name, int row, int column, int defaultValue, int handle") \
    F("float", GetTableFloat, "string name, int row, int column, float defaultValue, int handle") \
    F("string", GetTableString, "string name, int row, int column, string defaultValue, int handle") \
    F("int", FindIntKeyRow, "string name, int key, int handle") \
    F("int", FindStringKeyRow, "string name, string key, int handle") \
    F("int", FindColumn, "string name, string column, int handle") \
    F("int", CountTrees, "string name, int handle") \
    F("int", CountValues, "string name, int handle") \
    F("bool", GetTreeName, "string name, int index, ref string out, int handle") \
    F("bool", GetValueName, "string name, int index, ref string out, int handle") \
    F("bool", GetTreeNames, "string path, array<string> list, int handle") \
    F("bool", GetValueNames, "string path, array<string> list, int handle")
// clang-format on

namespace mainexfile {

// Expands one macro list into the function numbers, the declaration rows and the library entry, so
// they stay in step. Numbers follow list order, from Reload at 0 to GetValueNames at 32, which
// makes kFunctionCount 33. The order carries meaning beyond numbering: Dispatch compares against
// kCountTrees and the span from kGetInt to kGetString to decide what to look up, so a new entry
// must be placed with those ranges in mind. Functions that read through a handle must declare it
// last, since Dispatch takes the last argument as the handle.
enum EFunction : uint32_t { TAMSEL_MAINEXFILE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Uses the same list as the enum, so the row at index 15 is GetInt, just as kGetInt is 15.
// Changing a signature here means changing the argument positions read in Dispatch as well,
// because nothing checks one against the other in this code.
inline constexpr vormelvm::SHllFunctionDecl kMainEXFileFunctions[] = {TAMSEL_MAINEXFILE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Has to follow the row array it names. The closing text states the handle rule for script
// writers; 0 in it is kMainListHandle of mainexfile.h.
inline constexpr vormelvm::SHllLibraryTable kMainEXFileLibrary{
    "MainEXFile", "mainexfile", kMainEXFileFunctions,
    "A handle of 0 reads the main EX file, any other one a file loaded with LoadEXFile."};

}  // namespace mainexfile
