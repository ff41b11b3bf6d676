; The VormelVM library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library VormelVM
    .hllfunc bool ListFunctionNames(array<string> names)
    .hllfunc bool StartProfiler()
    .hllfunc bool StopProfiler()
    .hllfunc bool WriteSaveLog(string key, string file, string text)
    .hllfunc bool ReadSaveLog(string key, string file, ref string text)
    .hllfunc int GetPageCount()
    .hllfunc int GetPageDataSize()
