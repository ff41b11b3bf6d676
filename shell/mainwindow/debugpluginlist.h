// The main window's debug plug-ins: ten slots holding the built-ins, their menu, their tools, the
// private messages handed to all of them, and ShowDPSetting.sav, which remembers the tools that
// were open at exit.
//
// Threads: the list belongs to the thread that made it, the main thread. Only that thread loads,
// closes, opens, names and broadcasts to the plug-ins, counts them, and lets go of the slots a
// reload replaced; debug builds assert it. QueryInterface alone may be called from any thread:
// every trace line asks the main system, which passes unknown interfaces on to this list. It walks
// the slots it took as one held pointer, so a reload meanwhile cannot pull them away.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/debugplugin.h"
#include "foundation/thread/critical.h"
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
    // Any thread: the first plug-in's answer (borrowed), null when none answers.
    void* QueryInterface(const common::GUID& iid);
    bool OpenPlugin(int32_t index);
    void BroadcastMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    std::string GetMenuName(int32_t index);
    std::vector<std::string> GetMenuNames();
    void OpenPlugins(const std::vector<int32_t>& indices);
    std::vector<int32_t> GetOpenPluginIndices();
    int32_t Count() const {
        AssertOwnerThread();
        return m_count;
    }

private:
    using Slots = std::vector<SDebugPluginSlot>;

    void AssertOwnerThread() const { assert(std::this_thread::get_id() == m_owner); }
    IPellamDebugPlugin* At(int32_t index);
    std::shared_ptr<const Slots> Current() const { return m_slots.GetCopy(); }
    // Makes `slots` the current ones; the ones they replace.
    std::shared_ptr<const Slots> Publish(std::shared_ptr<const Slots> slots);

    // Never changed in place: the main thread publishes a changed copy, so a reader on another
    // thread walks the slots it took while a reload replaces them.
    thread::CCriticalObject<std::shared_ptr<const Slots>> m_slots;
    // The slots the last reload or close replaced, held until the next one: an answer a reader
    // took from them (borrowed, like the log sink) stays alive while the reader adds its own
    // reference, and the old plug-ins are released on this thread.
    std::shared_ptr<const Slots> m_replaced;
    int32_t m_count = 0;
    // Read by the asserts only.
    [[maybe_unused]] const std::thread::id m_owner = std::this_thread::get_id();
};

class CShowDPSetting {
public:
    static constexpr const char* kFileName = "ShowDPSetting.sav";
    CShowDPSetting();
    bool Load();
    bool Save();
    std::vector<int32_t> GetShownPlugins() const { return m_shown; }
    void SetShownPlugins(std::vector<int32_t> shown) { m_shown = std::move(shown); }

    // The file's image of the slot indices.
    static std::vector<uint8_t> MakeImage(const std::vector<int32_t>& shown);
    // The slot indices of an image (`shown` emptied first). False for another magic or version, or
    // a count the bytes do not hold; the indices read so far are kept.
    static bool ParseImage(const std::vector<uint8_t>& bytes, std::vector<int32_t>& shown);

private:
    common::CInterfacePtr<ISaveData> m_saveData;
    std::vector<int32_t> m_shown;
};

}  // namespace mainwindow
