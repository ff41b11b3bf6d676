;; The combo box functions end to end: a fresh number becomes a closed, empty combo box; three
;; items; selecting past the end selects the last in both lists, sets the text and sends one
;; Selected; removing item 1 selects item 0 and keeps the text; insertion clamps; the list height
;; refuses negatives and the row height raises to 1; clearing keeps the selection and the text;
;; part numbers below 1 answer the defaults. Each result traced as "label=value", the Selected
;; message as "msg=part:type:index".
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/suvoinputengine.s"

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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
messages_pop:
    CallHll PartsEngine, PopMessage, 0
    Jump messages_next
messages_end:
    Return
    FunctionEnd Messages

.function void main at=body
    FunctionStart main
body:
    NewString "fresh-open="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    NewString "fresh-count="
    Push 10
    CallHll PartsEngine, ComboBox_GetItemCount, 0
    CallFunc TraceInt
    NewString "fresh-selected="
    Push 10
    CallHll PartsEngine, ComboBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "fresh-list-size="
    Push 10
    CallHll PartsEngine, ComboBox_GetListSize, 0
    CallFunc TraceInt
    NewString "fresh-line-height="
    Push 10
    CallHll PartsEngine, ComboBox_GetListLineHeight, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 10
    NewString "a"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "b"
    CallHll PartsEngine, ComboBox_AddItem, 0
    Push 10
    NewString "c"
    CallHll PartsEngine, ComboBox_AddItem, 0
    NewString "count="
    Push 10
    CallHll PartsEngine, ComboBox_GetItemCount, 0
    CallFunc TraceInt
    CallHll PartsEngine, ClearMessages, 0
    Push 10
    Push 7
    CallHll PartsEngine, ComboBox_SetSelectedIndex, 0
    NewString "select-7="
    Push 10
    CallHll PartsEngine, ComboBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "select-7-text="
    Push 10
    CallHll PartsEngine, ComboBox_GetText, 0
    CallFunc TraceStr
    CallFunc Messages
    Push 10
    NewString "own"
    CallHll PartsEngine, ComboBox_SetText, 0
    Push 10
    Push 1
    CallHll PartsEngine, ComboBox_RemoveItem, 0
    NewString "removed-selected="
    Push 10
    CallHll PartsEngine, ComboBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "removed-text="
    Push 10
    CallHll PartsEngine, ComboBox_GetText, 0
    CallFunc TraceStr
    NewString "removed-item-1="
    Push 10
    Push 1
    CallHll PartsEngine, ComboBox_GetItemText, 0
    CallFunc TraceStr
    Push 10
    Push -3
    NewString "z"
    CallHll PartsEngine, ComboBox_InsertItem, 0
    NewString "inserted-0="
    Push 10
    Push 0
    CallHll PartsEngine, ComboBox_GetItemText, 0
    CallFunc TraceStr
    Push 10
    Push -10
    CallHll PartsEngine, ComboBox_SetListSize, 0
    NewString "list-size-minus-10="
    Push 10
    CallHll PartsEngine, ComboBox_GetListSize, 0
    CallFunc TraceInt
    Push 10
    Push -3
    CallHll PartsEngine, ComboBox_SetListLineHeight, 0
    NewString "line-height-minus-3="
    Push 10
    CallHll PartsEngine, ComboBox_GetListLineHeight, 0
    CallFunc TraceInt
    Push 10
    Push 5
    Push 6
    CallHll PartsEngine, ComboBox_SetListMargin, 0
    NewString "list-margin-y="
    Push 10
    CallHll PartsEngine, ComboBox_GetListMarginY, 0
    CallFunc TraceInt
    Push 10
    Push 2
    CallHll PartsEngine, ComboBox_SetListScrollPosition, 0
    NewString "list-scroll="
    Push 10
    CallHll PartsEngine, ComboBox_GetListScrollPosition, 0
    CallFunc TraceInt
    Push 10
    Push 3
    Push 4
    CallHll PartsEngine, ComboBox_SetMargin, 0
    NewString "margin-x="
    Push 10
    CallHll PartsEngine, ComboBox_GetMarginX, 0
    CallFunc TraceInt
    Push 10
    NewString "box"
    CallHll PartsEngine, ComboBox_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, ComboBox_GetCGName, 0
    CallFunc TraceStr
    Push 10
    Push 2
    CallHll PartsEngine, ComboBox_SetCharSpace, 0
    Push 10
    Push 4
    CallHll PartsEngine, ComboBox_SetListCharSpace, 0
    NewString "char-space="
    Push 10
    CallHll PartsEngine, ComboBox_GetCharSpace, 0
    CallFunc TraceInt
    NewString "list-char-space="
    Push 10
    CallHll PartsEngine, ComboBox_GetListCharSpace, 0
    CallFunc TraceInt
    Push 10
    CallHll PartsEngine, ComboBox_Clear, 0
    NewString "cleared-count="
    Push 10
    CallHll PartsEngine, ComboBox_GetItemCount, 0
    CallFunc TraceInt
    NewString "cleared-selected="
    Push 10
    CallHll PartsEngine, ComboBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "cleared-text="
    Push 10
    CallHll PartsEngine, ComboBox_GetText, 0
    CallFunc TraceStr
    NewString "still-closed="
    Push 10
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    NewString "part-0-open="
    Push 0
    CallHll PartsEngine, ComboBox_IsListOpen, 0
    CallFunc TraceInt
    NewString "part-0-text="
    Push -1
    CallHll PartsEngine, ComboBox_GetText, 0
    CallFunc TraceStr
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    CallFunc TraceInt
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
