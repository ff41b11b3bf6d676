// The dialog forms of notices on the real backend: message boxes (SDL2) with the game's name as
// caption. The VM error dialog is a box with the call stack under the message and the buttons
// 続行, 次回以降このｴﾗｰはｽｷｯﾌﾟする (continue and skip this error from now on; offered only when
// continuing is allowed), ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ (copies, then asks again) and 停止 (also Escape and
// closing the box). The headless backend installs nothing: notices go to the console and never wait.
#pragma once

namespace usernotice {

// Installs the forms when the real backend is chosen; true when they were installed.
bool InstallDesktopDialogForms();

}  // namespace usernotice
