// The built-in script library "OutputLog": named channels of the output-log sink that the log
// viewer provides while it is attached (foundation/shellapi/outputlog.h). Each call connects
// first; without a sink channels are -1, writes do nothing and the file operations answer false.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "vm/hllvalue.h"

namespace outputlog {

// Call numbers; the rows of OutputLogFunctions() in this order.
enum EFunction : uint32_t {
    kAddChannel = 0,      // int AddChannel(string name)
    kWrite = 1,           // void Write(int channel, string text)
    kClear = 2,           // void Clear(int channel)
    kSaveToFile = 3,      // int SaveToFile(int channel, string fileName): 1 or 0
    kAppendSaveName = 4,  // bool AppendSaveName(int channel, string text)
    kClearSaveName = 5,   // bool ClearSaveName(int channel)
};

std::span<const advscript::SFunction> OutputLogFunctions();

vormelvm::CHLLValue* DispatchOutputLog(vormelvm::CHLLValue* result, uint32_t function,
                                       std::vector<vormelvm::CHLLArg>& args);

}  // namespace outputlog
