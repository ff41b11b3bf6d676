// The TessickLogViewer library's function table: its dispatcher's numbers and the declaration
// scripts include (tools/okbasm/include/tessicklogviewer.s, written from it by okbasm
// --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_TESSICKLOGVIEWER_FUNCTIONS(F) \
    F("bool", Open, "") \
    F("bool", Close, "") \
    F("bool", IsOpen, "") \
    F("void", SetTitle, "string title") \
    F("bool", AddText, "string text") \
    F("bool", Clear, "") \
    F("void", SetFolder, "string folder")
// clang-format on

namespace tessick {

enum EFunction : uint32_t { TAMSEL_TESSICKLOGVIEWER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kTessickLogViewerFunctions[] = {
    TAMSEL_TESSICKLOGVIEWER_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kTessickLogViewerLibrary{"TessickLogViewer", "tessicklogviewer",
                                                                     kTessickLogViewerFunctions, ""};

}  // namespace tessick
