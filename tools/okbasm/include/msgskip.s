; The MsgSkip library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library MsgSkip
    .hllfunc void SetRead(int message)
    .hllfunc int IsRead(int message)
    .hllfunc void RecordMark(string name, int stamp, int mark)
    .hllfunc int HasMark(string name, int stamp, int mark)
