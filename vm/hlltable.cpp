/*
 * Answers a call number outside a library's table with a trace line; `result` may be null and is
 * returned unchanged.
 */
#include "vm/hlltable.h"

#include <string>

#include "foundation/common/trace.h"
#include "vm/hllvalue.h"

namespace vormelvm {

CHLLValue* HllNoFunction(const SHllLibraryTable& table, uint32_t function, CHLLValue* result) {
    common::TraceOutputLine("no function " + std::to_string(function) + " in " + std::string(table.name));
    if (result) result->InitInvalid();
    return result;
}

}  // namespace vormelvm
