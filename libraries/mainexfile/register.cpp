/*
 * Hands the MainEXFile dispatcher to the binder under that name and returns its answer.
 */
#include "libraries/mainexfile/register.h"

#include "exfile/mainexfile.h"
#include "libraries/binding/binding.h"

namespace mainexfilelib {

bool RegisterMainEXFileLibrary() { return hllbinder::SetBuiltinDispatcher("MainEXFile", &mainexfile::Dispatch); }

}  // namespace mainexfilelib
