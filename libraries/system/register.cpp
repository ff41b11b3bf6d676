#include "libraries/binding/binding.h"
#include "libraries/intfloat/intfloat.h"
#include "libraries/system/system.h"

namespace systemlib {

bool RegisterSystemLibraries() {
    const bool system = hllbinder::SetBuiltinDispatcher("system", &Dispatch);
    const bool ints = hllbinder::SetBuiltinDispatcher("Int", &intfloat::IntDispatch);
    const bool floats = hllbinder::SetBuiltinDispatcher("Float", &intfloat::FloatDispatch);
    return system && ints && floats;
}

}  // namespace systemlib
