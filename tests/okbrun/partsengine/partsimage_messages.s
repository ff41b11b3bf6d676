;; Event messages through a full parts image: the messages the second frame of the events of
;; click.txt raises (CG part 10, 200 x 100, at the origin) are queued, the first traced, the image
;; saved packed, the queue emptied, and the image loaded: the messages come back in their order,
;; each traced as "msg=part:type".
.include "../../../tools/okbasm/include/macros.s"
.main main
.global array<int> img

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    NewString "cg="
    Push 10
    NewString "wide"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 10
    StringPlus
    TraceLine
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "first="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 0
    Push 1
    ArrayAlloc 1
    Pop
    NewString "saved="
    GlobalRefArg 0
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, ClearMessages, 0
    NewString "cleared-parts="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "loaded="
    GlobalRefArg 0
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    NewString "after-parts="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
