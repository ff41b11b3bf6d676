// Built-in libraries whose dispatchers live with their engines (archives, CG manager): their
// entries in the binding table. The engines themselves do not know the binding.
#pragma once

namespace enginelibs {

// Installs "ZPKFactory" and "CGManager" into the built-in dispatcher table; call before binding
// a script. Calling it again changes nothing. False when the table lacks one of the names.
bool RegisterEngineLibraries();

}  // namespace enginelibs
