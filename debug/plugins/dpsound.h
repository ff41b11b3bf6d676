// The sound inspector's plug-in: on request, the status of every sound channel with the chain of
// groups above it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug/plugins/toolconnection.h"
#include "foundation/shellapi/debugplugin.h"
#include "sound/engine/channelmanager.h"

namespace dpsound {

inline constexpr uint32_t kOpened = 0x700;
inline constexpr uint32_t kClosed = 0x701;
inline constexpr uint32_t kStatus = 0x702;

// True with the group's parent; false when the group has none.
using ParentLookup = std::function<bool(int32_t group, int32_t& parent)>;

// Walks g's ancestors, appending each to `chain` and ending it with 0 (a cycle ends at its first
// repeat). The result is g when g is 5 or less, else the first ancestor numbered 5 or less, else g.
int32_t FindBaseGroup(int32_t group, const ParentLookup& parentOf, std::vector<int32_t>& chain);

// The tool's payload for a status list.
std::vector<uint8_t> MakeStatusImage(const std::vector<fenno::SSoundChannelStatus>& list, const ParentLookup& parentOf);

// The tool's payload for the sound engine's channels as they are now, each with the chain of the
// engine's groups above it.
std::vector<uint8_t> MakeEngineStatusImage();

class CDPSound final : public common::SuicideRefCounter<IPellamDebugPlugin> {
public:
    explicit CDPSound(std::uintptr_t mainWindow);

    bool Init() override { return true; }
    bool IsOpen() override { return m_tool.IsOpen(); }
    bool Open() override { return m_tool.Open(); }
    bool Close() override { return m_tool.Close(); }
    const char* GetMenuName() override { return m_menuName.c_str(); }
    void* GetInterface(const common::GUID&) override { return nullptr; }
    // The frames of its own tool only: the announcement from the link Open started, the rest from
    // the announced link.
    void OnMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    debugplugins::CToolConnection m_tool;
    std::string m_menuName;
};

}  // namespace dpsound
