; The PassRegister library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library PassRegister
    .hllfunc bool SetRegisterFile(int slot, string file)
    .hllfunc bool AddRegisterInt(int slot, int value)
    .hllfunc bool AddRegisterString(int slot, string value)
    .hllfunc bool RemoveRegisterInt(int slot, int value)
    .hllfunc bool RemoveRegisterString(int slot, string value)
    .hllfunc bool ClearRegister(int slot)
    .hllfunc bool HasRegisterInt(int slot, int value)
    .hllfunc bool HasRegisterString(int slot, string value)
