// The PassRegister library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/passregister.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_PASSREGISTER_FUNCTIONS(F) \
    F("bool", SetRegisterFile, "int slot, string file") \
    F("bool", AddRegisterInt, "int slot, int value") \
    F("bool", AddRegisterString, "int slot, string value") \
    F("bool", RemoveRegisterInt, "int slot, int value") \
    F("bool", RemoveRegisterString, "int slot, string value") \
    F("bool", ClearRegister, "int slot") \
    F("bool", HasRegisterInt, "int slot, int value") \
    F("bool", HasRegisterString, "int slot, string value")
// clang-format on

namespace passregister {

enum EFunction : uint32_t { TAMSEL_PASSREGISTER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kPassRegisterFunctions[] = {TAMSEL_PASSREGISTER_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kPassRegisterLibrary{"PassRegister", "passregister", kPassRegisterFunctions,
                                                                 ""};

}  // namespace passregister
