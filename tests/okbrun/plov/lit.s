;; Golden frames of a lit and an unlit textured model: the board (4 x 4 texels, point sampled)
;; 14 units in front of the camera. Lit with diffuse 0.5 and ambient 0.2 from (-1, -1, 1): the
;; board's normal (0, 0, -1) makes a factor of 0.2 + 0.5 / sqrt(3) on every texel (lit.bmp); with
;; lighting off (option key 1 = 0) it shows the texels themselves (unlit.bmp).
.main main
.include "kit.s"

.include "libs3d.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    Push 1
    NewString "board"
    Push f:0.0
    Push f:0.0
    Push f:14.0
    CallFunc addInstance
    Push 8
    Push 8
    Push f:-1.0
    CallFunc lightValues
    Push 9
    Push 9
    Push f:-1.0
    CallFunc lightValues
    Push 10
    Push 10
    Push f:1.0
    CallFunc lightValues
    Push 11
    Push 13
    Push f:0.5
    CallFunc lightValues
    Push 14
    Push 16
    Push f:0.2
    CallFunc lightValues
    CallFunc frame
    CallFunc frame
    NewString "lit.bmp"
    CallFunc save
    PushGlobal 0
    Push 1
    Push 0
    CallHll PlovEngine, SetOptionKey, 0
    CallFunc ok
    CallFunc frame
    NewString "unlit.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
