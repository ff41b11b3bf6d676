;; An image of the window alone is saved; part 12 is made after. During RefreshParts the speed
;; callback loads the image: every layer and part of the walk goes.
.macro Refresh
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, RefreshParts, 0
.endm
.macro Setup
    MakeWindow
    GlobalRefArg 1
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    Pop
    Push 12
    Push f:5.0
    Push f:5.0
    CallHll PartsEngine, SetPartsPos, 0
.endm
.macro Trigger
    Refresh
.endm
.macro Action
    NewString "loaded="
    GlobalRefArg 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
.endm
.macro Check
    TraceExists exists-12, 12
    TraceKind kind-10, 10
    Refresh
.endm
.include "harness.s"
