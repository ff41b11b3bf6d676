;; Loads CommonSystemData.sav and traces the value csd_set.s stored (debug mode).
.main main
.global int value

.include "../../tools/okbasm/include/system.s"

.library Int
    .hllfunc string IntFormatDecimal(ref int value, int width)

.library CommonSystemData
    .hllfunc bool LoadCommonSystemData()
    .hllfunc bool SetCommonInt(string name, int value)
    .hllfunc bool SetCommonFloat(string name, float value)
    .hllfunc bool SetCommonString(string name, string value)
    .hllfunc bool SetCommonBool(string name, bool value)
    .hllfunc bool GetCommonInt(string name, ref int value)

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
