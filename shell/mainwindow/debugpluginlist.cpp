#include "shell/mainwindow/debugpluginlist.h"

#include <cstring>

#include "debug/dpanalysis/controller.h"
#include "debug/plugins/builtins.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/usernotice.h"

namespace mainwindow {

CDebugPluginList::~CDebugPluginList() {
    CloseEveryPlugin();
    m_slots.clear();
}

bool CDebugPluginList::LoadBuiltInPlugins(std::uintptr_t window) {
    m_slots.clear();
    m_slots.resize(kDebugPluginSlots);
    m_count = 0;
    for (const char* name : {"DPAnalysis", "DPParts", "DPLogViewer", "DPSound"})
        if (!LoadPlugin(name, window)) return false;
    return true;
}

bool CDebugPluginList::LoadPlugin(const std::string& name, std::uintptr_t window) {
    if (m_count >= static_cast<int32_t>(m_slots.size()))
        return usernotice::Error(common::FormatString(
            common::Cp932("%d個以上のデバッグプラグインＤＬＬは読み込めません"), static_cast<int>(m_slots.size())));
    SDebugPluginSlot& slot = m_slots[static_cast<size_t>(m_count++)];
    IPellamDebugPlugin* plugin = name == "DPAnalysis" ? dpanalysis::CreateController(window, 0)
                                                      : debugplugins::CreateBuiltInPlugin(name, window);
    if (!plugin)
        return usernotice::Error(
            common::FormatString(common::Cp932("【 %s 】不明なデバッグプラグインです"), name.c_str()));
    slot.plugin.Attach(plugin);
    common::CInterfacePtr<IPellamDebugPlugin> held = slot.plugin;
    slot.hook = [held](std::uintptr_t w, uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
        if (IPellamDebugPlugin* p = held.Get()) p->OnMessage(w, m, wp, lp);
    };
    if (!plugin->Init())
        return usernotice::Error(common::FormatString(common::Cp932("【 %s 】の初期化に失敗しました"), name.c_str()));
    return true;
}

void CDebugPluginList::CloseEveryPlugin() {
    for (SDebugPluginSlot& slot : m_slots) {
        if (slot.plugin.IsNull()) continue;
        slot.plugin->Close();
        slot.plugin.Reset();
    }
}

void* CDebugPluginList::QueryInterface(const common::GUID& iid) {
    for (SDebugPluginSlot& slot : m_slots)
        if (slot.plugin.IsValid())
            if (void* answer = slot.plugin->GetInterface(iid)) return answer;
    return nullptr;
}

IPellamDebugPlugin* CDebugPluginList::At(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) return nullptr;
    return m_slots[static_cast<size_t>(index)].plugin.Get();
}

bool CDebugPluginList::OpenPlugin(int32_t index) {
    IPellamDebugPlugin* plugin = At(index);
    return plugin && plugin->Open();
}

void CDebugPluginList::BroadcastMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        // A copy: a plug-in's answer may reload the list meanwhile.
        const SDebugPluginSlot slot = m_slots[i];
        if (slot.plugin.IsValid() && slot.hook) slot.hook(window, message, wParam, lParam);
    }
}

std::string CDebugPluginList::GetMenuName(int32_t index) {
    IPellamDebugPlugin* plugin = At(index);
    const char* name = plugin ? plugin->GetMenuName() : nullptr;
    return name ? name : "";
}

std::vector<std::string> CDebugPluginList::GetMenuNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < m_count; ++i) names.push_back(GetMenuName(i));
    return names;
}

void CDebugPluginList::OpenPlugins(const std::vector<int32_t>& indices) {
    for (const int32_t index : indices)
        if (IPellamDebugPlugin* plugin = At(index); plugin && !plugin->IsOpen()) plugin->Open();
}

std::vector<int32_t> CDebugPluginList::GetOpenPluginIndices() {
    std::vector<int32_t> open;
    for (int32_t i = 0; i < static_cast<int32_t>(m_slots.size()); ++i)
        if (IPellamDebugPlugin* plugin = At(i); plugin && plugin->IsOpen()) open.push_back(i);
    return open;
}

CShowDPSetting::CShowDPSetting() : m_saveData(savedata::CreateSaveData()) {}

bool CShowDPSetting::Save() {
    fileimage::CFileImageMaker out;
    out.WriteString("SDP");
    out.WriteInt32(1);
    out.WriteInt32(static_cast<int32_t>(m_shown.size()));
    for (const int32_t index : m_shown) out.WriteInt32(index);
    if (m_saveData.IsNull() || !m_saveData->Save(kFileName, out.GetData()))
        return usernotice::Error(savedata::WriteFailedText(kFileName));
    return true;
}

bool CShowDPSetting::Load() {
    m_shown.clear();
    if (m_saveData.IsNull() || !m_saveData->Exists(kFileName)) return true;
    std::vector<uint8_t> bytes;
    if (!m_saveData->Load(kFileName, bytes) || bytes.empty())
        return usernotice::Error(savedata::ReadFailedText(kFileName));
    fileimage::CFileImageAnalyser in(bytes);
    std::string magic;
    int32_t version = 0, count = 0;
    if (!in.ReadString(magic) || magic != "SDP" || !in.ReadInt32(version) || version != 1 || !in.ReadInt32(count))
        return false;
    // The count is the file's word: indices are read while bytes remain, never reserved ahead.
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!in.ReadInt32(index)) return false;
        m_shown.push_back(index);
    }
    return true;
}

}  // namespace mainwindow
