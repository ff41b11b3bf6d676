;; An image of the window alone is saved; part 12 is made after. During the frame the speed
;; callback loads the image: every layer and part of the frame goes.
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
    Frame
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
    Frame
.endm
.include "harness.s"
