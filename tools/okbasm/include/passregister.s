; The PassRegister library; its functions are called by their position in this list.
.library PassRegister
    .hllfunc bool SetRegisterFile(int slot, string file)
    .hllfunc bool AddRegisterInt(int slot, int value)
    .hllfunc bool AddRegisterString(int slot, string value)
    .hllfunc bool RemoveRegisterInt(int slot, int value)
    .hllfunc bool RemoveRegisterString(int slot, string value)
    .hllfunc bool ClearRegister(int slot)
    .hllfunc bool HasRegisterInt(int slot, int value)
    .hllfunc bool HasRegisterString(int slot, string value)
