// The TextSurfaceManager library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/textsurfacemanager.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_TEXTSURFACEMANAGER_FUNCTIONS(F) \
    F("bool", MeasureText, "string text, ref int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB")
// clang-format on

namespace textsurface {

enum EFunction : uint32_t { TAMSEL_TEXTSURFACEMANAGER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kTextSurfaceManagerFunctions[] = {
    TAMSEL_TEXTSURFACEMANAGER_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kTextSurfaceManagerLibrary{
    "TextSurfaceManager", "textsurfacemanager", kTextSurfaceManagerFunctions,
    "MeasureText measures one character, the text's first (the parts engine lays text out a character at a time): "
    "with the system fonts a double-byte character is the size wide and any other character half of it (rounded "
    "up), with a glyph pack (fontType 256 and above) the glyph's own width; twice the larger of the bold weight "
    "and the edge (whole pixels) is added. \"AAAA\" at size 32 measures 16, as \"A\" does; measure a line "
    "character by character."};

}  // namespace textsurface
