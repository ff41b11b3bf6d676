;; The window lies in a pushed layer, above the default one; during that layer's update the speed
;; callback pops it.
.macro Setup
    Push 1
    Push f:5.0
    Push f:5.0
    CallHll PartsEngine, SetPartsPos, 0
    PushGlobalPage
    Push 3
    Push 0
    CallHll PartsEngine, PushLayer, 0
    Assign 1
    Pop
    MakeWindow
    Push 12
    Push f:5.0
    Push f:5.0
    CallHll PartsEngine, SetPartsPos, 0
.endm
.macro Trigger
    Frame
.endm
.macro Action
    GlobalRefArg 2
    PushGlobal 3
    CallHll PartsEngine, PopLayer, 0
.endm
.macro Check
    NewString "layers="
    CallHll PartsEngine, GetLayerCount, 0
    ToString 10
    StringPlus
    TraceLine
    TraceExists exists-10, 10
    TraceExists exists-12, 12
    Frame
.endm
.include "harness.s"
