;; MessageWindow_ShowAllText builds the text; the speed callback makes the window a button.
.macro Setup
    MakeWindow
.endm
.macro Trigger
    Push 10
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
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
