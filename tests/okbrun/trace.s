;; Traces a text, the save folder's path and a number formatted by the Int library, then ends
;; the game.
.main main
.global int value

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.function void main at=body
    FunctionStart main
body:
    NewString "hello-trace"
    CallHll system, TraceTextLine, 0
    Pop
    CallHll system, GetSaveFolderPath, 0
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage          ; value = 42
    Push 0
    Push 42
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 3
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
