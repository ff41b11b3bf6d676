; The EXWriter library; its functions are called by their position in this list. A handle names one
; document made by EXCreate; paths are EX key paths.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library EXWriter
    .hllfunc int EXCreate()
    .hllfunc void EXRelease(int handle)
    .hllfunc bool EXLoadTextFile(int handle, string path)
    .hllfunc bool EXSaveTextFile(int handle, string path)
    .hllfunc bool EXLoadText(int handle, string text)
    .hllfunc bool EXGetText(int handle, ref string text)
    .hllfunc bool EXRemovePath(int handle, string path)
    .hllfunc bool EXMovePath(int handle, string from, string to)
    .hllfunc bool EXSetExtend(int handle, string name, bool extend)
    .hllfunc bool EXSetInt(int handle, string path, int value)
    .hllfunc bool EXSetFloat(int handle, string path, float value)
    .hllfunc bool EXSetString(int handle, string path, string value)
    .hllfunc bool EXAppendArrayInt(int handle, string path, int value)
    .hllfunc bool EXAppendArrayFloat(int handle, string path, float value)
    .hllfunc bool EXAppendArrayString(int handle, string path, string value)
    .hllfunc bool EXAddIntColumn(int handle, string path, string column, bool key)
    .hllfunc bool EXAddFloatColumn(int handle, string path, string column)
    .hllfunc bool EXAddStringColumn(int handle, string path, string column, bool key)
    .hllfunc bool EXAppendTableInt(int handle, string path, int value)
    .hllfunc bool EXAppendTableFloat(int handle, string path, float value)
    .hllfunc bool EXAppendTableString(int handle, string path, string value)
