// What the tool plug-ins share: starting their tool from "DP/<program>" in the working folder
// (the game folder), learning its link from its announcement, telling its frames from other
// tools', and handing it data. The number a plug-in keeps for its tool is the link's id.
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
    // the plug-in closed, without a message. The link it starts is the only one whose
    // announcement counts.
    bool Open();
    // Sends the closed message and forgets the tool.
    bool Close();
    // The main window hands every plug-in every tool's frames: true when the frame being
    // delivered now came from this plug-in's tool. An announcement counts only from the link
    // Open started, anything else only from the announced link; a message that is no tool's
    // frame never counts.
    bool IsFromTool(bool announcement) const;
    // The tool announced itself on the link delivering the frame (checked with IsFromTool).
    void Announced() { m_tool = m_started; }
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
    uint64_t m_tool = 0;     // the announced link
    uint64_t m_started = 0;  // the link Open started last
};

}  // namespace debugplugins
