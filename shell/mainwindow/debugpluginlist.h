// The main window's debug plug-ins: ten slots holding the built-ins, their menu, their tools, the
// private messages handed to all of them, and ShowDPSetting.sav, which remembers the tools that
// were open at exit. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/debugplugin.h"
#include "libraries/savedata/savedata.h"

namespace mainwindow {

inline constexpr int32_t kDebugPluginSlots = 10;

struct SDebugPluginSlot {
    common::CInterfacePtr<IPellamDebugPlugin> plugin;
    // Calls the plug-in's OnMessage through a reference of its own.
    std::function<void(std::uintptr_t, uint32_t, std::uintptr_t, std::intptr_t)> hook;

    SDebugPluginSlot() = default;
    SDebugPluginSlot(const SDebugPluginSlot&) = default;
    SDebugPluginSlot& operator=(const SDebugPluginSlot&) = default;
    // The hook goes before the plug-in.
    ~SDebugPluginSlot() { hook = nullptr; }
};

class CDebugPluginList {
public:
    ~CDebugPluginList();

    // Empties the list, then loads "DPAnalysis", "DPParts", "DPLogViewer", "DPSound"; stops at
    // the first failure.
    bool LoadBuiltInPlugins(std::uintptr_t window);
    bool LoadPlugin(const std::string& name, std::uintptr_t window);
    void CloseEveryPlugin();
    void* QueryInterface(const common::GUID& iid);
    bool OpenPlugin(int32_t index);
    void BroadcastMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    std::string GetMenuName(int32_t index);
    std::vector<std::string> GetMenuNames();
    void OpenPlugins(const std::vector<int32_t>& indices);
    std::vector<int32_t> GetOpenPluginIndices();
    int32_t Count() const { return m_count; }

private:
    IPellamDebugPlugin* At(int32_t index);

    std::vector<SDebugPluginSlot> m_slots;
    int32_t m_count = 0;
};

class CShowDPSetting {
public:
    static constexpr const char* kFileName = "ShowDPSetting.sav";
    CShowDPSetting();
    bool Load();
    bool Save();
    std::vector<int32_t> GetShownPlugins() const { return m_shown; }
    void SetShownPlugins(std::vector<int32_t> shown) { m_shown = std::move(shown); }

private:
    common::CInterfacePtr<ISaveData> m_saveData;
    std::vector<int32_t> m_shown;
};

}  // namespace mainwindow
