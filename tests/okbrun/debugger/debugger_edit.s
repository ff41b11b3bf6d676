;; Held at its start (Break.Inf) until the debugger tool lets it run; the tool stops it at the
;; marked line, sets v to 42 and lets it run on: the trace shows the edited value.
.main main

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/int.s"

.function void main at=body
    .local int v
    FunctionStart main
body:
    PushLocalPage           ; v = 5
    Push 0
    Push 5
    Assign 1
    Pop
    PushLocalPage           ; debugger stops here: TraceTextLine(Int.IntFormatDecimal(v, 1))
    Push 0
    Push 1
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
