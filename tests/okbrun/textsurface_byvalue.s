;; Declares TextSurfaceManager function 0 with a plain int where the width's reference belongs:
;; the width could go nowhere, so the library refuses the call and the script stops before
;; "not-reached".
.main main
.global int width

.include "../../tools/okbasm/include/system.s"

.library TextSurfaceManager
    .hllfunc bool MeasureText(string text, int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB)

.function void main at=body
    FunctionStart main
body:
    NewString "A"
    Push 0
    Push 0
    Push 24
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push f:0.0
    Push 0
    Push 0
    Push 0
    CallHll TextSurfaceManager, MeasureText, 0
    Pop
    NewString "not-reached"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
