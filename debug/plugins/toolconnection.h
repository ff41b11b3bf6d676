// What the tool plug-ins share: starting their tool from "DP/<program>" in the working folder
// (the game folder), learning its link from its announcement, and handing it data. The number a
// plug-in keeps for its tool is the link's id.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace debugplugins {

class CToolConnection {
public:
    // program: the tool's file name in "DP/"; closedMessage: the number both sides use to say the
    // tool has closed.
    CToolConnection(std::string program, uint32_t closedMessage);

    // The tool announced itself on link `id` and that link is still open; a link that closed
    // (the tool exited, timed out or broke the stream) is forgotten here.
    bool IsOpen();
    // Starts the tool unless it is open. True whether or not it started; a missing tool leaves
    // the plug-in closed, without a message.
    bool Open();
    // Sends the closed message and forgets the tool.
    bool Close();
    void Announced(int64_t id) { m_tool = id > 0 ? static_cast<uint64_t>(id) : 0; }
    void Forget() { m_tool = 0; }
    // A frame to the tool, waited for; false (and the tool forgotten) when the link fails.
    bool Send(uint32_t message, std::span<const uint8_t> payload = {});
    // The mapping's form: uint32 length, then the image.
    bool SendImage(uint32_t message, const std::vector<uint8_t>& image);

    const std::string& Program() const { return m_program; }
    std::string ToolPath() const { return "DP/" + m_program; }

private:
    std::string m_program;
    uint32_t m_closedMessage;
    uint64_t m_tool = 0;
};

}  // namespace debugplugins
