;; A script busy in a loop that never pumps the window's messages, after setting a common value and
;; sleeping 100 ms (under --pcm-out, 4410 frames of capture): a signal's end must not wait on it for
;; ever, and must still write what a close writes.
.main main

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "busy"
    Push 5
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    Push 100
    CallHll system, SleepMilliseconds, 0
    CallHll system, PumpWindowMessages, 0
    NewString "busy from here"
    CallHll system, ShowErrorBox, 0
    Pop
spin:
    Jump spin
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
