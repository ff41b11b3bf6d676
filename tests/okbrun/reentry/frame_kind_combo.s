;; Part 1 is a combo box, whose first frame builds its sub-parts (and theirs); in that frame the
;; speed callback of window 2 makes part 1 a button, ending the combo box and all its sub-parts.
.macro Setup
    Push 1
    NewString "item"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 2
    NewString "abc"
    Push 1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
.endm
.macro Trigger
    Frame
.endm
.macro Action
    Push 1
    Push 0
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
.endm
.macro Check
    TraceKind kind-1, 1
    Frame
.endm
.include "harness.s"
