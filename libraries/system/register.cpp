/*
 * Pairs the three library tables with their dispatchers as template arguments, and runs all three
 * registrations before combining the answers, so one failure does not keep the others out.
 */
#include "libraries/binding/binding.h"
#include "libraries/intfloat/intfloat.h"
#include "libraries/system/system.h"

namespace systemlib {

bool RegisterSystemLibraries() {
    const bool system = hllbinder::RegisterBuiltinLibrary<kSystemLibrary, &Dispatch>();
    const bool ints = hllbinder::RegisterBuiltinLibrary<intfloat::kIntLibrary, &intfloat::IntDispatch>();
    const bool floats = hllbinder::RegisterBuiltinLibrary<intfloat::kFloatLibrary, &intfloat::FloatDispatch>();
    return system && ints && floats;
}

}  // namespace systemlib
