; The VormelVM library; its functions are called by their position in this list.
.library VormelVM
    .hllfunc bool ListFunctionNames(array<string> names)
    .hllfunc bool StartProfiler()
    .hllfunc bool StopProfiler()
    .hllfunc bool WriteSaveLog(string key, string file, string text)
    .hllfunc bool ReadSaveLog(string key, string file, ref string text)
    .hllfunc int GetPageCount()
    .hllfunc int GetPageDataSize()
