;; MessageWindow_ShowAllText builds the text; the speed callback deletes the window.
.macro Setup
    MakeWindow
.endm
.macro Trigger
    Push 10
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
.endm
.macro Action
    Push 10
    CallHll PartsEngine, DeleteParts, 0
.endm
.macro Check
    TraceExists exists, 10
    Frame
.endm
.include "harness.s"
