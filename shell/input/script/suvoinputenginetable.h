// The SuvoInputEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/suvoinputengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_SUVOINPUTENGINE_FUNCTIONS(F) \
    F("bool", GetCursorPos, "ref int x, ref int y") \
    F("bool", SetCursorPos, "int x, int y") \
    F("bool", HideCursorByGame, "bool hide") \
    F("bool", IsCursorHiddenByGame, "") \
    F("void", ReportKeyInput, "") \
    F("void", ResetWheel, "") \
    F("void", GetWheelCount, "ref int forward, ref int backward") \
    F("bool", IsKeyDown, "int virtualKey") \
    F("void", ResetJoystickPoll, "") \
    F("int", GetJoystickCount, "") \
    F("bool", IsJoystickButtonDown, "int device, int button") \
    F("float", GetJoystickAxis, "int device, int axis")
// clang-format on

namespace suvo {

enum ESuvoFunction : uint32_t { TAMSEL_SUVOINPUTENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kSuvoFunctionCount };
inline constexpr vormelvm::SHllFunctionDecl kSuvoInputEngineFunctions[] = {
    TAMSEL_SUVOINPUTENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kSuvoInputEngineLibrary{"SuvoInputEngine", "suvoinputengine",
                                                                    kSuvoInputEngineFunctions, ""};

}  // namespace suvo
