;; The speed callback asks for a frame (and a refresh) while the frame runs: both are refused with
;; a trace line, and the frame goes on.
.macro Setup
    MakeWindow
.endm
.macro Trigger
    Frame
.endm
.macro Action
    Frame
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, RefreshParts, 0
.endm
.macro Check
    TraceKind kind-10, 10
    Frame
.endm
.include "harness.s"
