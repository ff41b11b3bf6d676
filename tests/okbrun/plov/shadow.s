;; Golden frame of a shadow on a floor: the board 14 units in front of the camera casts, a board
;; four times its size 18 units away receives, lighting off. One shadow map of size level 4
;; (256 x 256, blurred with 5 taps each way), light along (0.6, 0, 1): the shadow falls right of
;; the caster and halves the floor's texels there (strength 0.5).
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
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetShadowCount, 0
    CallFunc ok
    PushGlobal 0
    Push 4
    CallHll PlovEngine, SetShadowSizeLevel, 0
    CallFunc ok
    PushGlobal 0
    Push f:0.6
    Push f:0.0
    Push f:1.0
    CallHll PlovEngine, SetShadowLightDirection, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:0.0
    Push f:0.0
    Push f:14.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceCastShadow, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:0.0
    Push f:0.0
    Push f:18.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceReceiveShadow, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:4.0
    CallHll PlovEngine, SetInstanceScaleX, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:4.0
    CallHll PlovEngine, SetInstanceScaleY, 0
    CallFunc ok
    CallFunc frame
    NewString "shadow.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
