;; A part showing the flat "frames" (frames.flatdesc: three keyed pictures and an atlas sprite)
;; saved at its frames 0, 5 and 10 with SaveScreenRect; the test compares their SHA-256.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "PartsView_LoadFlat(10, \"frames\", 1) = "
    Push 10
    NewString "frames"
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
    NewString "UpdateParts(0)"
    TraceLine
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "flat0.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved flat0.bmp"
    TraceLine
    Push 167
    Push 167
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(167)"
    TraceLine
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "flat5.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved flat5.bmp"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 167
    Push 167
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "UpdateParts(167)"
    TraceLine
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "flat10.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved flat10.bmp"
    TraceLine
    NewString "PartsView_GetFlatCurrentFrame(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetFlatCurrentFrame, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
