#include "foundation/shellapi/vmerrordialog.h"

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"

namespace usernotice {

std::string CVMErrorDialog::MakeConsoleText(const std::string& message, const std::vector<std::string>& callStack) {
    static const std::string heading = common::Cp932("関数呼び出しスタック:\n");
    std::string text = message;
    text += "\n\n";
    text += heading;
    for (const std::string& line : callStack) {
        text += line;
        text += '\n';
    }
    text += '\n';
    return text;
}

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
    // Between marker lines, so that a reader of the output can tell a VM error from the rest.
    static const std::string begin = common::Cp932(".============== CVMErrorDialog::Open 出力開始\n");
    static const std::string end = common::Cp932(".============== CVMErrorDialog::Open 出力終了\n");
    auto emit = [console](const std::string& text) {
        if (console)
            common::TraceOutput(text);
        else
            common::SendToConsole(text);
    };
    emit(begin);
    emit(MakeConsoleText(m_message, callStack));
    emit(end);
    m_doNotShowAgain = false;
    return 1;
}

}  // namespace usernotice
