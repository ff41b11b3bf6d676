;; Two forms in a form group (part 20) driven through okbrun's events: B's (part 22) icon dragged
;; onto the left edge of A (part 21) docks B to A's left, [[22], [21]]; then B dragged by its title
;; bar to the right edge of the 1280-pixel view snaps the table there. Each frame traces its label
;; and the place, size and show flag of both forms, then the table and column counts; the frames
;; after the docking and after the snap are saved. Before that, the form-group functions on a
;; hidden group (part 30).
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    NewString " 21:x="
    StringPlus
    Push 21
    CallHll PartsEngine, GetPartsX, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " y="
    StringPlus
    Push 21
    CallHll PartsEngine, GetPartsY, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " w="
    StringPlus
    Push 21
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    NewString " h="
    StringPlus
    Push 21
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    NewString " shown="
    StringPlus
    Push 21
    CallHll PartsEngine, IsPartsShow, 0
    ToString 10
    StringPlus
    NewString " 22:x="
    StringPlus
    Push 22
    CallHll PartsEngine, GetPartsX, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " y="
    StringPlus
    Push 22
    CallHll PartsEngine, GetPartsY, 0
    FloatToInt
    ToString 10
    StringPlus
    NewString " w="
    StringPlus
    Push 22
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    NewString " h="
    StringPlus
    Push 22
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    NewString " shown="
    StringPlus
    Push 22
    CallHll PartsEngine, IsPartsShow, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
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
    Push 30
    CallHll PartsEngine, FormGroup_AddTable, 0
    Push 30
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Push 30
    Push 0
    CallHll PartsEngine, FormGroup_AddVerticalList, 0
    Push 30
    Push 0
    CallHll PartsEngine, FormGroup_AddVerticalList, 0
    Push 30
    Push 4
    CallHll PartsEngine, FormGroup_AddVerticalList, 0
    Push 30
    Push 0
    Push 0
    Push 7
    CallHll PartsEngine, FormGroup_AddPart, 0
    Push 30
    Push 0
    Push 0
    Push 8
    CallHll PartsEngine, FormGroup_AddPart, 0
    Push 30
    Push 0
    Push 1
    Push 7
    CallHll PartsEngine, FormGroup_AddPart, 0
    NewString "list-0-count="
    Push 30
    Push 0
    Push 0
    CallHll PartsEngine, FormGroup_GetPartCount, 0
    CallFunc TraceInt
    NewString "list-0-first="
    Push 30
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    NewString "list-1-count="
    Push 30
    Push 0
    Push 1
    CallHll PartsEngine, FormGroup_GetPartCount, 0
    CallFunc TraceInt
    NewString "list-1-first="
    Push 30
    Push 0
    Push 1
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    Push 30
    Push 0
    Push 5
    Push 8
    CallHll PartsEngine, FormGroup_AddPart, 0
    NewString "lists-after="
    Push 30
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "left-first="
    Push 30
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    Push 30
    CallHll PartsEngine, FormGroup_AddTable, 0
    NewString "tables="
    Push 30
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "out-of-range="
    Push 30
    Push 3
    Push 0
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    Push 30
    Push 0
    Push 0
    Push 7
    CallHll PartsEngine, FormGroup_AddPart, 0
    NewString "table-gone-tables="
    Push 30
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "table-gone-lists="
    Push 30
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "kind="
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "part-0-tables="
    Push 0
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    Pop
    Push 21
    Push 150
    Push 120
    CallHll PartsEngine, Form_SetSize, 0
    Push 21
    Push 1
    CallHll PartsEngine, Form_SetResizable, 0
    Push 21
    Push f:300.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 21
    Push 20
    CallHll PartsEngine, SetPartsParent, 0
    Push 22
    Push 150
    Push 120
    CallHll PartsEngine, Form_SetSize, 0
    Push 22
    Push 1
    CallHll PartsEngine, Form_SetResizable, 0
    Push 22
    Push f:60.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 22
    Push 20
    CallHll PartsEngine, SetPartsParent, 0
    Push 21
    Push 40
    Push 90
    Push 160
    CallHll PartsEngine, Form_SetClientColour, 0
    Push 22
    Push 160
    Push 90
    Push 40
    CallHll PartsEngine, Form_SetClientColour, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    NewString "on-icon"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "icon-pressed"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "icon-drag-1"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "icon-drag-2"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "over-edge"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "dropped"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "docked"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "left-column="
    Push 20
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    NewString "right-column="
    Push 20
    Push 0
    Push 1
    Push 0
    CallHll PartsEngine, FormGroup_GetPart, 0
    CallFunc TraceInt
    NewString "group_docked.bmp"
    Push 0
    CallFunc Save
    NewString "on-title"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "title-pressed"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "title-drag-1"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "title-drag-2"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "near-right"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "released"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "snapped"
    CallFunc Step
    NewString "tables="
    Push 20
    CallHll PartsEngine, FormGroup_GetTableCount, 0
    CallFunc TraceInt
    NewString "columns="
    Push 20
    Push 0
    CallHll PartsEngine, FormGroup_GetVerticalListCount, 0
    CallFunc TraceInt
    NewString "group_snapped.bmp"
    Push 800
    CallFunc Save
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"

