/*
 * Reports a script error through the installed dialog form, or else as framed text that needs no
 * answer, and turns the outcome into 1 or 0 while remembering the tick box for later query.
 */
#include "foundation/shellapi/vmerrordialog.h"

#include "foundation/common/codepage.h"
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
            // A tick counts only together with the answer 1; after a stop it is dropped.
            m_doNotShowAgain = answer == 1 && doNotShowAgain;
            // Where continuing is not allowed, even an answer of 1 becomes 0.
            return answer == 1 && m_continueAllowed ? 1 : 0;
        }
    }
    // One framed block: the message, a blank line, the call stack.
    std::string text = m_message + "\n\n" + common::Cp932("関数呼び出しスタック:\n");
    for (const std::string& line : callStack) text += line + "\n";
    text += "\n";
    for (const std::string& part : {common::Cp932(".============== CVMErrorDialog::Open 出力開始\n"), text,
                                    common::Cp932(".============== CVMErrorDialog::Open 出力終了\n")}) {
        if (console)
            common::TraceOutput(part);
        else
            common::SendToConsole(part);
    }
    // Clears what an earlier Open on this object may have left.
    m_doNotShowAgain = false;
    return 1;
}

}  // namespace usernotice
