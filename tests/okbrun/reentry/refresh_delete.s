;; RefreshParts walks the tree and builds the window's text; the speed callback deletes the parts
;; the walk has still to reach: 11 (under the window) and 12 (beside it).
.macro Refresh
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, RefreshParts, 0
.endm
.macro Setup
    MakeWindow
    Push 10
    Push 11
    CallHll PartsEngine, AddPartsChild, 0
    Push 12
    Push f:5.0
    Push f:5.0
    CallHll PartsEngine, SetPartsPos, 0
.endm
.macro Trigger
    Refresh
.endm
.macro Action
    Push 12
    CallHll PartsEngine, DeleteParts, 0
    Push 11
    CallHll PartsEngine, DeleteParts, 0
.endm
.macro Check
    TraceKind kind-10, 10
    TraceExists exists-11, 11
    TraceExists exists-12, 12
    Frame
.endm
.include "harness.s"
