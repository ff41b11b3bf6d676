;; A resizable form (part 10) driven through okbrun's events: dragged by its title bar, resized
;; by its right edge, clicked on that edge without a drag (which must not keep the title bar from
;; moving it: dragged down 20 and back), folded by a double click on its title bar and closed by
;; its button. Each frame traces its label, the Closing messages ("msg=part:30") and the place,
;; size and show flag of parts 10 and 12; the frames after the main steps are saved. A frame of
;; 600 ms ("pause") before the edge click and before the fold keeps earlier clicks from pairing
;; with the next one. Before all that: the size rules of the form functions on part 11, and
;; part 12 closed with the close cancelled before the second update (one Closing, still shown).
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/suvoinputengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void TraceInt at=traceint
    .param string label
    .param int value
    FunctionStart TraceInt
traceint:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    Return
    FunctionEnd TraceInt

;; Closing messages as "msg=part:30"; every other message is dropped.
.function void Messages at=messages
    FunctionStart Messages
messages:
messages_next:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero messages_end
    CallHll PartsEngine, GetMessageType, 0
    Push 30
    IntEqualTo
    JumpIfZero messages_pop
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
messages_pop:
    CallHll PartsEngine, PopMessage, 0
    Jump messages_next
messages_end:
    Return
    FunctionEnd Messages

;; One frame: the window's queue, the parts' update, then the label and the traced parts' state.
.function void Step at=step
    .param string label
    FunctionStart Step
step:
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    NewString " 10:x="
    StringPlus
    Push 10
    CallHll PartsEngine, GetPartsX, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " y="
    StringPlus
    Push 10
    CallHll PartsEngine, GetPartsY, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " w="
    StringPlus
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    NewString " h="
    StringPlus
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    NewString " shown="
    StringPlus
    Push 10
    CallHll PartsEngine, IsPartsShow, 0
    ToString 10
    StringPlus
    NewString " 12:x="
    StringPlus
    Push 12
    CallHll PartsEngine, GetPartsX, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " y="
    StringPlus
    Push 12
    CallHll PartsEngine, GetPartsY, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " w="
    StringPlus
    Push 12
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    NewString " h="
    StringPlus
    Push 12
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    NewString " shown="
    StringPlus
    Push 12
    CallHll PartsEngine, IsPartsShow, 0
    ToString 10
    StringPlus
    TraceLine
    Return
    FunctionEnd Step

;; The frame as the sprite engine draws it: 480 x 320 from (x, 0), saved under the name given.
.function void Save at=save
    .param string name
    .param int x
    FunctionStart Save
save:
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    Push 0
    Push 480
    Push 320
    CallHll SystemService, SaveScreenRect, 0
    Pop
    Return
    FunctionEnd Save

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    Push 11
    Push 10
    Push 10
    CallHll PartsEngine, Form_SetMinSize, 0
    NewString "min-w="
    Push 11
    CallHll PartsEngine, Form_GetMinWidth, 0
    CallFunc TraceInt
    NewString "min-h="
    Push 11
    CallHll PartsEngine, Form_GetMinHeight, 0
    CallFunc TraceInt
    Push 11
    Push 5000
    Push 5000
    CallHll PartsEngine, Form_SetMaxSize, 0
    NewString "max-w="
    Push 11
    CallHll PartsEngine, Form_GetMaxWidth, 0
    CallFunc TraceInt
    NewString "max-h="
    Push 11
    CallHll PartsEngine, Form_GetMaxHeight, 0
    CallFunc TraceInt
    Push 11
    Push 10
    Push 3000
    CallHll PartsEngine, Form_SetSize, 0
    NewString "size-w="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "size-h="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 11
    Push 200
    Push 300
    CallHll PartsEngine, Form_SetSize, 0
    Push 11
    Push 1
    CallHll PartsEngine, Form_SetFolded, 0
    NewString "folded-h="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    NewString "is-folded="
    Push 11
    CallHll PartsEngine, Form_IsFolded, 0
    CallFunc TraceInt
    Push 11
    Push 200
    Push 400
    CallHll PartsEngine, Form_SetSize, 0
    Push 11
    Push 0
    CallHll PartsEngine, Form_SetFolded, 0
    NewString "unfolded-h="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 11
    Push 1
    CallHll PartsEngine, Form_SetResizable, 0
    NewString "resizable="
    Push 11
    CallHll PartsEngine, Form_IsResizable, 0
    CallFunc TraceInt
    Push 11
    Push 1
    Push 2
    Push 3
    CallHll PartsEngine, Form_SetCaptionColour, 0
    NewString "caption-b="
    Push 11
    CallHll PartsEngine, Form_GetCaptionColourB, 0
    CallFunc TraceInt
    Push 11
    Push 4
    Push 5
    Push 6
    CallHll PartsEngine, Form_SetClientColour, 0
    NewString "client-r="
    Push 11
    CallHll PartsEngine, Form_GetClientColourR, 0
    CallFunc TraceInt
    Push 11
    Push 7
    CallHll PartsEngine, Form_SetTitleBarIncrease, 0
    NewString "title-bar="
    Push 11
    CallHll PartsEngine, Form_GetTitleBarIncrease, 0
    CallFunc TraceInt
    Push 11
    Push 0
    CallHll PartsEngine, Form_SetCloseButtonEnabled, 0
    NewString "close-button="
    Push 11
    CallHll PartsEngine, Form_IsCloseButtonEnabled, 0
    CallFunc TraceInt
    NewString "kind="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "part-0-min="
    Push 0
    CallHll PartsEngine, Form_GetMinWidth, 0
    CallFunc TraceInt
    NewString "part-0-folded="
    Push 0
    CallHll PartsEngine, Form_IsFolded, 0
    CallFunc TraceInt
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    CallFunc TraceInt
    Push 11
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Push 12
    Push f:700.0
    Push f:400.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 12
    Push 100
    Push 80
    CallHll PartsEngine, Form_SetSize, 0
    Push 10
    Push f:100.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 10
    Push 1
    CallHll PartsEngine, Form_SetResizable, 0
    Push 10
    Push 200
    Push 150
    CallHll PartsEngine, Form_SetSize, 0
    Push 10
    NewString "Form"
    CallHll PartsEngine, Form_SetTitle, 0
    Push 10
    Push 40
    Push 90
    Push 160
    CallHll PartsEngine, Form_SetClientColour, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    Push 12
    CallHll PartsEngine, Form_Close, 0
    NewString "over"
    CallFunc Step
    Push 12
    CallHll PartsEngine, Form_CancelClose, 0
    NewString "pressed"
    CallFunc Step
    NewString "drag-1"
    CallFunc Step
    NewString "drag-2"
    CallFunc Step
    NewString "moved"
    CallFunc Step
    NewString "form_moved.bmp"
    Push 0
    CallFunc Save
    NewString "on-edge"
    CallFunc Step
    NewString "edge-pressed"
    CallFunc Step
    NewString "resize-1"
    CallFunc Step
    NewString "resize-2"
    CallFunc Step
    NewString "resized"
    CallFunc Step
    NewString "form_resized.bmp"
    Push 0
    CallFunc Save
    CallHll system, PumpWindowMessages, 0
    Push 600
    Push 600
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "pause"
    TraceLine
    NewString "edge-click-down"
    CallFunc Step
    NewString "edge-clicked"
    CallFunc Step
    NewString "title-down"
    CallFunc Step
    NewString "title-drag-down"
    CallFunc Step
    NewString "title-drag-back"
    CallFunc Step
    NewString "title-up"
    CallFunc Step
    CallHll system, PumpWindowMessages, 0
    Push 600
    Push 600
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "pause"
    TraceLine
    NewString "on-title"
    CallFunc Step
    NewString "fold-down-1"
    CallFunc Step
    NewString "fold-up-1"
    CallFunc Step
    NewString "fold-down-2"
    CallFunc Step
    NewString "folded"
    CallFunc Step
    NewString "form_folded.bmp"
    Push 0
    CallFunc Save
    NewString "on-close"
    CallFunc Step
    NewString "close-down"
    CallFunc Step
    NewString "close-clicked"
    CallFunc Step
    NewString "after-1"
    CallFunc Step
    NewString "after-2"
    CallFunc Step
    NewString "form_closed.bmp"
    Push 0
    CallFunc Save
    NewString "after-3"
    CallFunc Step
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"

