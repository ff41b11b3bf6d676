; The TessickLogViewer library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library TessickLogViewer
    .hllfunc bool Open()
    .hllfunc bool Close()
    .hllfunc bool IsOpen()
    .hllfunc void SetTitle(string title)
    .hllfunc bool AddText(string text)
    .hllfunc bool Clear()
    .hllfunc void SetFolder(string folder)
