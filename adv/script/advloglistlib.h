// The built-in script library "GrenlowADVLogList": the script fills and reads the backlog
// (adv/grenlow) and keeps it in its own save data through an int array holding the "ADL" image.
// Entry indices count from 0 at the oldest entry (0 or below: the oldest); lookups outside the
// lists answer 0 or "". Without the list every call does nothing and answers 0, false or "".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "vm/hllvalue.h"

namespace grenlow {

// Call numbers; the rows of ADVLogListFunctions() in this order.
enum EFunction : uint32_t {
    kReset = 0,           // void Reset()
    kAddText = 1,         // void AddText(string text, string key)
    kNewLine = 2,         // void NewLine()
    kNextEntry = 3,       // void NextEntry()
    kAddPair = 4,         // void AddPair(string first, string second)
    kSetEnabled = 5,      // void SetEnabled(bool enabled)
    kIsEnabled = 6,       // bool IsEnabled()
    kGetEntryCount = 7,   // int GetEntryCount()
    kGetLineCount = 8,    // int GetLineCount(int entry)
    kGetLine = 9,         // string GetLine(int entry, int line)
    kGetPairCount = 10,   // int GetPairCount(int entry)
    kGetPairFirst = 11,   // string GetPairFirst(int entry, int pair)
    kGetPairSecond = 12,  // string GetPairSecond(int entry, int pair)
    kSave = 13,           // bool Save(ref array<int> image)
    kLoad = 14,           // bool Load(ref array<int> image)
};

std::span<const advscript::SFunction> ADVLogListFunctions();

vormelvm::CHLLValue* DispatchADVLogList(vormelvm::CHLLValue* result, uint32_t function,
                                        std::vector<vormelvm::CHLLArg>& args);

}  // namespace grenlow
