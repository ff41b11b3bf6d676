;; PartsEngine function 808, one past the table: the script's declaration goes on after the
;; library's 808 functions (okbasm warns). The call fails and the machine stops.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
    .hllfunc void PastTheTable()

.function void main at=body
    FunctionStart main
body:
    NewString "before-the-call"
    CallHll system, TraceTextLine, 0
    Pop
    CallHll PartsEngine, PastTheTable, 0
    NewString "after-the-call"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
