;; Golden frame of the edge pass: option key 0 on, two boards turned away from the camera (35
;; degrees about y, -40 about x) with the default light; every model is drawn again in pass 1
;; between rasteriser states 1 and 2 after the opaque pass.
.main main
.include "kit.s"

.include "libs3d.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    PushGlobal 0
    Push 0
    Push 1
    CallHll PlovEngine, SetOptionKey, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:-2.0
    Push f:0.0
    Push f:14.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:35.0
    CallHll PlovEngine, SetInstanceRotationY, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:2.5
    Push f:0.5
    Push f:16.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:-40.0
    CallHll PlovEngine, SetInstanceRotationX, 0
    CallFunc ok
    CallFunc frame
    CallFunc frame
    NewString "edges.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
