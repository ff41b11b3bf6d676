/*
 * Writes a VM error's message and its call stack, line by line, without waiting for the player.
 */
#include "shell/usernotice/vmerrordialog.h"

#include "foundation/common/trace.h"
#include "shell/mainsystem/processwide.h"

namespace usernotice {

int CVMErrorDialog::Open(std::uintptr_t, std::uintptr_t, const std::vector<std::string>& callStack) {
    const bool console = mainsystem::IsConsoleMode();
    auto emit = [console](const std::string& line) {
        if (console) common::TraceOutputLine(line);
        else common::SendToConsole(line + "\n");
    };
    emit(m_message);
    for (const std::string& line : callStack) emit(line);
    // Nobody is asked, so the check box stays clear and the answer equals kIDOK.
    m_doNotShowAgain = false;
    return 1;
}

}  // namespace usernotice
