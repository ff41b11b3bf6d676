// The QuabbitSpriteEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/quabbitspriteengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_QUABBITSPRITEENGINE_FUNCTIONS(F) \
    F("int", UpdateFrame, "") \
    F("float", GetFPS, "") \
    F("bool", BeginTransition, "int kind") \
    F("bool", DrawTransitionFrame, "float progress") \
    F("bool", EndTransition, "") \
    F("void", SetViewOffset, "int x, int y") \
    F("bool", SetSnapshotMode, "bool on") \
    F("bool", GetSnapshotMode, "") \
    F("void", SetFrameWait, "bool on") \
    F("bool", GetFrameWait, "") \
    F("void", SetSleepWhenInactive, "bool on") \
    F("bool", GetSleepWhenInactive, "") \
    F("void", SetSkipRequest, "bool on") \
    F("bool", GetSkipRequest, "") \
    F("void", SetSkipAllowed, "bool on") \
    F("bool", GetSkipAllowed, "") \
    F("void", SetSkipHold, "bool on") \
    F("bool", GetSkipHold, "") \
    F("int", ReturnZero, "")
// clang-format on

namespace quabbit {

// One enumerator per row, in row order: UpdateFrame is 0, ReturnZero is 18, and kFunctionCount,
// which follows the last row, is 19. The dispatcher is called with these numbers, so a row
// inserted in the middle renumbers all the rows after it; a new function belongs at the end.
enum EFunction : uint32_t { TAMSEL_QUABBITSPRITEENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Expanded from the same row list as the enum, which keeps entry i describing function number i.
inline constexpr vormelvm::SHllFunctionDecl kQuabbitSpriteEngineFunctions[] = {
    TAMSEL_QUABBITSPRITEENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kQuabbitSpriteEngineLibrary{"QuabbitSpriteEngine", "quabbitspriteengine",
                                                                        kQuabbitSpriteEngineFunctions, ""};

}  // namespace quabbit
