;; Golden frame of depth of field with ambient occlusion, lighting off: the board 14 units away is
;; in focus (focus 14, range 4, far 1000) and shows its texels in its middle; a board twice its
;; size 30 units away, partly behind it, is blurred; the occlusion (white tint, values 1, 1, 1, 1,
;; 2, 0.1, 1, 0, 4) darkens the near board's rim against the cleared Z map. Z map, colour target,
;; both blurs and both composites run on our device's programs. The 3-D view is the middle 640 x 360
;; of the screen (the effects' targets are the view's size: a quarter of the work under sanitizers).
.main main
.include "kit.s"

.include "libs3d.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    PushGlobal 0
    Push 320
    Push 180
    Push 640
    Push 360
    CallHll PlovEngine, SetViewRect, 0
    CallFunc ok
    PushGlobal 0
    Push 1
    Push 0
    CallHll PlovEngine, SetOptionKey, 0
    CallFunc ok
    PushGlobal 0
    Push 2
    Push 1
    CallHll PlovEngine, SetOptionKey, 0
    CallFunc ok
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetDepthOfField, 0
    CallFunc ok
    PushGlobal 0
    Push f:14.0
    CallHll PlovEngine, SetDepthOfFieldValue1, 0
    CallFunc ok
    PushGlobal 0
    Push f:4.0
    CallHll PlovEngine, SetDepthOfFieldValue2, 0
    CallFunc ok
    PushGlobal 0
    Push f:1000.0
    CallHll PlovEngine, SetDepthOfFieldValue3, 0
    CallFunc ok
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetOptionValue7, 0
    CallFunc ok
    PushGlobal 0
    Push 0
    Push f:1.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 1
    Push f:1.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 2
    Push f:1.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 3
    Push f:1.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 4
    Push f:2.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 5
    Push f:0.1
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 6
    Push f:1.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 7
    Push f:0.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    PushGlobal 0
    Push 8
    Push f:4.0
    CallHll PlovEngine, SetOcclusionValue, 0
    CallFunc ok
    Push 1
    NewString "board"
    Push f:0.0
    Push f:0.0
    Push f:14.0
    CallFunc addInstance
    Push 1
    NewString "board"
    Push f:3.0
    Push f:1.5
    Push f:30.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:2.0
    CallHll PlovEngine, SetInstanceScaleX, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:2.0
    CallHll PlovEngine, SetInstanceScaleY, 0
    CallFunc ok
    CallFunc frame
    NewString "dof.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
