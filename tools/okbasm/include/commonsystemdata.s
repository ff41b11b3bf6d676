; The CommonSystemData library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library CommonSystemData
    .hllfunc bool LoadCommonSystemData()
    .hllfunc bool SetCommonInt(string name, int value)
    .hllfunc bool SetCommonFloat(string name, float value)
    .hllfunc bool SetCommonString(string name, string value)
    .hllfunc bool SetCommonBool(string name, bool value)
    .hllfunc bool GetCommonInt(string name, ref int value)
    .hllfunc bool GetCommonFloat(string name, ref float value)
    .hllfunc bool GetCommonString(string name, ref string value)
    .hllfunc bool GetCommonBool(string name, ref bool value)
