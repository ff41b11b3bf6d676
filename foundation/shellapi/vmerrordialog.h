// The VM error dialog: the message, the script call stack, continue (when allowed) or stop, and
// a do-not-show-again box. Texts are cp932.
//
// In console mode (switch C) the report goes to the trace output between the marker lines
// ".============== CVMErrorDialog::Open 出力開始" and "... 出力終了" (MakeConsoleText between
// them) and the answer is continue without waiting. Otherwise the program's dialog form shows it
// (usernotice::SDialogForms); with none installed the lines go to standard output, answer the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace usernotice {

class CVMErrorDialog {
public:
    explicit CVMErrorDialog(std::string message, bool continueAllowed = true)
        : m_message(std::move(message)), m_continueAllowed(continueAllowed) {}

    // 1 after continue, 0 after stop.
    int Open(std::uintptr_t instance, std::uintptr_t parentWindow, const std::vector<std::string>& callStack);
    // The check box after Open (never ticked in the console form).
    bool IsDoNotShowAgainChecked() const { return m_doNotShowAgain; }
    bool IsContinueAllowed() const { return m_continueAllowed; }

    // The console form's one trace text: the message, a blank line, "関数呼び出しスタック:", each
    // call-stack line and a final empty line (cp932).
    static std::string MakeConsoleText(const std::string& message, const std::vector<std::string>& callStack);

private:
    std::string m_message;
    bool m_continueAllowed;
    bool m_doNotShowAgain = false;
};

}  // namespace usernotice
