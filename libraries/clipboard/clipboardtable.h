// The Clipboard library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/clipboard.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_CLIPBOARD_FUNCTIONS(F) \
    F("void", SetClipboardText, "string text") \
    F("string", GetClipboardText, "")
// clang-format on

namespace clipboard {

enum EFunction : uint32_t { TAMSEL_CLIPBOARD_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kClipboardFunctions[] = {TAMSEL_CLIPBOARD_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kClipboardLibrary{"Clipboard", "clipboard", kClipboardFunctions, ""};

}  // namespace clipboard
