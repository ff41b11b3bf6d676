;; An image holding a message window is loaded; while the restored window builds its text, the
;; speed callback loads the same image again. The inner load is refused with a trace line; the
;; outer one goes on and succeeds.
.macro Setup
    MakeWindow
    GlobalRefArg 1
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    Pop
.endm
.macro Trigger
    NewString "outer="
    GlobalRefArg 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
.endm
.macro Action
    NewString "inner="
    GlobalRefArg 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
.endm
.macro Check
    TraceKind kind-10, 10
    Frame
.endm
.include "harness.s"
