;; A part showing the emitter flat "sparks" (emitter.flatdesc): frame 20 reached by a seek from
;; frame 0 and again by a seek back from frame 40, each saved with SaveScreenRect; the test
;; compares their SHA-256 (the two are the same picture).
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "PartsView_LoadFlat(10, \"sparks\", 1) = "
    Push 10
    NewString "sparks"
    Push 1
    CallHll PartsEngine, PartsView_LoadFlat, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    Push 10
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    Pop
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "emitter20a.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved emitter20a.bmp"
    TraceLine
    Push 10
    Push 40
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    Pop
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_SeekFlat, 0
    Pop
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "emitter20.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved emitter20.bmp"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
