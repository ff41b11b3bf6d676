// The built-in script library "ADVEngine": a script loads scenario functions by name and reads
// them line by line from the ADV engine (adv/advengine); the library runs nothing itself. Line
// indices count from 0; an index outside the lines (negative too) answers "", 0, false or the
// called function's default. Reference and array arguments of another kind give the invalid
// result. Without the engine every call answers 0, false or "".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "vm/hllvalue.h"

namespace advengine {

// Call numbers; the rows of ADVEngineFunctions() in this order.
enum EFunction : uint32_t {
    kListFunctions = 0,         // void ListFunctions(string path, ref array<string> names)
    kLoad = 1,                  // bool Load(string name)
    kLoadFromFile = 2,          // bool LoadFromFile(string path, string name)
    kUnload = 3,                // void Unload()
    kHasLowerCaseIF = 4,        // bool HasLowerCaseIF()
    kGetLineCount = 5,          // int GetLineCount()
    kGetLineText = 6,           // string GetLineText(int line)
    kOpenLineInEditor = 7,      // void OpenLineInEditor(int line)
    kGetLineKind = 8,           // int GetLineKind(int line)
    kGetMessageText = 9,        // string GetMessageText(int line)
    kAlwaysTrue = 10,           // bool AlwaysTrue(int line)
    kGetCallFunctionName = 11,  // string GetCallFunctionName(int line)
    kGetCallArgTypeCode = 12,   // int GetCallArgTypeCode(int line)
    kGetCallArgInt = 13,        // bool GetCallArgInt(ref int value, int line, int arg)
    kGetCallArgFloat = 14,      // bool GetCallArgFloat(ref float value, int line, int arg)
    kGetCallArgBool = 15,       // bool GetCallArgBool(ref bool value, int line, int arg)
    kGetCallArgString = 16,     // bool GetCallArgString(ref string value, int line, int arg)
    kGetIFFunctionName = 17,    // string GetIFFunctionName(int line)
    kGetIFArgument = 18,        // string GetIFArgument(int line)
    kGetIFValue = 19,           // int GetIFValue(int line)
    kIsIFLowerCase = 20,        // bool IsIFLowerCase(int line)
    kGetAttribute = 21,         // string GetAttribute(string key)
};

std::span<const advscript::SFunction> ADVEngineFunctions();

vormelvm::CHLLValue* DispatchADVEngine(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace advengine
