// The SystemService library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/systemservice.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_SYSTEMSERVICE_FUNCTIONS(F) \
    F("int", GetGameVersion, "") \
    F("string", GetGameName, "") \
    F("bool", IsFullScreen, "") \
    F("bool", ChangeToWindowed, "") \
    F("bool", ChangeToFullScreen, "") \
    F("bool", RestoreWindow, "") \
    F("bool", RedrawWindow, "") \
    F("int", GetWindowWidth, "") \
    F("int", GetWindowHeight, "") \
    F("int", GetViewWidth, "") \
    F("int", GetViewHeight, "") \
    F("void", SetWindowScale, "float scale") \
    F("float", GetWindowScale, "") \
    F("void", SetViewSize, "int width, int height") \
    F("void", SetWindowPosition, "int x, int y") \
    F("int", GetWindowX, "") \
    F("int", GetWindowY, "") \
    F("bool", CaptureScreen, "ref array<int> pixels") \
    F("bool", CaptureScreenReduced, "ref array<int> pixels, int divisor") \
    F("void", SetViewFollowsWindow, "bool on") \
    F("bool", GetViewFollowsWindow, "") \
    F("bool", SaveScreenRect, "string path, int x, int y, int width, int height") \
    F("void", SetWindowResizable, "bool on") \
    F("bool", IsWindowResizable, "") \
    F("bool", SetAntialiasLevel, "int level") \
    F("int", GetAntialiasLevel, "") \
    F("bool", SetWindowSetting, "int number, int value") \
    F("bool", GetWindowSetting, "int number, ref int value") \
    F("bool", SetMouseCursorSetting, "int number, int value") \
    F("bool", GetMouseCursorSetting, "int number, ref int value") \
    F("string", GetGameFolder, "") \
    F("void", GetDate, "ref int year, ref int month, ref int day, ref int weekday") \
    F("void", GetTime, "ref int hour, ref int minute, ref int second") \
    F("bool", WasRestarted, "") \
    F("bool", ExistsSystemVariable, "string name") \
    F("void", SetSystemVariable, "string name, string value") \
    F("string", GetSystemVariable, "string name") \
    F("int", GetSystemVariableCount, "") \
    F("string", GetSystemVariableAt, "int index") \
    F("void", DeleteSystemVariable, "string name") \
    F("bool", ExistsSystemVariable2, "string name") \
    F("void", SetSystemVariable2, "string name, string value") \
    F("string", GetSystemVariable2, "string name") \
    F("int", GetSystemVariableCount2, "") \
    F("string", GetSystemVariableAt2, "int index") \
    F("void", DeleteSystemVariable2, "string name") \
    F("int", ReturnZero, "") \
    F("void", IgnoreInt, "int value") \
    F("void", IgnoreBool, "bool value") \
    F("void", IgnoreBool2, "bool value") \
    F("void", OpenManual, "") \
    F("bool", ExistsManual, "") \
    F("bool", HasMessage, "") \
    F("bool", PopMessage, "ref int value") \
    F("bool", PopMessageText, "ref string text") \
    F("string", GetStartupToken, "") \
    F("void", SetScriptTakesCloseRequests, "bool on") \
    F("bool", GetScriptTakesCloseRequests, "") \
    F("void", GetProcessorInfo, "ref string vendor, ref int signature, ref int features, ref string brand") \
    F("void", GetMemoryInfo, "ref int total, ref int used") \
    F("string", GetOSName, "") \
    F("string", GetDisplayModeText, "") \
    F("string", GetLocaleText, "") \
    F("void", KeepScreensaverOff, "") \
    F("int", GetProcessMemoryMB, "") \
    F("int", GetGraphicsMemoryUse, "") \
    F("void", SetTextureHighlight, "bool on") \
    F("bool", GetTextureHighlight, "")
// clang-format on

namespace systemservice {

// A function's place in the list is its number: GetGameVersion is 0, GetTextureHighlight is 67,
// and kFunctionCount comes out as 68. Dispatch is handed that bare number, so an entry inserted or
// removed shifts every later one, and a script assembled with the old declarations would reach a
// different function. New entries go at the end, and systemservice.s is then written again. A //
// comment after an entry would swallow the rest of the list, since the backslashes join its lines
// into one.
enum EFunction : uint32_t { TAMSEL_SYSTEMSERVICE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// The same list expands a second time, so row n describes enumerator n and the two cannot drift
// apart. A row is built from the script-side return type, the name and the parameter list, where
// "ref" marks parameters that carry results back. These are plain text to the C++ compiler: a
// changed type or parameter still builds while Dispatch goes on reading the arguments the old way,
// so both have to change together.
inline constexpr vormelvm::SHllFunctionDecl kSystemServiceFunctions[] = {
    TAMSEL_SYSTEMSERVICE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Ties the library's names to its rows; the second one is also the stem of the declaration file
// okbasm writes. Being inline constexpr, the table is one object however many sources include this
// header, and it can serve as a template argument, the way the TextFile library hands its own
// table to RegisterBuiltinLibrary.
inline constexpr vormelvm::SHllLibraryTable kSystemServiceLibrary{"SystemService", "systemservice",
                                                                  kSystemServiceFunctions, ""};

}  // namespace systemservice
