/*
 * Turns a plug-in's exact, case-sensitive name into a new object that gets the main window's
 * handle, and answers null for names it does not know.
 */
#include "debug/plugins/builtins.h"

#include "debug/plugins/dplogviewer.h"
#include "debug/plugins/dpparts.h"
#include "debug/plugins/dpsound.h"

namespace debugplugins {
IPellamDebugPlugin* CreateBuiltInPlugin(std::string_view name, std::uintptr_t mainWindow) {
    if (name == "DPParts") return new dpparts::CDPParts(mainWindow);
    if (name == "DPLogViewer") return new dplogviewer::CDPLogViewer(mainWindow);
    if (name == "DPSound") return new dpsound::CDPSound(mainWindow);
    return nullptr;
}

}  // namespace debugplugins
