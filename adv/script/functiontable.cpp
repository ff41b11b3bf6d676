/*
 * Runs one row of a library's table by number and fills the caller's result in place; without a
 * result no body runs.
 */
#include "adv/script/functiontable.h"

namespace advscript {

vormelvm::CHLLValue* Dispatch(std::span<const SFunction> functions, vormelvm::CHLLValue* result, uint32_t number,
                              std::vector<vormelvm::CHLLArg>& args) {
    if (!result) return result;
    if (number >= functions.size()) {
        result->InitInvalid();
        return result;
    }
    functions[number].body(*result, args);
    return result;
}

}  // namespace advscript
