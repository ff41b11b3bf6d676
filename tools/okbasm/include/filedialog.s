; The FileDialog library; its functions are called by their position in this list.
.library FileDialog
    .hllfunc bool ShowOpenFileDialog(ref string path, string title, string folder, array<string> descriptions, array<string> patterns)
    .hllfunc bool ShowSaveFileDialog(ref string path, string title, string folder, array<string> descriptions, array<string> patterns)
    .hllfunc bool ShowFolderDialog(string displayText, string title, ref string folder)
