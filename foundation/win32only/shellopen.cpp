/*
 * Converts an engine path to its native form and passes it to the desktop's opener as one
 * argument.
 */
#include "foundation/win32only/shellopen.h"

#include "platform/files.h"
#include "platform/process.h"

namespace win32only {

bool ShellOpen(const std::string& path) {
    std::string native;
    if (!platform::files::ToNativePath(path, native) || native.empty() || native[0] == '-') return false;
    return platform::StartProgram({"xdg-open", native});
}

}  // namespace win32only
