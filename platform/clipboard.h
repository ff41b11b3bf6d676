// The desktop's text clipboard. Texts are cp932 here and UTF-8 on the desktop (characters cp932
// lacks come back as '*'). The real backend uses SDL's clipboard (starting SDL's video part when
// nothing has yet); the headless one keeps a clipboard of its own in the process.
#pragma once

#include <string>
#include <string_view>

namespace platform::clipboard {

// Puts the text on the clipboard, an empty text too. False when the clipboard cannot be reached.
bool SetText(std::string_view cp932);
// The clipboard's text: false, with `cp932` empty, when the clipboard cannot be reached or holds
// no text.
bool GetText(std::string& cp932);

// Tests, on the headless clipboard: empties it, or fills it with data that is not text.
void ClearForTests();
void PutNonTextForTests();

}  // namespace platform::clipboard
