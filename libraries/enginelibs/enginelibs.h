// The one library registration of both programs (tamsel and okbrun): the machine's binding, the
// built-in libraries, and the libraries whose dispatchers live with their engines (archives, CG
// manager, text surfaces, EX files, message skip, the ADV log list, the output log). The engines
// themselves do not know the binding.
#pragma once

namespace enginelibs {

// Installs the binding and every built-in dispatcher ("system" and the small libraries, then the
// engines' libraries); call before binding a script. Calling it again changes nothing. False when
// the table lacks a name.
bool RegisterEngineLibraries();

}  // namespace enginelibs
