; Sets a common value and sleeps 100 ms (under --pcm-out, 4410 frames of capture), then calls the
; test extension module's function that throws as a reader out of memory would: the run ends with
; the status of an escaped exception, its notice, and the common system data written.
.main main

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.library ext
    .hllfunc void Exhaust()

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "escape"
    Push 4242
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    Push 100
    CallHll system, SleepMilliseconds, 0
    CallHll ext, Exhaust, 0
    NewString "after the call"
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
