// The ZPKFactory library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/zpkfactory.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_ZPKFACTORY_FUNCTIONS(F) \
    F("bool", ZPKExists, "string name") \
    F("bool", ZPKOpen, "int id, string path") \
    F("int", ZPKGetCount, "int id") \
    F("string", ZPKGetEntryName, "int id, int index") \
    F("int", ZPKFindContaining, "int id, string text") \
    F("int", ZPKFindContaining2, "int id, string text") \
    F("int", ZPKFindContaining3, "int id, string text") \
    F("int", ZPKGetFoundCount, "int id") \
    F("string", ZPKGetFoundName, "int id, int index")
// clang-format on

namespace zpkfactory {

enum EFunction : uint32_t { TAMSEL_ZPKFACTORY_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kZPKFactoryFunctions[] = {TAMSEL_ZPKFACTORY_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kZPKFactoryLibrary{"ZPKFactory", "zpkfactory", kZPKFactoryFunctions,
                                                               "An id names one archive slot (2 the CG archive, ...)."};

}  // namespace zpkfactory
