// The built-in debug plug-ins by name, as the main window's list loads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/shellapi/debugplugin.h"

namespace debugplugins {

// A new plug-in (count 1) for "DPParts", "DPLogViewer" or "DPSound"; "DPAnalysis" gives the
// debugger's place holder, whose tool cannot be started yet. Null for any other name.
IPellamDebugPlugin* CreateBuiltInPlugin(std::string_view name, std::uintptr_t mainWindow);

}  // namespace debugplugins
