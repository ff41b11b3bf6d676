;; Loads CommonSystemData.sav and traces the value csd_set.s stored (debug mode).
.main main
.global int value

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.include "../../tools/okbasm/include/commonsystemdata.s"

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    JumpIfNotZero loaded
    NewString "load-failed"
    CallHll system, TraceTextLine, 0
    Pop
loaded:
    NewString "okbrun"
    PushGlobalPage
    Push 0
    CallHll CommonSystemData, GetCommonInt, 0
    JumpIfZero missing
    PushGlobalPage
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
missing:
    NewString "value-missing"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
