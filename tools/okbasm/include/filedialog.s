; The FileDialog library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library FileDialog
    .hllfunc bool ShowOpenFileDialog(ref string path, string title, string folder, array<string> descriptions, array<string> patterns)
    .hllfunc bool ShowSaveFileDialog(ref string path, string title, string folder, array<string> descriptions, array<string> patterns)
    .hllfunc bool ShowFolderDialog(string displayText, string title, ref string folder)
