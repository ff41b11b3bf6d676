// Pieces shared between the parser, the printer and the disassembler.
#pragma once

#include <string_view>

#include "tools/okbasm/program.h"

namespace okbasm {

// True when the type text parses, against the declarations of `program`, to exactly `type`.
bool TypeTextMeans(std::string_view typeText, const SProgram& program, const CObjType& type);
// True when the type text parses against the declarations of `program`.
bool TypeTextParses(std::string_view typeText, const SProgram& program);

}  // namespace okbasm
