; The TextFile library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library TextFile
    .hllfunc bool CloseTextFile(int handle)
    .hllfunc bool WriteWholeTextFile(string path, string text)
    .hllfunc int OpenTextFileForWrite(string path)
    .hllfunc bool WriteTextToFile(int handle, string text)
    .hllfunc bool WriteTextLine(int handle, string text)
    .hllfunc bool ReadWholeTextFile(string path, ref string text)
    .hllfunc int OpenTextFileForRead(string path)
    .hllfunc bool ReadAllText(int handle, ref string text)
    .hllfunc bool ReadTextLine(int handle, ref string text)
    .hllfunc bool IsEndOfTextFile(int handle)
