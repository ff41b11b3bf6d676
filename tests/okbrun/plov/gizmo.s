;; The inspection screenshot: the tests' hero as a motion object mid-walk (frame 1.5), its
;; skeleton (DrawSkeletonLines: bone 0 marked 0x000000C0, bone 2 0x00FF0000, the others
;; 0x00C0C0C0) and its one bone group (a sphere of radius 0.15 on bone 1, DrawBoneGroupLines) drawn
;; by two line instances with depth test and write off, over the model; beside it the particle
;; effect "sparks" at its frame 10 with its emitters' gizmos and the first emitter's particle
;; gizmos, drawn by the effect's view.
.main main
.include "kit.s"
.global int hero

.include "libs3d.s"

; Switches a gizmo of emitter {emitter} of the instance in global 1 on.
.macro EmitterGizmo function, emitter
    PushGlobal 0
    PushGlobal 1
    Push {emitter}
    Push 1
    CallHll PlovEngine, {function}, 0
    CallFunc ok
.endm

.function void main at=body
    FunctionStart main
body:
    CallFunc makeLayer
    Push 2
    NewString "chara\\hero"
    Push f:-0.1
    Push f:-0.6
    Push f:3.0
    CallFunc addInstance
    PushGlobalPage
    Push 2
    PushGlobal 1
    Assign 1
    Pop
    PushGlobal 0
    PushGlobal 1
    NewString "walk"
    CallHll PlovEngine, LoadInstanceMotion, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push f:1.5
    CallHll PlovEngine, SetMotionFrame, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    CallHll PlovEngine, AddBoneGroup, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 0
    Push 1
    CallHll PlovEngine, SetBoneGroupBone, 0
    CallFunc ok
    PushGlobal 0
    PushGlobal 1
    Push 0
    Push f:0.15
    CallHll PlovEngine, SetBoneGroupRadius, 0
    CallFunc ok
    Push 9
    NewString ""
    Push f:0.0
    Push f:0.0
    Push f:0.0
    CallFunc addInstance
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
    CallFunc frame
    PushGlobal 0
    PushGlobal 1
    PushGlobal 2
    Push 0
    Push 2
    CallHll PlovEngine, DrawSkeletonLines, 0
    CallFunc ok
    Push 9
    NewString ""
    Push f:0.0
    Push f:0.0
    Push f:0.0
    CallFunc addInstance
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
    PushGlobal 0
    PushGlobal 1
    PushGlobal 2
    Push 0
    Push -1
    CallHll PlovEngine, DrawBoneGroupLines, 0
    CallFunc ok
    ; The particle effect "sparks" beside the hero at its frame 10, with the gizmos of both
    ; emitters and the particle gizmos of the first drawn by its view.
    Push 8
    NewString "sparks"
    Push f:0.9
    Push f:-0.2
    Push f:3.0
    CallFunc addInstance
    PushGlobal 0
    PushGlobal 1
    Push f:10.0
    CallHll PlovEngine, SetMotionFrame, 0
    CallFunc ok
    EmitterGizmo SetEmitterGizmo, 0
    EmitterGizmo SetEmitterGizmo, 1
    EmitterGizmo SetEmitterParticleGizmo, 0
    CallFunc frame
    CallFunc frame
    NewString "gizmo.bmp"
    CallFunc save
    CallFunc done
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
