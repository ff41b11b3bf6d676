/*
 * Keeps the table of debug plug-ins and the settings file of slot indices. A change copies the
 * current table, edits the copy and publishes it, while readers go on with the table they hold.
 * LoadBuiltInPlugins publishes an empty table, and LoadPlugin then fills one slot at a time, so a
 * slot index follows from the load order. CShowDPSetting stores bare indices, which means that
 * changing this order changes what an existing file refers to.
 */
#include "shell/mainwindow/debugpluginlist.h"

#include <cstring>

#include "debug/dpanalysis/controller.h"
#include "debug/plugins/builtins.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/usernotice.h"

namespace mainwindow {

// The order matters: CloseEveryPlugin moves the table with the plug-in references into m_replaced,
// Publish(nullptr) lets go of the closed table and its hooks, and only the reset drops the last
// references this list holds.
CDebugPluginList::~CDebugPluginList() {
    AssertOwnerThread();
    CloseEveryPlugin();
    Publish(nullptr);
    m_replaced.reset();
}

// The swap leaves the old table in `slots`, and it is handed out to the caller. Its last release
// can destroy plug-ins, so that must not happen inside Access.
std::shared_ptr<const CDebugPluginList::Slots> CDebugPluginList::Publish(std::shared_ptr<const Slots> slots) {
    return m_slots.Access([&](std::shared_ptr<const Slots>& current) {
        current.swap(slots);
        return slots;
    });
}

bool CDebugPluginList::LoadBuiltInPlugins(std::uintptr_t window) {
    AssertOwnerThread();
    // Assigning m_replaced also drops the table kept from the previous reload or close.
    m_replaced = Publish(std::make_shared<const Slots>(kDebugPluginSlots));
    m_count = 0;
    bool loaded = true;
    for (const char* name : {"DPAnalysis", "DPParts", "DPLogViewer", "DPSound"})
        if (!LoadPlugin(name, window)) {
            loaded = false;
            break;
        }
    // A new log viewer may answer for the log sink where none did (also where a plug-in traced
    // while the list was loading and found none).
    outputlog::AskForSinkAgain();
    return loaded;
}

bool CDebugPluginList::LoadPlugin(const std::string& name, std::uintptr_t window) {
    AssertOwnerThread();
    const std::shared_ptr<const Slots> current = Current();
    const auto size = static_cast<int32_t>(current ? current->size() : 0);
    // Without a table the size is 0, so this also returns before `*current` is dereferenced below.
    if (m_count >= size)
        return usernotice::Error(common::FormatString(
            common::Cp932("%d個以上のデバッグプラグインＤＬＬは読み込めません"), static_cast<int>(size)));
    // The index is used up before the plug-in exists, so a failure still counts: if the third name
    // is unknown, m_count is 3 and slot 2 stays empty.
    const int32_t index = m_count++;
    IPellamDebugPlugin* plugin = name == "DPAnalysis" ? dpanalysis::CreateController(window, 0)
                                                      : debugplugins::CreateBuiltInPlugin(name, window);
    if (!plugin)
        return usernotice::Error(
            common::FormatString(common::Cp932("【 %s 】不明なデバッグプラグインです"), name.c_str()));
    auto changed = std::make_shared<Slots>(*current);
    SDebugPluginSlot& slot = (*changed)[static_cast<size_t>(index)];
    slot.plugin.Attach(plugin);
    // The hook captures a reference and not the slot, because slots are copied from table to table
    // and a pointer to one would dangle.
    common::CInterfacePtr<IPellamDebugPlugin> held = slot.plugin;
    slot.hook = [held](std::uintptr_t w, uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
        if (IPellamDebugPlugin* p = held.Get()) p->OnMessage(w, m, wp, lp);
    };
    // Published before Init, so the plug-in can already be found through QueryInterface while it
    // initialises. A plug-in whose Init fails stays in its slot.
    Publish(std::move(changed));
    if (!plugin->Init())
        return usernotice::Error(common::FormatString(common::Cp932("【 %s 】の初期化に失敗しました"), name.c_str()));
    return true;
}

void CDebugPluginList::CloseEveryPlugin() {
    AssertOwnerThread();
    const std::shared_ptr<const Slots> current = Current();
    if (!current) return;
    // The plug-ins are closed while the old table is still current; the emptied copy replaces it
    // only when all of them are done.
    auto closed = std::make_shared<Slots>(*current);
    for (SDebugPluginSlot& slot : *closed) {
        if (slot.plugin.IsNull()) continue;
        slot.plugin->Close();
        slot.plugin.Reset();
    }
    m_replaced = Publish(std::move(closed));
}

void* CDebugPluginList::QueryInterface(const common::GUID& iid) {
    const std::shared_ptr<const Slots> slots = Current();
    if (!slots) return nullptr;
    // Asked in slot order, so when two plug-ins answer the same interface, the one loaded first
    // wins.
    for (const SDebugPluginSlot& slot : *slots)
        if (IPellamDebugPlugin* plugin = slot.plugin.Get())
            if (void* answer = plugin->GetInterface(iid)) return answer;
    return nullptr;
}

// The limit is the size of the table, not m_count: with four plug-ins loaded, index 7 reaches an
// empty slot and gives null, as does index 10 or -1.
IPellamDebugPlugin* CDebugPluginList::At(int32_t index) {
    // The current slots stay held by the list until this thread replaces them.
    const std::shared_ptr<const Slots> slots = Current();
    if (!slots || index < 0 || index >= static_cast<int32_t>(slots->size())) return nullptr;
    return (*slots)[static_cast<size_t>(index)].plugin.Get();
}

bool CDebugPluginList::OpenPlugin(int32_t index) {
    AssertOwnerThread();
    IPellamDebugPlugin* plugin = At(index);
    return plugin && plugin->Open();
}

void CDebugPluginList::BroadcastMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    AssertOwnerThread();
    // The slots as they are now: a plug-in's answer may reload the list meanwhile.
    const std::shared_ptr<const Slots> slots = Current();
    if (!slots) return;
    // Closing resets the plug-in but leaves the hook in the slot, so the hook alone does not show
    // that a slot is in use.
    for (const SDebugPluginSlot& slot : *slots)
        if (slot.plugin.IsValid() && slot.hook) slot.hook(window, message, wParam, lParam);
}

std::string CDebugPluginList::GetMenuName(int32_t index) {
    AssertOwnerThread();
    IPellamDebugPlugin* plugin = At(index);
    const char* name = plugin ? plugin->GetMenuName() : nullptr;
    return name ? name : "";
}

// A slot without a plug-in gives an empty name instead of being left out; PrepareMenuBar relies on
// position and slot index being the same.
std::vector<std::string> CDebugPluginList::GetMenuNames() {
    AssertOwnerThread();
    std::vector<std::string> names;
    for (int32_t i = 0; i < m_count; ++i) names.push_back(GetMenuName(i));
    return names;
}

// The indices may come from an old file: those without a plug-in are skipped, and a repeated one
// finds its tool already open.
void CDebugPluginList::OpenPlugins(const std::vector<int32_t>& indices) {
    AssertOwnerThread();
    for (const int32_t index : indices)
        if (IPellamDebugPlugin* plugin = At(index); plugin && !plugin->IsOpen()) plugin->Open();
}

std::vector<int32_t> CDebugPluginList::GetOpenPluginIndices() {
    AssertOwnerThread();
    std::vector<int32_t> open;
    const std::shared_ptr<const Slots> slots = Current();
    const auto size = static_cast<int32_t>(slots ? slots->size() : 0);
    for (int32_t i = 0; i < size; ++i)
        if (IPellamDebugPlugin* plugin = At(i); plugin && plugin->IsOpen()) open.push_back(i);
    return open;
}

CShowDPSetting::CShowDPSetting() : m_saveData(savedata::CreateSaveData()) {}

// The tag, version 1, the count, then the indices: {0, 2} is written as "SDP", 1, 2, 0, 2.
// ParseImage must be changed together with this.
std::vector<uint8_t> CShowDPSetting::MakeImage(const std::vector<int32_t>& shown) {
    fileimage::CFileImageMaker out;
    out.WriteString("SDP");
    out.WriteInt32(1);
    out.WriteInt32(static_cast<int32_t>(shown.size()));
    for (const int32_t index : shown) out.WriteInt32(index);
    return out.TakeData();
}

bool CShowDPSetting::ParseImage(const std::vector<uint8_t>& bytes, std::vector<int32_t>& shown) {
    shown.clear();
    fileimage::CFileImageAnalyser in(bytes);
    std::string magic;
    int32_t version = 0, count = 0;
    if (!in.ReadString(magic) || magic != "SDP" || !in.ReadInt32(version) || version != 1 || !in.ReadInt32(count))
        return false;
    // The count is the file's word: indices are read while bytes remain, never reserved ahead.
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!in.ReadInt32(index)) return false;
        shown.push_back(index);
    }
    return true;
}

bool CShowDPSetting::Save() {
    // Larger than the load reads: it could never come back.
    if (MakeImage(m_shown).size() > savedata::kMaxSettingFileBytes) {
        common::TraceOutputLine(common::FormatString("%s: %zu tools are more than a settings file holds: not written",
                                                     kFileName, m_shown.size()));
        return false;
    }
    if (m_saveData.IsNull() || !m_saveData->Save(kFileName, MakeImage(m_shown)))
        return endstore::TellNotWritten(kFileName);
    return true;
}

// A missing file is a normal start and returns true with no tools shown. The file is parsed into a
// local list because ParseImage keeps the indices read before a failure, and m_shown must not
// receive half a list.
bool CShowDPSetting::Load() {
    m_shown.clear();
    if (m_saveData.IsNull() || !m_saveData->Exists(kFileName)) return true;
    // A file that does not read shows no tool and is kept aside by the next save.
    std::vector<uint8_t> bytes;
    std::vector<int32_t> shown;
    if (!m_saveData->LoadAtMost(kFileName, bytes, savedata::kMaxSettingFileBytes) || !ParseImage(bytes, shown)) {
        savedata::RefuseFile(kFileName,
                             "empty, unreadable, another tag or version, cut short, or larger than a settings file");
        return false;
    }
    m_shown = std::move(shown);
    return true;
}

}  // namespace mainwindow
