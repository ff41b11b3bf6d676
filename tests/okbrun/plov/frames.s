;; Golden frame of the 3-D renderer: a 3-D layer part (PartsEngine 782) at draw mode 2 shows the
;; tests' hero as a motion object (kind 2) posed by its walk at frame 1.5, lit by the default light
;; values, 3 units in front of the camera (near plane 1); the frame is saved with SaveScreenRect and compared by its SHA-256, and the colour
;; histogram of the layer (235) is traced.
.main main
.include "../../../tools/okbasm/include/macros.s"
.global int layer
.global int hero
.global array<int> counts

.include "libs3d.s"

.function void frame at=frame_body
    FunctionStart frame
frame_body:
    CallHll DravinModelEngine, UpdateModels, 0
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
    Push 2
    CallHll PlovEngine, SetInstanceKind, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    NewString "chara\\hero"
    CallHll PlovEngine, LoadInstance, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    NewString "walk"
    CallHll PlovEngine, LoadInstanceMotion, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    Push f:1.5
    CallHll PlovEngine, SetMotionFrame, 0
    JumpIfZero bad
    PushGlobal 0
    PushGlobal 1
    Push f:-0.1
    Push f:-0.6
    Push f:3.0
    CallHll PlovEngine, SetInstancePosition, 0
    JumpIfZero bad
    CallFunc frame
    CallFunc frame
    PushGlobalPage
    Push 2
    Push 1
    ArrayAlloc 1
    Pop
    NewString "histogram="
    PushGlobal 0
    GlobalRefArg 2
    CallHll PlovEngine, GetColourHistogram, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count0="
    PushGlobal 2
    Push 0
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "count255="
    PushGlobal 2
    Push 255
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "hero.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    JumpIfZero bad
    NewString "saved hero.bmp"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
bad:
    NewString "plov-frames-failed"
    TraceLine
    Push 1
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
