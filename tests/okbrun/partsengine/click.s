;; A click and a move onto CG part 10 (200 x 100 at the origin) in one frame (events in
;; click.txt): the button goes down on the background in one frame; in the next the cursor moves
;; onto part 10 and the button comes up. After that frame the background's click message (part
;; 0, type 4) comes before part 10's enter message (type 0), which waits in the held list until
;; the frame's end. The second frame's messages traced as "msg=part:type"; the part under the
;; cursor after each frame as "cursor=part" (none over the background, then part 10).
.include "../../../tools/okbasm/include/macros.s"
.main main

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
    ; frame 1: the button goes down on the background
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    NewString "cursor="
    CallHll PartsEngine, GetCursorParts, 0
    ToString 10
    StringPlus
    TraceLine
    ; frame 2: the cursor moves onto part 10 and the button comes up there
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "cursor="
    CallHll PartsEngine, GetCursorParts, 0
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
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
