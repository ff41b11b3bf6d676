// The dialog forms of notices on the real backend: our own notice boxes (platform/noticebox.h,
// drawn with the system font so that Japanese text reads; SDL2's message box when no font is
// found) with the game's name as caption, the program's ("tamsel") while the game has none. The
// VM error dialog shows the call stack under the message, the buttons ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ (copies,
// then asks again), 続行 (greyed out when continuing is not allowed) and 停止 (the default; also
// Escape and closing the box), and the check box 次回以降このｴﾗｰはｽｷｯﾌﾟする, which counts only
// with 続行. The headless backend installs nothing: notices go to the console and never wait.
#pragma once

#include <string>
#include <vector>

#include "platform/messagebox.h"

namespace usernotice {

// Installs the forms when the real backend is chosen; true when they were installed.
bool InstallDesktopDialogForms();

// Tests: installs the same forms on any backend, with `showBox` in place of the platform's
// message box, so that what a notice hands the box can be read headless.
using ShowBoxFunction = int (*)(platform::MessageBoxKind kind, const std::string& title, const std::string& text,
                                const std::vector<platform::MessageBoxButton>& buttons);
void InstallDialogFormsOver(ShowBoxFunction showBox);

}  // namespace usernotice
