; The Clipboard library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library Clipboard
    .hllfunc void SetClipboardText(string text)
    .hllfunc string GetClipboardText()
