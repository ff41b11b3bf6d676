// The "VormelVM" library: the script's view of the machine that runs it — its own plain function
// names, the profiler's start and stop, the log text of script-global save files and two
// page-heap statistics. No state of its own; every call works on the installed machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries/vormelvm/vormelvmtable.h"
#include "vm/codemodel.h"
#include "vm/hllvalue.h"

namespace vormelvmlib {

// The dispatcher (a vormelvm::HLLDispatchFunc). A number above 6 gives the invalid result.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// The names ListFunctionNames lists: every non-empty function name without an "@" (methods are
// "struct@method"), in function-number order. The "@" search steps over double-byte characters.
std::vector<std::string> ListPlainFunctionNames(const vormelvm::CCodeModel& model);

// Installs "VormelVM" into the binding's table; false when the table lacks the name.
bool RegisterVormelVMLibrary();

}  // namespace vormelvmlib
