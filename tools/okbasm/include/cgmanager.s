; The CGManager library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library CGManager
    .hllfunc bool CGExists(string name)
    .hllfunc void GetCGSize(string name, ref int width, ref int height)
    .hllfunc int GetCGWidth(string name)
    .hllfunc int GetCGHeight(string name)
