; The InputString library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library InputString
    .hllfunc void SetFont(int size, string face, int weight)
    .hllfunc void SetCompositionPos(int x, int y)
    .hllfunc void Begin()
    .hllfunc void End()
    .hllfunc void OpenIME()
    .hllfunc void CloseIME()
    .hllfunc bool IsIMEOpen()
    .hllfunc string GetText()
    .hllfunc void Clear()
    .hllfunc bool IsComposing()
    .hllfunc bool HasCandidates()
