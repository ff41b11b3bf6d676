;; Letting go of a part's textures and taking them back: CG part 10 (200 x 100) is drawn, its
;; textures suspended and a frame drawn, then resumed and a frame drawn. The window's redraw
;; lets the graph engine drop the textures nobody holds any more, so its graphics memory falls
;; by nearly the picture's 80000-byte texture (more than 79000) and grows as much again on
;; resuming: traced as "dropped=1" and "back=1", with the figures. Without the redraw the
;; texture cache keeps the texture and nothing drops.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 10
    NewString "wide"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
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
    NewString "before="
    CallHll SystemService, GetGraphicsMemoryUse, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "dropped="
    CallHll SystemService, GetGraphicsMemoryUse, 0
    Push 10
    CallHll PartsEngine, SuspendPartsTexture, 0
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
    NewString "suspended="
    CallHll SystemService, GetGraphicsMemoryUse, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    CallHll SystemService, GetGraphicsMemoryUse, 0
    IntMinus
    Push 79000
    IntLess
    IntLogicalNot
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "back="
    CallHll SystemService, GetGraphicsMemoryUse, 0
    Push 10
    CallHll PartsEngine, ResumePartsTexture, 0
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
    CallHll SystemService, GetGraphicsMemoryUse, 0
    IntMinus
    Push -78999
    IntLess
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
