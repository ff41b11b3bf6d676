;; A 3-D layer end to end: a layer part (PartsEngine 782) gives layer 0; instances of it load a
;; model and a motion from code3D.zpk on the 3-D loader thread while DravinModelEngine's
;; UpdateModels steps the frames; a position is set and read back; a single play of frames 0 to 2
;; stops at 2 in mode 0; a missing model is shown and the game still ends normally; releasing the
;; part (784) frees the layer.
.main main
.include "../../../tools/okbasm/include/macros.s"
.global int hero
.global int missing
.global int number
.global float frame
.global float px
.global float py
.global float pz

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/int.s"
.include "../../../tools/okbasm/include/float.s"
.include "../../../tools/okbasm/include/dravinmodelengine.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/plovengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 5                  ; PartsView_Create3DLayer(5, 1)
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    Pop
    PushGlobalPage
    Push 2
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Get3DLayerPluginNumber, 0
    Assign 1
    Pop
    NewString "layer"
    TraceLine
    PushGlobalPage          ; TraceTextLine(IntFormatDecimal(number, 0))
    Push 2
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage          ; hero = CreateInstance(0)
    Push 0
    Push 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    Push 0
    PushGlobal 0
    Push 2
    CallHll PlovEngine, SetInstanceKind, 0
    Pop
    Push 0
    PushGlobal 0
    NewString "chara\\hero"
    CallHll PlovEngine, LoadInstance, 0
    Pop
    ;; Whether the load is still pending right after the call is the loader thread's race (small
    ;; debug-folder files can land first), so only the wait below is traced.
    NewString "loading"
    TraceLine
modelload:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    Push 5
    CallHll system, SleepMilliseconds, 0
    Push 0
    PushGlobal 0
    CallHll PlovEngine, IsInstanceLoading, 0
    JumpIfNotZero modelload
    NewString "model loaded"
    TraceLine
;; SetInstancePosition(0, hero, 1.5, 0.0, -2.0), then the position read back
    Push 0
    PushGlobal 0
    Push f:1.5
    Push f:0.0
    Push f:-2.0
    CallHll PlovEngine, SetInstancePosition, 0
    Pop
    Push 0
    PushGlobal 0
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    CallHll PlovEngine, GetInstancePosition, 0
    Pop
    NewString "position"
    TraceLine
    PushGlobalPage
    Push 4
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    PushGlobalPage
    Push 5
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    PushGlobalPage
    Push 6
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    Push 0
    PushGlobal 0
    NewString "walk"
    CallHll PlovEngine, LoadInstanceMotion, 0
    Pop
motionload:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    Push 5
    CallHll system, SleepMilliseconds, 0
    Push 0
    PushGlobal 0
    CallHll PlovEngine, IsInstanceLoading, 0
    JumpIfNotZero motionload
    NewString "motion loaded"
    TraceLine
    Push 0
    PushGlobal 0
    Push f:0.0
    Push f:2.0
    CallHll PlovEngine, SetMotionFrameRange, 0
    Pop
    Push 0
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetMotionMode, 0
    Pop
    PushGlobalPage
    Push 2
    Push 0
    PushGlobal 0
    CallHll PlovEngine, GetMotionMode, 0
    Assign 1
    Pop
    NewString "mode"
    TraceLine
    PushGlobalPage          ; TraceTextLine(IntFormatDecimal(number, 0))
    Push 2
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
play:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    Push 10
    CallHll system, SleepMilliseconds, 0
    Push 0
    PushGlobal 0
    CallHll PlovEngine, GetMotionMode, 0
    JumpIfNotZero play
    PushGlobalPage          ; frame = GetMotionFrame(0, hero)
    Push 3
    Push 0
    PushGlobal 0
    CallHll PlovEngine, GetMotionFrame, 0
    Assign 1
    Pop
    NewString "frame"
    TraceLine
    PushGlobalPage          ; TraceTextLine(FloatFormatFixed(frame, 1, 0))
    Push 3
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    PushGlobalPage
    Push 2
    Push 0
    PushGlobal 0
    CallHll PlovEngine, GetMotionMode, 0
    Assign 1
    Pop
    NewString "mode"
    TraceLine
    PushGlobalPage          ; TraceTextLine(IntFormatDecimal(number, 0))
    Push 2
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage          ; missing = CreateInstance(0)
    Push 1
    Push 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    Push 0
    PushGlobal 1
    Push 1
    CallHll PlovEngine, SetInstanceKind, 0
    Pop
    Push 0
    PushGlobal 1
    NewString "chara\\none"
    CallHll PlovEngine, LoadInstance, 0
    Pop
missingload:
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    Push 5
    CallHll system, SleepMilliseconds, 0
    Push 0
    PushGlobal 1
    CallHll PlovEngine, IsInstanceLoading, 0
    JumpIfNotZero missingload
    CallHll DravinModelEngine, UpdateModels, 0
    Pop
    PushGlobalPage
    Push 2
    Push 0
    PushGlobal 1
    CallHll PlovEngine, IsInstanceLoading, 0
    Assign 1
    Pop
    NewString "loading"
    TraceLine
    PushGlobalPage          ; TraceTextLine(IntFormatDecimal(number, 0))
    Push 2
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    Push 5                  ; PartsView_Release3DLayer(5, 1)
    Push 1
    CallHll PartsEngine, PartsView_Release3DLayer, 0
    Pop
    PushGlobalPage
    Push 2
    Push 5
    Push 1
    CallHll PartsEngine, PartsView_Get3DLayerPluginNumber, 0
    Assign 1
    Pop
    NewString "released"
    TraceLine
    PushGlobalPage          ; TraceTextLine(IntFormatDecimal(number, 0))
    Push 2
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
