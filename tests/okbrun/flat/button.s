;; A button (part 30) with the caption "OK" and the flat name "btn", whose state flats are the
;; flat "frames": its picture shows the normal state's flat, saved at frame 0 with SaveScreenRect.
;; The caption is not drawn over a flat, so the picture equals the frames test's flat0.bmp.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 30
    NewString "OK"
    CallHll PartsEngine, Button_SetText, 0
    Push 30
    NewString "btn"
    CallHll PartsEngine, Button_SetFlatName, 0
    NewString "Button_GetFlatName(30) = "
    Push 30
    CallHll PartsEngine, Button_GetFlatName, 0
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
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
    NewString "button0.bmp"
    Push 0
    Push 0
    Push 320
    Push 240
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "saved button0.bmp"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
