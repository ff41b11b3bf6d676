// The system library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/system.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_SYSTEM_FUNCTIONS(F) \
    F("bool", ResumeSave, "string key, string name, ref int result") \
    F("void", ResumeLoad, "string key, string name") \
    F("void", PumpWindowMessages, "") \
    F("void", EndGame, "int code") \
    F("void", RestartGame, "") \
    F("bool", QueryDebugMode, "") \
    F("bool", ResumeWriteComment, "string key, string name, array<string> comments") \
    F("bool", ResumeReadComment, "string key, string name, array<string> comments") \
    F("bool", SaveGlobalGroup, "string key, string file, string group, ref int count") \
    F("bool", LoadGlobalGroup, "string key, string file, string group, ref int count") \
    F("bool", ResumeImageExists, "string name") \
    F("bool", ResumeImageDelete, "string name") \
    F("bool", ResumeImageCopy, "string to, string from") \
    F("void", SleepMilliseconds, "int ms") \
    F("string", TraceText, "string text") \
    F("string", TraceTextLine, "string text") \
    F("string", ShowErrorBox, "string text") \
    F("int", AskOkCancel, "string text") \
    F("string", ReportScriptError, "string text") \
    F("void", OpenWebPage, "string address") \
    F("string", GetSaveFolderPath, "") \
    F("string", QueryGameName, "") \
    F("int", GetElapsedMilliseconds, "") \
    F("string", GetCallStackFunctionName, "int depth") \
    F("bool", ScriptFunctionExists, "string name")
// clang-format on

namespace systemlib {

// The position in the list is the function number a script call carries: ResumeSave is 0,
// SaveGlobalGroup 8, ScriptFunctionExists 24, and the count that closes the enum is 25. Inserting
// or moving an entry renumbers everything after it, so a script compiled against the old order
// would reach the wrong case in the dispatcher.
enum ESystemFunction : uint32_t { TAMSEL_SYSTEM_FUNCTIONS(TAMSEL_HLL_ENUM) kSystemFunctionCount };
// Expanded from the same list as the enum, so the row at an index declares the function with that
// number; editing the list keeps both in step.
inline constexpr vormelvm::SHllFunctionDecl kSystemFunctions[] = {TAMSEL_SYSTEM_FUNCTIONS(TAMSEL_HLL_ROW)};
// Refers to the rows above, and is itself the template argument that registration binds to the
// dispatcher.
inline constexpr vormelvm::SHllLibraryTable kSystemLibrary{"system", "system", kSystemFunctions, ""};

}  // namespace systemlib
