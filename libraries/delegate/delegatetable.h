// The Delegate library's function table: its dispatcher's numbers and the declaration scripts
// check (okbasm); no include file, since its arguments are the script's own types.
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_DELEGATE_FUNCTIONS(F) \
    F("void", DelegateSet, "any d, type(95) f") \
    F("void", DelegateAdd, "any d, type(95) f") \
    F("int", DelegateCount, "any d") \
    F("bool", DelegateIsEmpty, "any d") \
    F("bool", DelegateEquals, "any a, any b") \
    F("bool", DelegateContains, "any d, type(95) f") \
    F("void", DelegateRemove, "any d, type(95) f") \
    F("void", DelegateClear, "any d") \
    F("string", DelegateNames, "any d")
// clang-format on

namespace delegatelib {

enum EDelegateFunction : uint32_t { TAMSEL_DELEGATE_FUNCTIONS(TAMSEL_HLL_ENUM) kDelegateFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kDelegateFunctions[] = {TAMSEL_DELEGATE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kDelegateLibrary{"Delegate", "", kDelegateFunctions,
                                                             "Argument 0 is the script's own delegate type."};

}  // namespace delegatelib
