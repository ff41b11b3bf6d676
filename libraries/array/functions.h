// One call of the Array library as its two halves see it: the editing functions (edit.cpp) and
// the functions that look at element values (search.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libraries/array/elements.h"

namespace arraylib {

struct SCall {
    IVMArray& a;  // the array of argument 0
    std::vector<CHLLArg>& args;
    CHLLValue& result;

    // Argument i, or the empty record when the script declared fewer.
    const CHLLArg& Arg(size_t i) const { return vormelvm::ArgAt(args, i); }
    int32_t Int(size_t i) const { return Arg(i).ToInt(); }
    // The array of argument i, or null when it names no array page.
    IVMArray* Array(size_t i) const { return Arg(i).GetArray(); }
    // A reference to A itself, the result of the sorts and KeepIf.
    void ResultSelf() { result.InitRef(a.GetPageNumber(), -1, vormelvm::kTypeArray); }
};

// Each runs its function and fills the result; false when the number is not one of its own.
bool RunEditFunction(uint32_t function, SCall& call);
bool RunSearchFunction(uint32_t function, SCall& call);

}  // namespace arraylib
