// The built-in script library "MsgSkip": whether a message has been read, and named marks, on
// the message-skip store (adv/msgskip). Without the store every call does nothing and answers 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "vm/hllvalue.h"

namespace msgskip {

// Call numbers; the rows of MsgSkipFunctions() in this order.
enum EFunction : uint32_t {
    kSetRead = 0,     // void SetRead(int message)
    kIsRead = 1,      // int IsRead(int message): 1 or 0
    kRecordMark = 2,  // void RecordMark(string name, int stamp, int mark)
    kHasMark = 3,     // int HasMark(string name, int stamp, int mark): 1 or 0
};

std::span<const advscript::SFunction> MsgSkipFunctions();

vormelvm::CHLLValue* DispatchMsgSkip(vormelvm::CHLLValue* result, uint32_t function,
                                     std::vector<vormelvm::CHLLArg>& args);

}  // namespace msgskip
