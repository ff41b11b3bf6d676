;; End to end: a 3-D layer part (PartsEngine 782) plays the particle effect "sparks" (EX text
;; compiled by exbin -t, a texture from cgpack, a sound from wavgen) as instance kind 8 with its
;; motion playing; the frames at effect frames 0, 15 and 45 are saved with SaveScreenRect and the
;; sound the effect started is captured by okbrun --pcm-out while the script sleeps.
.main main
.include "../../../tools/okbasm/include/macros.s"
.global int layer
.global int fx
.global float at

.include "libs3d.s"

;; One frame with the effect at the frame in "at": the models are stepped first, then the frame
;; is set, so that what is drawn is that frame.
.function void frame at=frame_body
    FunctionStart frame
frame_body:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    PushGlobal 0
    PushGlobal 1
    PushGlobal 2
    CallHll PlovEngine, SetMotionFrame, 0
    Pop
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
    NewString "frame="
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, GetMotionFrame, 0
    FloatToInt
    ToString 10
    StringPlus
    TraceLine
    NewString "mode="
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, GetMotionMode, 0
    ToString 10
    StringPlus
    TraceLine
    Return
    FunctionEnd frame

.function void main at=body
    FunctionStart main
body:
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    JumpIfZero bad
    PushGlobalPage
    Push 0
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Get3DLayerPluginNumber, 0
    Assign 1
    Pop
    PushGlobal 0
    Push 0
    CallHll PlovEngine, SetLayerThreadLoading, 0
    JumpIfZero bad
    PushGlobal 0
    Push 2
    CallHll PlovEngine, SetLayerDrawMode, 0
    JumpIfZero bad
    PushGlobal 0
    Push f:1280.0
    Push f:720.0
    Push f:1.0
    Push f:50.0
    Push f:45.0
    CallHll PlovEngine, SetProjection, 0
    JumpIfZero bad
    PushGlobalPage
    Push 1
    PushGlobal 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    PushGlobal 0
    PushGlobal 1
    Push 8
    CallHll PlovEngine, SetInstanceKind, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    NewString "sparks"
    CallHll PlovEngine, LoadInstance, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    Push f:0.0
    Push f:0.0
    Push f:3.0
    CallHll PlovEngine, SetInstancePosition, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    Push f:0.0
    Push f:60.0
    CallHll PlovEngine, SetMotionFrameRange, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetMotionMode, 0
    JumpIfZero bad
    SetGlobal 2, f:0.0
    CallFunc frame
    NewString "fx00.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    JumpIfZero bad
    NewString "saved fx00.bmp"
    TraceLine
    SetGlobal 2, f:15.0
    CallFunc frame
    NewString "fx15.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    JumpIfZero bad
    NewString "saved fx15.bmp"
    TraceLine
    SetGlobal 2, f:45.0
    CallFunc frame
    NewString "fx45.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    JumpIfZero bad
    NewString "saved fx45.bmp"
    TraceLine
    Push 400
    CallHll system, SleepMilliseconds, 0
    Push 0
    CallHll system, EndGame, 0
    Return
bad:
    NewString "plov-particles-failed"
    TraceLine
    Push 1
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
