// The DravinModelEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/dravinmodelengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_DRAVINMODELENGINE_FUNCTIONS(F) \
    F("bool", UpdateModels, "")
// clang-format on

namespace dravin {

enum EFunction : uint32_t { TAMSEL_DRAVINMODELENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kDravinModelEngineFunctions[] = {
    TAMSEL_DRAVINMODELENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kDravinModelEngineLibrary{"DravinModelEngine", "dravinmodelengine",
                                                                      kDravinModelEngineFunctions, ""};

}  // namespace dravin
