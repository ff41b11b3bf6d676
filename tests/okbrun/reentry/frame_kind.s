;; The frame's update builds the window's text; the speed callback makes the window a button.
.macro Setup
    MakeWindow
.endm
.macro Trigger
    Frame
.endm
.macro Action
    Push 10
    Push 0
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
.endm
.macro Check
    TraceKind kind, 10
    Frame
.endm
.include "harness.s"
