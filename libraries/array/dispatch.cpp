#include "libraries/array/arraylib.h"
#include "libraries/array/functions.h"
#include "libraries/binding/binding.h"

namespace arraylib {

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    IVMArray* a = args.empty() ? nullptr : args[0].GetArray();
    // Without an array page there is nothing to work on: the call instruction reports the
    // failed call and pushes the declared type's empty value.
    if (function >= kFunctionCount || !a) {
        result->InitInvalid();
        return result;
    }
    SCall call{*a, args, *result};
    if (!RunEditFunction(function, call) && !RunSearchFunction(function, call)) result->InitInvalid();
    return result;
}

bool RegisterArrayLibrary() { return hllbinder::RegisterBuiltinLibrary<kArrayLibrary, &Dispatch>(); }

}  // namespace arraylib
