#include "debug/plugins/builtins.h"

#include <string>

#include "debug/plugins/dplogviewer.h"
#include "debug/plugins/dpparts.h"
#include "debug/plugins/dpsound.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"

namespace debugplugins {
namespace {

// The debugger's slot: its menu item is there, but its tool cannot be attached yet.
class CDebuggerPending final : public common::SuicideRefCounter<IPellamDebugPlugin> {
public:
    bool Init() override { return true; }
    bool IsOpen() override { return false; }
    bool Open() override {
        common::TraceOutputLine("debugger plug-in: attaching the debugger (not built yet)");
        return true;
    }
    bool Close() override { return true; }
    const char* GetMenuName() override { return m_menuName.c_str(); }
    void* GetInterface(const common::GUID&) override { return nullptr; }
    void OnMessage(std::uintptr_t, uint32_t, std::uintptr_t, std::intptr_t) override {}

private:
    std::string m_menuName = common::Cp932("デバッガ(&D)");
};

}  // namespace

IPellamDebugPlugin* CreateBuiltInPlugin(std::string_view name, std::uintptr_t mainWindow) {
    if (name == "DPAnalysis") return new CDebuggerPending;
    if (name == "DPParts") return new dpparts::CDPParts(mainWindow);
    if (name == "DPLogViewer") return new dplogviewer::CDPLogViewer(mainWindow);
    if (name == "DPSound") return new dpsound::CDPSound(mainWindow);
    return nullptr;
}

}  // namespace debugplugins
