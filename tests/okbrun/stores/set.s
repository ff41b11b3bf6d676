;; What the stores game sets in every store the end of the game writes (read.s reads it back).
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "stores"
    Push 7
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    Push 0
    CallHll MsgSkip, SetRead, 0
    Push 0
    Push 1
    CallHll SystemService, SetMouseCursorSetting, 0
    Pop
    Push 0
    Push 37
    CallHll FennoSoundEngine, SetVolume, 0
    Pop
    Push 0
    NewString "marks.psr"
    CallHll PassRegister, SetRegisterFile, 0
    Pop
    Push 0
    Push 12
    CallHll PassRegister, AddRegisterInt, 0
    Pop
    NewString "open.vsf"
    CallHll VSFile, OpenVSFileForWrite, 0
    Pop
    Push 99
    CallHll VSFile, WriteVSInt, 0
    Pop
