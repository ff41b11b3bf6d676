;; Reads back what set.s set, each store's value on a line of its own ("name value", -1 where
;; nothing was read), through the macro Tell the including script defines (it takes the line's
;; string from the stack). Uses the global int `value` and the libraries of read.s.
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    PushGlobalPage
    Push 0
    Push -1
    Assign 1
    Pop
    NewString "stores"
    PushGlobalPage
    Push 0
    CallHll CommonSystemData, GetCommonInt, 0
    Pop
    NewString "common "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
    ; the read mark
    PushGlobalPage
    Push 0
    Push 0
    CallHll MsgSkip, IsRead, 0
    Assign 1
    Pop
    NewString "read "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
    ; the cursor option
    PushGlobalPage
    Push 0
    Push -1
    Assign 1
    Pop
    Push 0
    PushGlobalPage
    Push 0
    CallHll SystemService, GetMouseCursorSetting, 0
    Pop
    NewString "cursor "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
    ; the volume of group 0
    PushGlobalPage
    Push 0
    Push -1
    Assign 1
    Pop
    Push 0
    PushGlobalPage
    Push 0
    CallHll FennoSoundEngine, GetVolume, 0
    Pop
    NewString "volume "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
    ; the PassRegister mark
    Push 0
    NewString "marks.psr"
    CallHll PassRegister, SetRegisterFile, 0
    Pop
    PushGlobalPage
    Push 0
    Push 0
    Push 12
    CallHll PassRegister, HasRegisterInt, 0
    Assign 1
    Pop
    NewString "mark "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
    ; the script's file
    PushGlobalPage
    Push 0
    Push -1
    Assign 1
    Pop
    NewString "open.vsf"
    CallHll VSFile, OpenVSFileForRead, 0
    Pop
    PushGlobalPage
    Push 0
    CallHll VSFile, ReadVSInt, 0
    Pop
    NewString "file "
    PushGlobalPage
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    StringPlus
    Tell
