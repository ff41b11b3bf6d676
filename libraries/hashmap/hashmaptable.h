// The HashMap library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/hashmap.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_HASHMAP_FUNCTIONS(F) \
    F("int", HashMapCreate, "") \
    F("void", HashMapRelease, "int handle") \
    F("void", HashMapClear, "int handle") \
    F("bool", HashMapInsert, "int handle, string key, int value") \
    F("void", HashMapErase, "int handle, string key") \
    F("int", HashMapCount, "int handle") \
    F("bool", HashMapIsEmpty, "int handle") \
    F("bool", HashMapIsNotEmpty, "int handle") \
    F("bool", HashMapContains, "int handle, string key") \
    F("bool", HashMapGet, "int handle, string key, ref int value") \
    F("array<string>", HashMapGetKeys, "int handle") \
    F("array<int>", HashMapGetValues, "int handle") \
    F("bool", HashMapSave, "ref array<int> state") \
    F("bool", HashMapLoad, "ref array<int> state")
// clang-format on

namespace hashmap {

enum EFunction : uint32_t { TAMSEL_HASHMAP_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kHashMapFunctions[] = {TAMSEL_HASHMAP_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kHashMapLibrary{"HashMap", "hashmap", kHashMapFunctions, ""};

}  // namespace hashmap
