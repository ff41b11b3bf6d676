;; A restart writes the message-skip file: the first run (no phase file) marks message 3 read,
;; leaves the phase file and restarts; the second run's store, set up afresh from the save
;; folder, traces whether message 3 is read, then the game ends.
.main main

.message "m0"
.message "m1"
.message "m2"
.message "m3"

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/msgskip.s"
.include "../../../tools/okbasm/include/vsfile.s"

.function void main at=body
    FunctionStart main
body:
    NewString "msk-phase.vsf"
    CallHll VSFile, OpenVSFileForRead, 0
    JumpIfNotZero second
    NewString "msk-phase.vsf"
    CallHll VSFile, OpenVSFileForWrite, 0
    Pop
    Push 1
    CallHll VSFile, WriteVSInt, 0
    Pop
    CallHll VSFile, CloseVSFile, 0
    Pop
    Push 3
    CallHll MsgSkip, SetRead, 0
    NewString "restarting"
    CallHll system, TraceTextLine, 0
    Pop
    CallHll system, RestartGame, 0
    Return
second:
    CallHll VSFile, CloseVSFile, 0
    Pop
    NewString "after-restart-read3="
    Push 3
    CallHll MsgSkip, IsRead, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
