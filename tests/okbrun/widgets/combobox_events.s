;; A combo box of five items at (100, 680), near the bottom of the 720-pixel view, driven by the
;; events of combobox_events.txt: a click on the box opens the list upwards (its 150 rows do not
;; fit below; its selection -1 comes back as Selected first), two presses of the
;; down key move the keyboard cursor to items 0 and 1, Enter selects item 1 and closes the list.
;; The Selected messages of each frame traced as "msg=part:type:index", then the frame's label and
;; whether the list is open; the selection and text at the end. The frame after the second down
;; key is saved as open.bmp, the last one as closed.bmp.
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
    NewString "view-height="
    CallHll SystemService, GetViewHeight, 0
    CallFunc TraceInt
    Push 10
    Push f:100.0
    Push f:680.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 10
    NewString "a"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "b"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "c"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "d"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "e"
    CallHll PartsEngine, ComboBox_AddItem, 0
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
    NewString "moved-onto-box"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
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
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "clicked"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "down-1"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "up-1"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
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
    NewString "open.bmp"
    Push 96
    Push 520
    Push 216
    Push 184
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "down-2"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "up-2"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "enter"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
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
    NewString "closed.bmp"
    Push 96
    Push 520
    Push 216
    Push 184
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "enter-up"
    TraceLine
    NewString "open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    NewString "selected="
    Push 10
    CallHll PartsEngine, ComboBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "text="
    Push 10
    CallHll PartsEngine, ComboBox_GetText, 0
    CallFunc TraceStr
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
