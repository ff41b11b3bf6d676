;; Screen transition 45, the soft wipe from the left, end to end: the background with the left
;; character gives way to the background with the right one. Frames are drawn at progress 0.1
;; and 0.6; the 0.6 frame is also saved through SystemService (a capture during a transition
;; keeps the picture being left), then the transition ends and nothing more is drawn, so the
;; window's last frame is the 0.6 one.
;; The sprites come from the shell tests' stand-in for the parts engine ("PartsEngine"): ShowCG
;; puts a CG of codeCG.zpk at a view position, QueueFrame queues the shown CGs as the parts
;; engine's update does.
.main main

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/systemservice.s"
.include "../../tools/okbasm/include/quabbitspriteengine.s"

.library PartsEngine
    .hllfunc bool ShowCG(int slot, string name, int x, int y)
    .hllfunc void HideCG(int slot)
    .hllfunc void QueueFrame()

.function void main at=body
    FunctionStart main
body:
    Push 0
    NewString "bg"
    Push 0
    Push 0
    CallHll PartsEngine, ShowCG, 0
    JumpIfZero bad
    Push 1
    NewString "chara\\left"
    Push 80
    Push 120
    CallHll PartsEngine, ShowCG, 0
    JumpIfZero bad
    CallHll PartsEngine, QueueFrame, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    JumpIfZero bad
    CallHll SystemService, RedrawWindow, 0
    JumpIfZero bad
    ; the scene changes under the wipe
    Push 45
    CallHll QuabbitSpriteEngine, BeginTransition, 0
    JumpIfZero bad
    Push 1
    CallHll PartsEngine, HideCG, 0
    Push 2
    NewString "chara\\right"
    Push 760
    Push 200
    CallHll PartsEngine, ShowCG, 0
    JumpIfZero bad
    CallHll PartsEngine, QueueFrame, 0
    Push f:0.1
    CallHll QuabbitSpriteEngine, DrawTransitionFrame, 0
    JumpIfZero bad
    CallHll SystemService, RedrawWindow, 0
    JumpIfZero bad
    CallHll PartsEngine, QueueFrame, 0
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

.include "../../tools/okbasm/include/callbacks.s"
