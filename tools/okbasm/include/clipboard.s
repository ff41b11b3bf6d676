; The Clipboard library; its functions are called by their position in this list.
.library Clipboard
    .hllfunc void SetClipboardText(string text)
    .hllfunc string GetClipboardText()
