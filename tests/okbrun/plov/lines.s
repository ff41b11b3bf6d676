;; Golden frame of line lists (kind 9, world coordinates) with the board 14 units away, lighting
;; off: a rectangle with corner colours red, green, blue, yellow (blended along each segment) and a
;; white middle line 12 units away, green halved by the instance's multiply colour, depth on
;; (drawn in pass 0); two cyan upright lines 16 units away, behind the board, depth test and write
;; off (pass 6 only: over the board); a magenta line behind the board with depth on (hidden where
;; the board is).
.main main
.include "kit.s"

.include "libs3d.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    PushGlobal 0
    Push 1
    Push 0
    CallHll PlovEngine, SetOptionKey, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:0.0
    Push f:0.0
    Push f:14.0
    CallFunc addInstance
    Push 9
    NewString ""
    Push f:0.0
    Push f:0.0
    Push f:0.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:-3.0
    Push f:-2.0
    Push f:12.0
    Push 0xFFFF0000
    Push f:3.0
    Push f:-2.0
    Push f:12.0
    Push 0xFF00FF00
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:3.0
    Push f:-2.0
    Push f:12.0
    Push 0xFF00FF00
    Push f:3.0
    Push f:2.0
    Push f:12.0
    Push 0xFF0000FF
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:3.0
    Push f:2.0
    Push f:12.0
    Push 0xFF0000FF
    Push f:-3.0
    Push f:2.0
    Push f:12.0
    Push 0xFFFFFF00
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:-3.0
    Push f:2.0
    Push f:12.0
    Push 0xFFFFFF00
    Push f:-3.0
    Push f:-2.0
    Push f:12.0
    Push 0xFFFF0000
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:-3.0
    Push f:0.0
    Push f:12.0
    Push 0xFFFFFFFF
    Push f:3.0
    Push f:0.0
    Push f:12.0
    Push 0xFFFFFFFF
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:1.0
    Push f:0.5
    Push f:1.0
    CallHll PlovEngine, SetInstanceMultiplyColor, 0
    CallFunc ok
    Push 9
    NewString ""
    Push f:0.0
    Push f:0.0
    Push f:0.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:1.0
    Push f:-4.0
    Push f:16.0
    Push 0xFF00FFFF
    Push f:1.0
    Push f:4.0
    Push f:16.0
    Push 0xFF00FFFF
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:-1.0
    Push f:-4.0
    Push f:16.0
    Push 0xFF00FFFF
    Push f:-1.0
    Push f:4.0
    Push f:16.0
    Push 0xFF00FFFF
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 0
    Push 0
    CallHll PlovEngine, SetInstanceDisplayFlag, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 1
    Push 0
    CallHll PlovEngine, SetInstanceDisplayFlag, 0
    CallFunc ok
    Push 9
    NewString ""
    Push f:0.0
    Push f:0.0
    Push f:0.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:-5.0
    Push f:1.0
    Push f:16.0
    Push 0xFFFF00FF
    Push f:5.0
    Push f:1.0
    Push f:16.0
    Push 0xFFFF00FF
    CallHll PlovEngine, AddInstanceLine, 0
    CallFunc ok
    CallFunc frame
    CallFunc frame
    NewString "lines.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
