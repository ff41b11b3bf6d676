// The GrenlowADVLogList library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/grenlowadvloglist.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_GRENLOWADVLOGLIST_FUNCTIONS(F) \
    F("void", Reset, "") \
    F("void", AddText, "string text, string key") \
    F("void", NewLine, "") \
    F("void", NextEntry, "") \
    F("void", AddPair, "string first, string second") \
    F("void", SetEnabled, "bool enabled") \
    F("bool", IsEnabled, "") \
    F("int", GetEntryCount, "") \
    F("int", GetLineCount, "int entry") \
    F("string", GetLine, "int entry, int line") \
    F("int", GetPairCount, "int entry") \
    F("string", GetPairFirst, "int entry, int pair") \
    F("string", GetPairSecond, "int entry, int pair") \
    F("bool", Save, "ref array<int> image") \
    F("bool", Load, "ref array<int> image")
// clang-format on

namespace grenlow {

enum EFunction : uint32_t { TAMSEL_GRENLOWADVLOGLIST_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kGrenlowADVLogListFunctions[] = {
    TAMSEL_GRENLOWADVLOGLIST_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kGrenlowADVLogListLibrary{"GrenlowADVLogList", "grenlowadvloglist",
                                                                      kGrenlowADVLogListFunctions, ""};

}  // namespace grenlow
