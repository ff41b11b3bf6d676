;; Golden frame of a box that shades itself: the box (white, lit with ambient 0.3 and diffuse 0.7)
;; 20 units in front of the camera, turned 35 degrees about Y and 25 about X, casts and receives
;; shadows. Light and shadow travel along (0.3, -0.6, 1), from behind the camera and down: the two
;; sides facing the camera are lit, the bottom, tilted towards the camera, is turned from the light
;; and lies in the box's own shadow. It shows one even shade, ambient 0.3 dimmed by the shadow's
;; strength 0.5 (0x26), past the soft band along its lit edges; 8-bit steps in the map striped it.
;; One shadow map of size level 3 (512 x 512).
.main main
.include "kit.s"

.include "libs3d.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetShadowCount, 0
    CallFunc ok
    PushGlobal 0
    Push 3
    CallHll PlovEngine, SetShadowSizeLevel, 0
    CallFunc ok
    PushGlobal 0
    Push f:0.3
    Push f:-0.6
    Push f:1.0
    CallHll PlovEngine, SetShadowLightDirection, 0
    CallFunc ok
    Push 8
    Push 8
    Push f:0.3
    CallFunc lightValues
    Push 9
    Push 9
    Push f:-0.6
    CallFunc lightValues
    Push 10
    Push 10
    Push f:1.0
    CallFunc lightValues
    Push 11
    Push 13
    Push f:0.7
    CallFunc lightValues
    Push 14
    Push 16
    Push f:0.3
    CallFunc lightValues
    Push 1
    NewString "box"
    Push f:0.0
    Push f:0.0
    Push f:20.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:35.0
    CallHll PlovEngine, SetInstanceRotationY, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:25.0
    CallHll PlovEngine, SetInstanceRotationX, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceCastShadow, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceReceiveShadow, 0
    CallFunc ok
    CallFunc frame
    NewString "selfshadow.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
