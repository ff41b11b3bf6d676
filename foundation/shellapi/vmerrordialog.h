// The VM error dialog: the message, the script call stack, continue (when allowed) or stop, and
// a do-not-show-again box. Texts are cp932.
//
// In console mode (switch C) the message and the call-stack lines go to the trace output and
// the answer is continue without waiting. Otherwise the program's dialog form shows it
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

private:
    std::string m_message;
    bool m_continueAllowed;
    bool m_doNotShowAgain = false;
};

}  // namespace usernotice
