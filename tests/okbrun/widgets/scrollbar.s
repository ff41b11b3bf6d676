;; The scroll bar functions end to end: a fresh number becomes a vertical bar with the defaults;
;; the position and rate clamp; the display amount places the position again; the size, the
;; names and the links read back (a link to a part 400 high gives 400, a missing part the stored
;; value); the horizontal set reads widths and replaces a vertical bar by a fresh horizontal one;
;; part numbers below 1 answer 0. Each result traced as "label=value".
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
    NewString "fresh-prev="
    Push 10
    CallHll PartsEngine, VScrollbar_GetPrevButtonSize, 0
    CallFunc TraceInt
    NewString "fresh-next="
    Push 10
    CallHll PartsEngine, VScrollbar_GetNextButtonSize, 0
    CallFunc TraceInt
    NewString "fresh-total="
    Push 10
    CallHll PartsEngine, VScrollbar_GetTotalScrollAmount, 0
    CallFunc TraceInt
    NewString "fresh-display="
    Push 10
    CallHll PartsEngine, VScrollbar_GetDisplayAmount, 0
    CallFunc TraceInt
    NewString "fresh-position="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "fresh-rate="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollRate, 0
    Push f:1000.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "fresh-step="
    Push 10
    CallHll PartsEngine, VScrollbar_GetClickMoveAmount, 0
    CallFunc TraceInt
    NewString "fresh-cg="
    Push 10
    CallHll PartsEngine, VScrollbar_GetCGName, 0
    CallFunc TraceStr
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
    Push f:0.5
    CallHll PartsEngine, VScrollbar_SetScrollRate, 0
    NewString "rate-half-position="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "rate-half-rate="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollRate, 0
    Push f:1000.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push 1000
    CallHll PartsEngine, VScrollbar_SetScrollPosition, 0
    NewString "position-1000="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "position-1000-rate="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollRate, 0
    Push f:1000.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push -5
    CallHll PartsEngine, VScrollbar_SetScrollPosition, 0
    NewString "position-minus-5="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    Push 10
    Push 80
    CallHll PartsEngine, VScrollbar_SetScrollPosition, 0
    Push 10
    Push 50
    CallHll PartsEngine, VScrollbar_SetDisplayAmount, 0
    NewString "display-50-position="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    Push 10
    Push -7
    CallHll PartsEngine, VScrollbar_SetClickMoveAmount, 0
    NewString "step="
    Push 10
    CallHll PartsEngine, VScrollbar_GetClickMoveAmount, 0
    CallFunc TraceInt
    Push 10
    Push 0
    CallHll PartsEngine, VScrollbar_SetPrevButtonSize, 0
    NewString "prev="
    Push 10
    CallHll PartsEngine, VScrollbar_GetPrevButtonSize, 0
    CallFunc TraceInt
    Push 10
    Push 30
    Push 200
    CallHll PartsEngine, VScrollbar_SetSize, 0
    NewString "size-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "size-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 10
    NewString "sb"
    CallHll PartsEngine, VScrollbar_SetCGName, 0
    Push 10
    NewString "bar"
    CallHll PartsEngine, VScrollbar_SetOverrideBarCGName, 0
    Push 10
    NewString "bg"
    CallHll PartsEngine, VScrollbar_SetOverrideBackgroundFlatName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, VScrollbar_GetCGName, 0
    CallFunc TraceStr
    NewString "override-bar="
    Push 10
    CallHll PartsEngine, VScrollbar_GetOverrideBarCGName, 0
    CallFunc TraceStr
    NewString "override-prev="
    Push 10
    CallHll PartsEngine, VScrollbar_GetOverridePrevCGName, 0
    CallFunc TraceStr
    NewString "override-background-flat="
    Push 10
    CallHll PartsEngine, VScrollbar_GetOverrideBackgroundFlatName, 0
    CallFunc TraceStr
    Push 20
    Push 24
    Push 400
    CallHll PartsEngine, VScrollbar_SetSize, 0
    Push 10
    Push 20
    CallHll PartsEngine, VScrollbar_SetTotalAmountLinkPart, 0
    Push 10
    Push 99
    CallHll PartsEngine, VScrollbar_SetDisplayAmountLinkPart, 0
    NewString "linked-total="
    Push 10
    CallHll PartsEngine, VScrollbar_GetTotalScrollAmount, 0
    CallFunc TraceInt
    NewString "linked-display="
    Push 10
    CallHll PartsEngine, VScrollbar_GetDisplayAmount, 0
    CallFunc TraceInt
    NewString "total-link="
    Push 10
    CallHll PartsEngine, VScrollbar_GetTotalAmountLinkPart, 0
    CallFunc TraceInt
    NewString "display-link="
    Push 10
    CallHll PartsEngine, VScrollbar_GetDisplayAmountLinkPart, 0
    CallFunc TraceInt
    Push 11
    Push 300
    Push 20
    CallHll PartsEngine, HScrollbar_SetSize, 0
    NewString "h-kind="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "h-width="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "h-height="
    Push 11
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 11
    Push 20
    CallHll PartsEngine, HScrollbar_SetTotalAmountLinkPart, 0
    NewString "h-linked-total="
    Push 11
    CallHll PartsEngine, HScrollbar_GetTotalScrollAmount, 0
    CallFunc TraceInt
    NewString "h-on-v-position="
    Push 10
    CallHll PartsEngine, HScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "h-on-v-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "h-on-v-cg="
    Push 10
    CallHll PartsEngine, HScrollbar_GetCGName, 0
    CallFunc TraceStr
    Push 0
    Push 5
    CallHll PartsEngine, VScrollbar_SetScrollPosition, 0
    NewString "part-0-total="
    Push 0
    CallHll PartsEngine, VScrollbar_GetTotalScrollAmount, 0
    CallFunc TraceInt
    NewString "part-0-rate="
    Push -3
    CallHll PartsEngine, HScrollbar_GetScrollRate, 0
    Push f:1000.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "part-0-cg="
    Push 0
    CallHll PartsEngine, VScrollbar_GetCGName, 0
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
