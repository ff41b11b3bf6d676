#include "vm/hlltable.h"

#include <string>

#include "foundation/common/trace.h"
#include "vm/hllvalue.h"

namespace vormelvm {

CHLLValue* HllNotBuilt(const SHllLibraryTable& table, uint32_t function, CHLLValue* result) {
    std::string line(table.name);
    if (function < table.Count()) {
        line += "." + std::string(table.functions[function].name) + " (function " + std::to_string(function) +
                "): (not built yet)";
    } else {
        line += ": function " + std::to_string(function) + " is past the " + std::to_string(table.Count()) +
                " functions built (not built yet)";
    }
    common::TraceOutputLine(line);
    if (result) result->InitInvalid();
    return result;
}

}  // namespace vormelvm
