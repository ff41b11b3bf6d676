; The ZPKFactory library; its functions are called by their position in this list. An id names one
; archive slot (2 the CG archive, ...).
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library ZPKFactory
    .hllfunc bool ZPKExists(string name)
    .hllfunc bool ZPKOpen(int id, string path)
    .hllfunc int ZPKGetCount(int id)
    .hllfunc string ZPKGetEntryName(int id, int index)
    .hllfunc int ZPKFindContaining(int id, string text)
    .hllfunc int ZPKFindContaining2(int id, string text)
    .hllfunc int ZPKFindContaining3(int id, string text)
    .hllfunc int ZPKGetFoundCount(int id)
    .hllfunc string ZPKGetFoundName(int id, int index)
