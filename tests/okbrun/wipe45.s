;; Screen transition 45, the soft wipe from the left, end to end: the background with the left
;; character gives way to the background with the right one. Frames are drawn at progress 0.1
;; and 0.6; the 0.6 frame is also saved through SystemService (a capture during a transition
;; keeps the picture being left), then the transition ends and nothing more is drawn, so the
;; window's last frame is the 0.6 one.
;; The parts are put on screen through the parts engine library (tests/shell/scenes.inc); the
;; shell tests run it.
.main main

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/systemservice.s"
.include "../../tools/okbasm/include/quabbitspriteengine.s"
.include "../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    CallFunc ShowFirstScene
    ; the scene changes under the wipe
    Push 45
    CallHll QuabbitSpriteEngine, BeginTransition, 0
    JumpIfZero bad
    CallFunc ShowSecondScene
    CallFunc QueuePartsFrame
    Push f:0.1
    CallHll QuabbitSpriteEngine, DrawTransitionFrame, 0
    JumpIfZero bad
    CallHll SystemService, RedrawWindow, 0
    JumpIfZero bad
    CallFunc QueuePartsFrame
    Push f:0.6
    CallHll QuabbitSpriteEngine, DrawTransitionFrame, 0
    JumpIfZero bad
    CallHll SystemService, RedrawWindow, 0
    JumpIfZero bad
    NewString "wipe.bmp"
    Push 0
    Push 0
    Push 1280
    Push 720
    CallHll SystemService, SaveScreenRect, 0
    JumpIfZero bad
    CallHll QuabbitSpriteEngine, EndTransition, 0
    JumpIfZero bad
    NewString "wiped"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
bad:
    NewString "wipe-failed"
    CallHll system, TraceTextLine, 0
    Pop
    Push 1
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../shell/scenes.inc"
.include "../../tools/okbasm/include/callbacks.s"
