;; Measures characters through the TextSurfaceManager library and traces each width: a
;; double-byte and a single-byte character at size 24 (24, 12), the single-byte one with edge 2
;; (16), and "A" of font 1 of the glyph pack codeFont.fnl (written by fnlpack) at size 16: its
;; 40-pixel glyph at key 64 gives 10 where the advance would be 8.
.include "../../tools/okbasm/include/macros.s"
.main main
.global int width

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/textsurfacemanager.s"
.include "../../tools/okbasm/include/int.s"

.function void main at=body
    FunctionStart main
body:
    NewString "あ"         ; MeasureText("あ", width, 0, 24, white, 0.0, 0.0, black)
    PushGlobalPage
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
    JumpIfNotZero measured0
    NewString "measure-failed"
    TraceLine
measured0:
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(width, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    NewString "A"         ; MeasureText("A", width, 0, 24, white, 0.0, 0.0, black)
    PushGlobalPage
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
    JumpIfNotZero measured1
    NewString "measure-failed"
    TraceLine
measured1:
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(width, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    NewString "A"         ; MeasureText("A", width, 0, 24, white, 0.0, 2.0, black)
    PushGlobalPage
    Push 0
    Push 0
    Push 24
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push f:2.0
    Push 0
    Push 0
    Push 0
    CallHll TextSurfaceManager, MeasureText, 0
    JumpIfNotZero measured2
    NewString "measure-failed"
    TraceLine
measured2:
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(width, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    NewString "A"         ; MeasureText("A", width, 257, 16, white, 0.0, 0.0, black)
    PushGlobalPage
    Push 0
    Push 257
    Push 16
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push f:0.0
    Push 0
    Push 0
    Push 0
    CallHll TextSurfaceManager, MeasureText, 0
    JumpIfNotZero measured3
    NewString "measure-failed"
    TraceLine
measured3:
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(width, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
