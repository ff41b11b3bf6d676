; The GrenlowADVLogList library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library GrenlowADVLogList
    .hllfunc void Reset()
    .hllfunc void AddText(string text, string key)
    .hllfunc void NewLine()
    .hllfunc void NextEntry()
    .hllfunc void AddPair(string first, string second)
    .hllfunc void SetEnabled(bool enabled)
    .hllfunc bool IsEnabled()
    .hllfunc int GetEntryCount()
    .hllfunc int GetLineCount(int entry)
    .hllfunc string GetLine(int entry, int line)
    .hllfunc int GetPairCount(int entry)
    .hllfunc string GetPairFirst(int entry, int pair)
    .hllfunc string GetPairSecond(int entry, int pair)
    .hllfunc bool Save(ref array<int> image)
    .hllfunc bool Load(ref array<int> image)
