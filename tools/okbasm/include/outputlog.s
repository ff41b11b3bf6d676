; The OutputLog library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library OutputLog
    .hllfunc int AddChannel(string name)
    .hllfunc void Write(int channel, string text)
    .hllfunc void Clear(int channel)
    .hllfunc int SaveToFile(int channel, string fileName)
    .hllfunc bool AppendSaveName(int channel, string text)
    .hllfunc bool ClearSaveName(int channel)
