// The dialog forms of notices on the real backend: our own notice boxes (platform/noticebox.h,
// drawn with the system font so that Japanese text reads; SDL2's message box when no font is
// found) with the game's name as caption. The VM error dialog shows the call stack under the
// message, the buttons ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ (copies, then asks again), 続行 (greyed out when
// continuing is not allowed) and 停止 (the default; also Escape and closing the box), and the check
// box 次回以降このｴﾗｰはｽｷｯﾌﾟする, which counts only with 続行. The headless backend installs
// nothing: notices go to the console and never wait.
#pragma once

namespace usernotice {

// Installs the forms when the real backend is chosen; true when they were installed.
bool InstallDesktopDialogForms();

}  // namespace usernotice
