// The MsgSkip library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/msgskip.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_MSGSKIP_FUNCTIONS(F) \
    F("void", SetRead, "int message") \
    F("int", IsRead, "int message") \
    F("void", RecordMark, "string name, int stamp, int mark") \
    F("int", HasMark, "string name, int stamp, int mark")
// clang-format on

namespace msgskip {

enum EFunction : uint32_t { TAMSEL_MSGSKIP_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kMsgSkipFunctions[] = {TAMSEL_MSGSKIP_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kMsgSkipLibrary{"MsgSkip", "msgskip", kMsgSkipFunctions, ""};

}  // namespace msgskip
