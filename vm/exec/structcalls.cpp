// Struct constructors and destructors run from the page heap: the heap calls back into the
// machine that owns it, which runs the function to its end through the nested interpreter.
#include <vector>

#include "vm/hllvalue.h"
#include "vm/vm.h"

namespace vormelvm {

bool CPellamVM::RunStructMethod(int32_t function, int32_t structPage) {
    CHLLArg result;
    RunMethod(result, function, structPage, std::vector<CHLLValue>());
    return result.IsValid();
}

}  // namespace vormelvm
