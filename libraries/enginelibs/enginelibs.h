// Built-in libraries whose dispatchers live with their engines (archives, CG manager, EX files,
// text surfaces): their entries in the binding table. The engines themselves do not know the
// binding.
#pragma once

namespace enginelibs {

// Installs "ZPKFactory", "CGManager", "MainEXFile" and "TextSurfaceManager" into the built-in
// dispatcher table; call before binding a script. Calling it again changes nothing. False when the table lacks a name.
bool RegisterEngineLibraries();

}  // namespace enginelibs
