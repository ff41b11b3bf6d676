;; A value set before a restart is written by it: the first run (no phase file) sets it, leaves
;; the phase file and restarts; the second run loads CommonSystemData.sav and traces whether
;; the value is there (debug mode), then ends the game.
.main main
.global int value

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.include "../../tools/okbasm/include/commonsystemdata.s"

.include "../../tools/okbasm/include/vsfile.s"

.function void main at=body
    FunctionStart main
body:
    NewString "csd-phase.vsf"
    CallHll VSFile, OpenVSFileForRead, 0
    JumpIfNotZero second
    NewString "csd-phase.vsf"
    CallHll VSFile, OpenVSFileForWrite, 0
    Pop
    Push 1
    CallHll VSFile, WriteVSInt, 0
    Pop
    CallHll VSFile, CloseVSFile, 0
    Pop
    NewString "restart"
    Push 1
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    CallHll system, RestartGame, 0
    Return
second:
    CallHll VSFile, CloseVSFile, 0
    Pop
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "restart"
    PushGlobalPage
    Push 0
    CallHll CommonSystemData, GetCommonInt, 0
    JumpIfZero absent
    NewString "restart-value-written"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
absent:
    NewString "restart-value-absent"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
