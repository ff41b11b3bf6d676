/*
 * Links one plug-in to its external tool process. Open starts the program and keeps its link in
 * m_started; only when the tool's announcement has passed IsFromTool should Announced copy that
 * link to m_tool, which IsOpen and the sends rely on. A link found closed or failing resets m_tool
 * to 0, the value for no tool.
 */
#include "debug/plugins/toolconnection.h"

#include "platform/files.h"
#include "platform/toollink.h"

namespace debugplugins {

CToolConnection::CToolConnection(std::string program, uint32_t closedMessage)
    : m_program(std::move(program)), m_closedMessage(closedMessage) {}

bool CToolConnection::IsOpen() {
    if (m_tool != 0 && !platform::IsToolLinkOpen(m_tool)) m_tool = 0;
    return m_tool != 0;
}

bool CToolConnection::Open() {
    if (IsOpen()) return true;
    // Game folders come from Windows: "DP\<tool>" matches whatever case the folder has. The
    // link's own argument stands where the window number went; the tool announces itself once
    // it is up.
    std::string native;
    if (platform::files::ToNativePath(ToolPath(), native)) {
        if (const uint64_t link = platform::StartToolLink({native}); link != 0) m_started = link;
    }
    return true;
}

bool CToolConnection::IsFromTool(bool announcement) const {
    uint64_t sender = 0;
    // Both fields use 0 for no link, so a sender of 0 would otherwise match a connection that was
    // never opened.
    if (!platform::DeliveredToolFrame(sender) || sender == 0) return false;
    return sender == (announcement ? m_started : m_tool);
}

bool CToolConnection::Close() {
    if (IsOpen()) {
        platform::SendToToolLink(m_tool, m_closedMessage, 0, 0, {});
        platform::CloseToolLink(m_tool);
    }
    m_tool = 0;
    return true;
}

bool CToolConnection::Send(uint32_t message, std::span<const uint8_t> payload) {
    if (!IsOpen()) return false;
    if (platform::SendToToolLink(m_tool, message, 0, 0, payload)) return true;
    platform::CloseToolLink(m_tool);
    m_tool = 0;
    return false;
}

bool CToolConnection::SendImage(uint32_t message, const std::vector<uint8_t>& image) {
    // The 4 bytes held back are for the length word.
    if (image.size() > platform::kToolFrameMaxPayload - 4) return false;
    std::vector<uint8_t> payload(4 + image.size());
    const auto n = static_cast<uint32_t>(image.size());
    // Low byte first: a size of 300 goes out as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) payload[i] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(image.begin(), image.end(), payload.begin() + 4);
    return Send(message, payload);
}

}  // namespace debugplugins
