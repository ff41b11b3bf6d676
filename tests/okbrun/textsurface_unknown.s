;; Calls function 1 of TextSurfaceManager, which the library does not have: the call fails and
;; stops the script, so "not-reached" never prints.
.main main

.include "../../tools/okbasm/include/system.s"

.library TextSurfaceManager
    .hllfunc bool MeasureText(string text, ref int width, int fontType, int size, int r, int g, int b, float weight, float edge, int edgeR, int edgeG, int edgeB)
    .hllfunc bool Unknown()

.function void main at=body
    FunctionStart main
body:
    CallHll TextSurfaceManager, Unknown, 0
    Pop
    NewString "not-reached"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
