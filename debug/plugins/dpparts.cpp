#include "debug/plugins/dpparts.h"

#include <cstring>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"

namespace dpparts {

CDPParts::CDPParts(std::uintptr_t) : m_tool("DPParts.exe", kClosed), m_menuName(common::Cp932("パーツ(&P)")) {}

bool CDPParts::Close() {
    // Registration with the parts engine is not built yet, so there is nothing to drop there.
    return m_tool.Close();
}

void CDPParts::SendText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    std::vector<uint8_t> bytes(n == 0 ? 1 : n, 0);
    if (n) std::memcpy(bytes.data(), text, n);
    m_tool.Send(kText, bytes);
}

void CDPParts::OnMessage(std::uintptr_t, uint32_t message, std::uintptr_t, std::intptr_t lParam) {
    switch (message) {
    case kOpened:
        m_tool.Announced(lParam);
        common::TraceOutputLine("parts debug plug-in: registration with the parts engine (not built yet)");
        break;
    case kClosed: m_tool.Forget(); break;
    case kState:
    case kSurfaces:
        common::TraceOutputLine("parts debug plug-in: parts state and surface images (not built yet)");
        break;
    case kEventText: m_eventText = lParam != 0; break;
    case kDetail: m_detail = lParam != 0; break;
    default: break;
    }
}

}  // namespace dpparts
