;; The list box functions end to end: a fresh number becomes an empty list (nothing selected,
;; no cursor, rows 16 high); insertion clamps its index; removing item 2 selects the item before
;; it; selecting past the end selects the last item, puts the cursor where asked and sends one
;; Selected carrying the clamped index; clearing keeps the selected index; the setters' refusals
;; and clamps; part numbers below 1 answer the defaults (the cursor -1). Each result traced as
;; "label=value", the Selected message as "msg=part:type:index".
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
    NewString "fresh-count="
    Push 10
    CallHll PartsEngine, ListBox_GetItemCount, 0
    CallFunc TraceInt
    NewString "fresh-selected="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "fresh-cursor="
    Push 10
    CallHll PartsEngine, ListBox_GetCursorIndex, 0
    CallFunc TraceInt
    NewString "fresh-cursor-text="
    Push 10
    CallHll PartsEngine, ListBox_GetCursorItemText, 0
    CallFunc TraceStr
    NewString "fresh-line-height="
    Push 10
    CallHll PartsEngine, ListBox_GetLineHeight, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "fresh-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 10
    NewString "b"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    NewString "c"
    CallHll PartsEngine, ListBox_AddItem, 0
    Push 10
    Push -5
    NewString "a"
    CallHll PartsEngine, ListBox_InsertItem, 0
    Push 10
    Push 99
    NewString "d"
    CallHll PartsEngine, ListBox_InsertItem, 0
    NewString "item-0="
    Push 10
    Push 0
    CallHll PartsEngine, ListBox_GetItemText, 0
    CallFunc TraceStr
    NewString "item-3="
    Push 10
    Push 3
    CallHll PartsEngine, ListBox_GetItemText, 0
    CallFunc TraceStr
    NewString "item-4="
    Push 10
    Push 4
    CallHll PartsEngine, ListBox_GetItemText, 0
    CallFunc TraceStr
    Push 10
    Push 0
    CallHll PartsEngine, ListBox_SetSelectedIndex, 0
    Push 10
    Push 2
    CallHll PartsEngine, ListBox_RemoveItem, 0
    NewString "removed-selected="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "removed-selected-text="
    Push 10
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallHll PartsEngine, ListBox_GetItemText, 0
    CallFunc TraceStr
    NewString "removed-count="
    Push 10
    CallHll PartsEngine, ListBox_GetItemCount, 0
    CallFunc TraceInt
    Push 10
    Push 7
    NewString "x"
    CallHll PartsEngine, ListBox_SetItemText, 0
    Push 10
    Push 1
    NewString "B"
    CallHll PartsEngine, ListBox_SetItemText, 0
    NewString "set-item-1="
    Push 10
    Push 1
    CallHll PartsEngine, ListBox_GetItemText, 0
    CallFunc TraceStr
    CallHll PartsEngine, ClearMessages, 0
    Push 10
    Push 10
    CallHll PartsEngine, ListBox_SetSelectedIndex, 0
    NewString "select-10="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    NewString "select-10-cursor="
    Push 10
    CallHll PartsEngine, ListBox_GetCursorIndex, 0
    CallFunc TraceInt
    CallFunc Messages
    Push 10
    CallHll PartsEngine, ListBox_Clear, 0
    NewString "cleared-count="
    Push 10
    CallHll PartsEngine, ListBox_GetItemCount, 0
    CallFunc TraceInt
    NewString "cleared-selected="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    Push 10
    Push 1
    CallHll PartsEngine, ListBox_SetSelectedIndex, 0
    NewString "empty-select="
    Push 10
    CallHll PartsEngine, ListBox_GetSelectedIndex, 0
    CallFunc TraceInt
    Push 10
    Push 0
    CallHll PartsEngine, ListBox_SetLineHeight, 0
    NewString "line-height-0="
    Push 10
    CallHll PartsEngine, ListBox_GetLineHeight, 0
    CallFunc TraceInt
    Push 10
    Push -1
    Push 100
    CallHll PartsEngine, ListBox_SetSize, 0
    NewString "size-refused-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 10
    Push 120
    Push 90
    CallHll PartsEngine, ListBox_SetSize, 0
    NewString "size-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    Push -4
    Push 7
    CallHll PartsEngine, ListBox_SetMargin, 0
    NewString "margin-x="
    Push 10
    CallHll PartsEngine, ListBox_GetMarginX, 0
    CallFunc TraceInt
    NewString "margin-y="
    Push 10
    CallHll PartsEngine, ListBox_GetMarginY, 0
    CallFunc TraceInt
    Push 10
    NewString "list"
    CallHll PartsEngine, ListBox_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, ListBox_GetCGName, 0
    CallFunc TraceStr
    Push 10
    Push 3
    CallHll PartsEngine, ListBox_SetCharSpace, 0
    NewString "char-space="
    Push 10
    CallHll PartsEngine, ListBox_GetCharSpace, 0
    CallFunc TraceInt
    Push 10
    Push 1000
    CallHll PartsEngine, ListBox_SetScrollPosition, 0
    NewString "scroll-1000="
    Push 10
    CallHll PartsEngine, ListBox_GetScrollPosition, 0
    CallFunc TraceInt
    Push 10
    Push 256
    Push 20
    Push 300
    Push -5
    Push 7
    Push f:1.0
    Push 1
    Push 2
    Push 3
    Push f:0.0
    CallHll PartsEngine, ListBox_SetTextProperty, 0
    Push 11
    Push 256
    Push 20
    Push 300
    Push -5
    Push 7
    Push f:1.0
    Push 1
    Push 2
    Push 3
    Push f:0.0
    CallHll PartsEngine, ListBox_SetTextProperty, 0
    NewString "part-0-count="
    Push 0
    CallHll PartsEngine, ListBox_GetItemCount, 0
    CallFunc TraceInt
    NewString "part-0-cursor="
    Push 0
    CallHll PartsEngine, ListBox_GetCursorIndex, 0
    CallFunc TraceInt
    NewString "part-0-text="
    Push -2
    Push 0
    CallHll PartsEngine, ListBox_GetItemText, 0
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
