#include "foundation/shellapi/vmerrordialog.h"

#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"

namespace usernotice {

int CVMErrorDialog::Open(std::uintptr_t instance, std::uintptr_t parentWindow,
                         const std::vector<std::string>& callStack) {
    const bool console = mainsystem::IsConsoleMode();
    if (!console) {
        if (auto show = GetDialogForms().vmError) {
            bool doNotShowAgain = false;
            const int answer = show(m_message, callStack, m_continueAllowed, instance, parentWindow, doNotShowAgain);
            m_doNotShowAgain = answer == 1 && doNotShowAgain;
            return answer == 1 && m_continueAllowed ? 1 : 0;
        }
    }
    auto emit = [console](const std::string& line) {
        if (console)
            common::TraceOutputLine(line);
        else
            common::SendToConsole(line + "\n");
    };
    emit(m_message);
    for (const std::string& line : callStack) emit(line);
    m_doNotShowAgain = false;
    return 1;
}

}  // namespace usernotice
