; The VSFile library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library VSFile
    .hllfunc bool OpenVSFileForWrite(string file)
    .hllfunc bool OpenVSFileForRead(string file)
    .hllfunc bool CloseVSFile()
    .hllfunc bool WriteVSBool(int value)
    .hllfunc bool WriteVSInt(int value)
    .hllfunc bool WriteVSFloat(float value)
    .hllfunc bool WriteVSString(string value)
    .hllfunc bool ReadVSBool(ref int value)
    .hllfunc bool ReadVSInt(ref int value)
    .hllfunc bool ReadVSFloat(ref float value)
    .hllfunc bool ReadVSString(ref string value)
