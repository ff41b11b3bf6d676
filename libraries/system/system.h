// The "system" library: the script's way to the runner itself (message pump, end and restart,
// debug mode, resume-image comments and the image store, saves of global groups, sleeping,
// trace, message boxes, script error reports, the save folder, the game name, the elapsed time
// and queries on the script's own functions). It keeps no state; every call acts on the
// installed machine and the services it fetched from the main system. The resume save and load
// themselves (functions 0 and 1) are carried out by the machine's library call instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "libraries/system/systemtable.h"
#include "vm/hllvalue.h"

namespace systemlib {

// The dispatcher (a vormelvm::HLLDispatchFunc). A number outside the table gives the invalid
// result. Functions that need a machine do nothing without an installed one.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

}  // namespace systemlib

namespace systemlib {

// Installs "system", "Int" and "Float" into the binding's table of built-in libraries; call before
// a script is bound. Calling it again changes nothing. False when the table lacks one of the names.
bool RegisterSystemLibraries();

}  // namespace systemlib
