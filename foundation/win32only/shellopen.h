// Opening a file or folder with the desktop's own program for it.
#pragma once

#include <string>

namespace win32only {

// Hands the engine path to the desktop's opener ("xdg-open", started from an argument vector).
// False when the path has no native form, its native form begins with '-' (the opener would
// read it as an option), or the opener cannot be started. Whether the path exists is the
// caller's test.
bool ShellOpen(const std::string& path);

}  // namespace win32only
