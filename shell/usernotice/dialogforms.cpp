#include "shell/usernotice/dialogforms.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/dialog.h"
#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/messagebox.h"
#include "platform/noticebox.h"
#include "platform/termination.h"

namespace usernotice {
namespace {

std::string Utf8(std::string_view cp932) {
    std::string out;
    // Bytes that do not convert are shown as they are rather than dropping the whole text.
    if (!common::ConvertSjisToUtf8(out, std::string(cp932))) out.assign(cp932);
    return out;
}

ShowBoxFunction g_showBox = &platform::ShowMessageBox;

// A box without a caption reads as an unnamed window to the window manager; until the game has a
// name the program's stands in.
std::string Caption(std::string_view given = {}) {
    const std::string cp932 = given.empty() ? mainsystem::GameName() : std::string(given);
    return cp932.empty() ? std::string(formatconst::kNoticeCaptionWithoutGameName) : Utf8(cp932);
}

int Box(platform::MessageBoxKind kind, std::string_view text, std::vector<platform::MessageBoxButton> buttons,
        const std::string& title = Caption()) {
    return g_showBox(kind, title, Utf8(text), buttons);
}

// A box shown while the end is pending closes at once, seen by nobody (a logout, a signal, a lost
// desktop): its text goes to standard error as one line, so that the end does not pass in silence
// what it could not write.
void TellUnseen(std::string_view text) {
    std::string line = "tamsel: ";
    bool gap = false;
    for (const char c : Utf8(text)) {
        if (c == '\n' || c == '\r') {
            gap = line.size() > 8;
            continue;
        }
        if (gap) line += ' ';
        gap = false;
        line += c;
    }
    line += '\n';
    platform::ErrorWrite(line);
}

// A box that could not be shown (no desktop answers) gives its text to the console instead:
// the player's notice is never lost.
void ShowError(std::string_view text) {
    const bool unseen = platform::EndPending();
    if (Box(platform::MessageBoxKind::Error, text, {{kIDOK, "OK", true, true}}) < 0)
        ErrorOnConsole(text);
    else if (unseen)
        TellUnseen(text);
}

int AskOkCancel(std::string_view text) {
    const int answer = Box(platform::MessageBoxKind::Warning, text,
                           {{kIDOK, "OK", true, false}, {kIDCANCEL, "キャンセル", false, true}});
    if (answer < 0) return ErrorOkCancelOnConsole(text);
    return answer == kIDOK ? kIDOK : kIDCANCEL;
}

void ShowPlain(std::string_view text) {
    const bool unseen = platform::EndPending();
    if (Box(platform::MessageBoxKind::Information, text, {{kIDOK, "OK", true, true}}) < 0)
        ShowMessageOnConsole(text);
    else if (unseen)
        TellUnseen(text);
}

enum { kContinue = 1, kStop = 2, kCopy = 1003, kContinueAndSkip = 1004 };

int AskVMError(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
               std::uintptr_t, std::uintptr_t, bool& doNotShowAgain) {
    std::string text = message + "\n\n" + common::Cp932("関数呼び出しスタック:\n");
    for (const std::string& line : callStack) text += line + "\n";
    doNotShowAgain = false;
    // The dialog's own form: 続行 greyed out when continuing is not allowed, the skip check box
    // read only when 続行 is pressed, 停止 the default and the answer to Escape and closing.
    platform::noticebox::SNoticeBox box;
    box.title = "VormelVMｴﾗｰ";
    box.text = Utf8(text);
    box.buttons = {{kCopy, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", false, false, true},
                   {kContinue, "続行", false, false, continueAllowed},
                   {kStop, "停止", true, true, true}};
    box.checkBox = "次回以降このｴﾗｰはｽｷｯﾌﾟする";
    for (;;) {
        const int answer = platform::noticebox::Show(box);
        if (answer == platform::noticebox::kNoFont) break;
        if (answer == kCopy) {
            platform::clipboard::SetText(text);
            continue;
        }
        doNotShowAgain = answer == kContinue && box.checked;
        return answer == kContinue ? 1 : 0;
    }
    // Without a font: SDL2's message box, the check box as a button of its own.
    std::vector<platform::MessageBoxButton> buttons;
    if (continueAllowed) {
        buttons.push_back({kContinue, "続行", false, false});
        buttons.push_back({kContinueAndSkip, "次回以降このｴﾗｰはｽｷｯﾌﾟする", false, false});
    }
    buttons.push_back({kCopy, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", false, false});
    buttons.push_back({kStop, "停止", true, true});
    for (;;) {
        const int answer = Box(platform::MessageBoxKind::Error, text, buttons, "VormelVMｴﾗｰ");
        if (answer == kCopy) {
            platform::clipboard::SetText(text);
            continue;
        }
        if (answer == kContinueAndSkip) doNotShowAgain = true;
        return answer == kContinue || answer == kContinueAndSkip ? 1 : 0;
    }
}

int AskQuestion(std::string_view text, std::string_view caption) {
    const int answer = Box(platform::MessageBoxKind::Information, text,
                           {{kIDYES, "はい", true, false}, {kIDNO, "いいえ", false, true}}, Caption(caption));
    if (answer < 0) return AskYesNoOnConsole(text);
    return answer == kIDYES ? kIDYES : kIDNO;
}

// A dialog as a message box: its texts one under the other, its buttons (and check boxes) in
// order; Escape presses the cancel button (id 2) when there is one.
int ShowDialog(const win32only::SDialogState& dialog) {
    using EKind = win32only::SDialogItem::EKind;
    std::string text;
    std::vector<platform::MessageBoxButton> buttons;
    for (const win32only::SDialogItem& item : dialog.items) {
        if (item.kind == EKind::Static || item.kind == EKind::Edit) {
            if (item.text.empty()) continue;
            if (!text.empty()) text += "\n\n";
            text += item.text;
        } else if (item.enabled) {
            std::string label = item.text;
            if (item.kind == EKind::CheckBox)
                label = (item.checked ? "[x] " : "[ ] ") + Utf8(label);
            else
                label = Utf8(label);
            buttons.push_back({item.id, label, item.kind == EKind::DefaultButton, item.id == 2});
        }
    }
    if (buttons.empty()) return win32only::kDialogNotShown;
    const int answer = g_showBox(platform::MessageBoxKind::Information, Caption(dialog.caption), Utf8(text), buttons);
    return answer < 0 ? win32only::kDialogNotShown : answer;
}

void InstallForms() {
    SDialogForms forms;
    forms.error = &ShowError;
    forms.errorOkCancel = &AskOkCancel;
    forms.showMessage = &ShowPlain;
    forms.vmError = &AskVMError;
    forms.askYesNo = &AskQuestion;
    SetDialogForms(&forms);
    win32only::SetDialogForm(&ShowDialog);
}

}  // namespace

bool InstallDesktopDialogForms() {
    if (platform::CurrentBackend() != platform::Backend::Real) return false;
    g_showBox = &platform::ShowMessageBox;
    InstallForms();
    return true;
}

void InstallDialogFormsOver(ShowBoxFunction showBox) {
    g_showBox = showBox;
    InstallForms();
}

}  // namespace usernotice
