;; The panel functions end to end: a fresh number becomes a 200 x 200 panel of (220, 220, 220, 255)
;; without bands; a band below 1 is stored as 0; colours are stored as given; a panel of no size
;; updates without failing; part numbers below 1 answer 0. Then a frame: the CG "bg" (400 x 200)
;; under a 300 x 120 panel at (50, 40) of (255, 40, 0, 200) whose bands are 30 at the top, 10 at
;; the bottom, 60 on the left and 500 on the right (clamped to the width), saved as panel.bmp.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void TraceInt at=traceint
    .param string label
    .param int value
    FunctionStart TraceInt
traceint:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Return
    FunctionEnd TraceInt

.function void TraceStr at=tracestr
    .param string label
    .param string value
    FunctionStart TraceStr
tracestr:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    PageCopy
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Return
    FunctionEnd TraceStr

.function void main at=body
    FunctionStart main
body:
    NewString "fresh-r="
    Push 10
    CallHll PartsEngine, Panel_GetColourR, 0
    CallFunc TraceInt
    NewString "fresh-g="
    Push 10
    CallHll PartsEngine, Panel_GetColourG, 0
    CallFunc TraceInt
    NewString "fresh-b="
    Push 10
    CallHll PartsEngine, Panel_GetColourB, 0
    CallFunc TraceInt
    NewString "fresh-a="
    Push 10
    CallHll PartsEngine, Panel_GetColourA, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "fresh-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    NewString "fresh-top="
    Push 10
    CallHll PartsEngine, Panel_GetAlphaGradationTop, 0
    CallFunc TraceInt
    NewString "fresh-bottom="
    Push 10
    CallHll PartsEngine, Panel_GetAlphaGradationBottom, 0
    CallFunc TraceInt
    NewString "fresh-left="
    Push 10
    CallHll PartsEngine, Panel_GetAlphaGradationLeft, 0
    CallFunc TraceInt
    NewString "fresh-right="
    Push 10
    CallHll PartsEngine, Panel_GetAlphaGradationRight, 0
    CallFunc TraceInt
    Push 10
    Push -5
    CallHll PartsEngine, Panel_SetAlphaGradationTop, 0
    NewString "top-minus-5="
    Push 10
    CallHll PartsEngine, Panel_GetAlphaGradationTop, 0
    CallFunc TraceInt
    Push 10
    Push 300
    Push -1
    Push 7
    Push 128
    CallHll PartsEngine, Panel_SetColour, 0
    NewString "colour-r="
    Push 10
    CallHll PartsEngine, Panel_GetColourR, 0
    CallFunc TraceInt
    NewString "colour-g="
    Push 10
    CallHll PartsEngine, Panel_GetColourG, 0
    CallFunc TraceInt
    NewString "colour-b="
    Push 10
    CallHll PartsEngine, Panel_GetColourB, 0
    CallFunc TraceInt
    NewString "colour-a="
    Push 10
    CallHll PartsEngine, Panel_GetColourA, 0
    CallFunc TraceInt
    Push 10
    Push 0
    Push 0
    CallHll PartsEngine, Panel_SetSize, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "empty-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "empty-updated"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "part-0-a="
    Push 0
    CallHll PartsEngine, Panel_GetColourA, 0
    CallFunc TraceInt
    NewString "part-0-top="
    Push -1
    CallHll PartsEngine, Panel_GetAlphaGradationTop, 0
    CallFunc TraceInt
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    CallFunc TraceInt
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Push 1
    NewString "bg"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    Pop
    Push 1
    Push f:0.0
    Push f:0.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 2
    Push f:50.0
    Push f:40.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 2
    Push 10
    CallHll PartsEngine, SetPartsZ, 0
    Push 2
    Push 300
    Push 120
    CallHll PartsEngine, Panel_SetSize, 0
    Push 2
    Push 255
    Push 40
    Push 0
    Push 200
    CallHll PartsEngine, Panel_SetColour, 0
    Push 2
    Push 30
    CallHll PartsEngine, Panel_SetAlphaGradationTop, 0
    Push 2
    Push 10
    CallHll PartsEngine, Panel_SetAlphaGradationBottom, 0
    Push 2
    Push 60
    CallHll PartsEngine, Panel_SetAlphaGradationLeft, 0
    Push 2
    Push 500
    CallHll PartsEngine, Panel_SetAlphaGradationRight, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "panel.bmp"
    Push 0
    Push 0
    Push 400
    Push 200
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "framed"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
