; The HTTPDownloader library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library HTTPDownloader
    .hllfunc bool StartGet(string url)
    .hllfunc bool StartPost(string url, string postData)
    .hllfunc bool IsDownloading()
    .hllfunc void CancelDownload()
    .hllfunc int GetResponseSize()
    .hllfunc bool TakeResponseText(ref string text)
    .hllfunc bool ReadResponseByte(ref int value)
    .hllfunc bool ReadResponseInt(ref int value)
    .hllfunc bool ReadResponseFloat(ref float value)
    .hllfunc bool ReadResponseString(ref string text)
    .hllfunc bool ConvertUtf8ToSjis(ref string text)
    .hllfunc bool ConvertSjisToUtf8(ref string text)
    .hllfunc bool EncodeLetterPairs(ref string text)
    .hllfunc bool DecodeLetterPairs(ref string text)
