;; Reads back what stores.s set, each store's value on a line of its own ("name value", -1 where
;; nothing was read), then ends.
.main main
.global int value

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/int.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.include "../../../tools/okbasm/include/msgskip.s"

.include "../../../tools/okbasm/include/passregister.s"

.include "../../../tools/okbasm/include/vsfile.s"

.include "../../../tools/okbasm/include/systemservice.s"

.include "../../../tools/okbasm/include/fennosoundengine.s"

.message "the only page"

.function void main at=body
    FunctionStart main
body:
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main


.include "../../../tools/okbasm/include/callbacks.s"
