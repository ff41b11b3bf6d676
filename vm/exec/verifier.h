// The load-time check of the code bytes, so that well-formed addresses can be trusted by the
// loops: every function address and switch address lies inside the code, every jump operand
// too, no instruction is cut off by the end of the code, and the function markers pair up.
//
// The check decodes the code linearly from offset 0. An undefined opcode has no known size, so
// decoding stops there; what follows is left to the run-time checks (which guard every fetch,
// operand read and jump anyway).
#pragma once

#include <string>

namespace vormelvm {

class CCodeModel;

// False with the player's message (cp932) in `problem` when the code must not run.
bool VerifyCode(const CCodeModel& model, std::string& problem);

}  // namespace vormelvm
