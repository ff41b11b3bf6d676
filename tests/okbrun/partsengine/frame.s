;; PartsEngine frame functions: the event queue's readers on an empty queue, user values of
;; missing parts and of part numbers 0 and -5, automatic part numbers, the input switches, the
;; stack's text and one frame; each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    ; an empty queue: the readers give their defaults
    NewString "msg-parts="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-value="
    CallHll PartsEngine, GetMessageUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-subvalue="
    CallHll PartsEngine, GetMessageUserSubValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-type="
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-int="
    Push 0
    CallHll PartsEngine, GetMessageArgInt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-float="
    Push 0
    CallHll PartsEngine, GetMessageArgFloat, 0
    ToString 11
    StringPlus
    TraceLine
    NewString "msg-bool="
    Push 0
    CallHll PartsEngine, GetMessageArgBool, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msg-string="
    Push 0
    CallHll PartsEngine, GetMessageArgString, 0
    NewString ";"
    StringPlus
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Push 10
    CallHll PartsEngine, RaiseMessagesOfParts, 0
    CallHll PartsEngine, ClearMessages, 0
    NewString "msg-type-after="
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    ; a missing part: -1, and it is not made
    NewString "missing-value="
    Push 30
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "missing-exists="
    Push 30
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 30
    Push 4
    Push 5
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "value="
    Push 30
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    Push 30
    CallHll PartsEngine, DeleteParts, 0
    NewString "deleted="
    Push 30
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    ; part numbers 0 and -5 name no part
    Push 0
    Push 4
    Push 5
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "value0="
    Push 0
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists0="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll PartsEngine, DeleteParts, 0
    Push -5
    Push 4
    Push 5
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "value-5="
    Push -5
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-5="
    Push -5
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push -5
    CallHll PartsEngine, DeleteParts, 0
    ; a free automatic number; its part is made only at its first use
    NewString "number="
    CallHll PartsEngine, CreatePartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "number-exists="
    Push 1000010004
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "next-number="
    CallHll PartsEngine, CreatePartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    ; input switches, the stack text, the frame
    NewString "input="
    CallHll PartsEngine, IsInputEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll PartsEngine, SetInputEnabled, 0
    NewString "input-off="
    CallHll PartsEngine, IsInputEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    Push 1
    CallHll PartsEngine, SetInputEnabled, 0
    CallHll PartsEngine, BeginInput, 0
    CallHll PartsEngine, BeginInput, 0
    CallHll PartsEngine, EndInput, 0
    CallHll PartsEngine, EndInput, 0
    CallHll PartsEngine, EndInput, 0
    NewString "click"
    CallHll PartsEngine, SetLayerText, 0
    NewString "text="
    CallHll PartsEngine, GetLayerText, 0
    NewString ";"
    StringPlus
    StringPlus
    TraceLine
    Push 31
    Push 1
    Push 2
    CallHll PartsEngine, SetPartsUserValues, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, RefreshParts, 0
    NewString "focus="
    CallHll PartsEngine, GetFocusParts, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, ReleasePartsSounds, 0
    NewString "thumbnail="
    NewString "thumb.qnt"
    Push 64
    CallHll PartsEngine, CaptureThumbnail, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "thumbnail-nowhere="
    NewString "no\\such\\folder\\thumb.qnt"
    Push 64
    CallHll PartsEngine, CaptureThumbnail, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
