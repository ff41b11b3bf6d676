// The script lookup the ADV engine reads scenario variables and call defaults through, answered
// by the running machine (vm/vm.h): the engine core itself never includes the machine.
#pragma once

#include "vm/api/scriptlookup.h"

namespace advengine {

// The machine's answers; with no machine installed every query answers "none". One instance
// for the process, without state of its own.
vormelvm::IScriptLookup* GetMachineLookup();

}  // namespace advengine
