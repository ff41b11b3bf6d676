// The built-in debug plug-ins by name, as the main window's list loads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/shellapi/debugplugin.h"

namespace debugplugins {

// A new plug-in (count 1) for "DPParts", "DPLogViewer" or "DPSound"; null for any other name
// ("DPAnalysis", the debugger, is dpanalysis::CreateController).
IPellamDebugPlugin* CreateBuiltInPlugin(std::string_view name, std::uintptr_t mainWindow);

}  // namespace debugplugins
