// The built-in script library "ZPKFactory": scripts test, open, list and search archives through
// the process-wide archive factory.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/script/zpkfactorytable.h"
#include "vm/hllvalue.h"

namespace zpkfactory {

// Function numbers, as the script declares the library:
//   0 Exists(string name) -> bool            1 Open(int id, string path) -> bool
//   2 GetCount(int id) -> int                3 GetEntryName(int id, int index) -> string
//   4, 5, 6 FindContaining(int id, string text) -> int (the found count)
//   7 GetFoundCount(int id) -> int           8 GetFoundName(int id, int index) -> string
// An unknown number, too few arguments or no factory give the invalid result, which the machine
// reports as a failed call. Ids never opened answer from a new empty archive object.
vormelvm::CHLLValue* DispatchZPKFactory(vormelvm::CHLLValue* result, uint32_t function,
                                        std::vector<vormelvm::CHLLArg>& args);

}  // namespace zpkfactory
