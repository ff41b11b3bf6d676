// The built-in script library "MsgSkip": whether a message has been read, and named marks, on
// the message-skip store (adv/msgskip). Without the store every call does nothing and answers 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adv/script/functiontable.h"
#include "adv/script/msgskiptable.h"
#include "vm/hllvalue.h"

namespace msgskip {

std::span<const advscript::SFunction> MsgSkipFunctions();

vormelvm::CHLLValue* DispatchMsgSkip(vormelvm::CHLLValue* result, uint32_t function,
                                     std::vector<vormelvm::CHLLArg>& args);

}  // namespace msgskip
