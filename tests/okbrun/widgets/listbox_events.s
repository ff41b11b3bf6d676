;; A list of 20 items at (100, 100) driven by the events of listbox_events.txt: the wheel turned
;; two notches towards the user scrolls 6 items (3 per notch), then a click on the fourth visible
;; row selects item 9. The Selected messages of each frame traced as "msg=part:type:index", then
;; the frame's label; the scroll position, selection and cursor after the last frame. The last
;; frame is saved as listbox.bmp (rows in the default font, size 12).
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

.function void TraceStr at=tracestr
    .param string label
    .param string value
    FunctionStart TraceStr
tracestr:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    PageCopy
    StringPlus
    TraceLine
    Return
    FunctionEnd TraceStr

.function void Messages at=messages
    FunctionStart Messages
messages:
messages_next:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero messages_end
    CallHll PartsEngine, GetMessageType, 0
    Push 21
    IntEqualTo
    CallHll PartsEngine, GetMessageType, 0
    Push 25
    IntEqualTo
    IntBitOr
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
    NewString ":"
    StringPlus
    Push 0
    CallHll PartsEngine, GetMessageArgInt, 0
    ToString 10
    StringPlus
    TraceLine
messages_pop:
    CallHll PartsEngine, PopMessage, 0
    Jump messages_next
messages_end:
    Return
    FunctionEnd Messages

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    Push 10
    Push f:100.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 10
    NewString "item 0"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 1"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 2"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 3"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 4"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 5"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 6"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 7"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 8"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 9"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 10"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 11"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 12"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 13"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 14"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 15"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 16"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 17"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 18"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "item 19"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    Push 0
    Push 12
    Push 0
    Push 0
    Push 0
    Push f:0.0
    Push 0
    Push 0
    Push 0
    Push f:0.0
    CallHll PartsEngine, ListBox_SetTextProperty, 0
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
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-onto-list"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "wheel"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "pressed"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "released"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "listbox.bmp"
    Push 96
    Push 96
    Push 212
    Push 160
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "after"
    TraceLine
    NewString "scroll="
    Push 10
    CallHll PartsEngine, ListBox_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "selected="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "cursor="
    Push 10
    CallHll PartsEngine, ListBox_GetCursorIndex, 0
    CallFunc TraceInt
    NewString "cursor-text="
    Push 10
    CallHll PartsEngine, ListBox_GetCursorItemText, 0
    CallFunc TraceStr
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
