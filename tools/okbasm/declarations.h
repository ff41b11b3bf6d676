// The built-in libraries' declarations as okbasm sees them: the include files written from the
// runner's function tables, and the check of a script's own declaration of a built-in library
// against its table (a built-in function is called by position, so a wrong declaration assembles,
// loads and silently calls another function).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/okbasm/okbasm.h"
#include "vm/hlltable.h"

namespace okbasm {

// The runner's tables (libraries/enginelibs/builtintables.h).
std::span<const vormelvm::SHllLibraryTable* const> BuiltinTables();

// The include file of one table: heading comment, `.library`, one `.hllfunc` per row.
std::string PrintDeclaration(const vormelvm::SHllLibraryTable& table);

// One row's parameters split into type texts (names dropped); "any" stays as it is.
std::vector<std::string> ParameterTypes(std::string_view params);

// For each library of the program that a table names: the first place where its declaration
// differs from the table (function name, result type, argument count or an argument's type, or a
// function past the table's end), at the declaration's line. Libraries no table names (extension
// modules) are not checked.
std::vector<SDiagnostic> CheckDeclarations(const SProgram& program,
                                           std::span<const vormelvm::SHllLibraryTable* const> tables);

}  // namespace okbasm
