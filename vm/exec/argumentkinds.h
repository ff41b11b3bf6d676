// Whether a script function's parameters take the arguments a caller outside the script's own
// typed calls hands it: native code (a library's predicate or comparator, a callback, a
// constructor) or a delegate entry that a script set from any function value.
//
// Binding treats a word by the parameter's declared kind: a value parameter (string, struct,
// delegate, array) takes over the page reference the argument brings, a reference parameter counts
// one of its own, an int or float keeps none. A word of another kind would be released by the
// frame without having been counted, or counted and never released, so such a call is refused
// before anything is bound. Kinds that bind alike pass: int, bool and enum; ref int, ref bool and
// ref enum; a generic reference and the fixed reference of its target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vm/codemodel.h"
#include "vm/hllvalue.h"

namespace vormelvm {

// The first parameter that does not take its argument, or the word counts when they differ.
struct SArgumentMismatch {
    bool countDiffers = false;
    int32_t parameter = 0;  // 1-based parameter number (not words)
    int32_t word = 0;       // the parameter's first word
    int32_t passed = 0;     // the type code passed, or the number of words passed
    int32_t declared = 0;   // the declared type code, or the function's parameter words
};

// Native code's argument values against the function's parameters.
std::optional<SArgumentMismatch> FindArgumentMismatch(const SFunctionInfo& function,
                                                      const std::vector<CHLLValue>& args);
// A delegate type's parameters (the kinds of the words its call passes) against an entry's.
std::optional<SArgumentMismatch> FindParameterMismatch(const SFunctionInfo& function, const SFunctionInfo& passedAs);

// The report's lines after the function's name (cp932), starting with a line break.
std::string DescribeMismatch(const SFunctionInfo& function, const SArgumentMismatch& mismatch);

}  // namespace vormelvm
