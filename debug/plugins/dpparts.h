// The parts inspector's plug-in: the parts state and a part's surfaces on request, and, while the
// tool asks for it, each update's event listing as text.
#pragma once

#include <cstdint>
#include <string>

#include "debug/plugins/toolconnection.h"
#include "foundation/shellapi/debugplugin.h"

namespace dpparts {

inline constexpr uint32_t kOpened = 0x500;
inline constexpr uint32_t kState = 0x501;
inline constexpr uint32_t kSurfaces = 0x502;
inline constexpr uint32_t kEventText = 0x503;
inline constexpr uint32_t kText = 0x504;
inline constexpr uint32_t kDetail = 0x505;
inline constexpr uint32_t kClosed = 0x506;

class CDPParts final : public common::SuicideRefCounter<IDPParts> {
public:
    explicit CDPParts(std::uintptr_t mainWindow);

    bool Init() override { return true; }
    bool IsOpen() override { return m_tool.IsOpen(); }
    bool Open() override { return m_tool.Open(); }
    bool Close() override;
    const char* GetMenuName() override { return m_menuName.c_str(); }
    void* GetInterface(const common::GUID&) override { return nullptr; }
    // The frames of its own tool only: the announcement from the link Open started, the rest from
    // the announced link.
    void OnMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool IsEventTextEnabled() override { return m_eventText; }
    bool IsEventTextDetailed() override { return m_detail; }
    // The raw text, no length word; an empty text is one NUL byte.
    void SendText(const char* text) override;

private:
    debugplugins::CToolConnection m_tool;
    std::string m_menuName;
    bool m_eventText = false;
    bool m_detail = false;
};

}  // namespace dpparts
