;; The multi-line text box functions end to end: a fresh number becomes a multi-line box with
;; the construction values; the padding reads back in order; the maximum cuts; colours come back
;; as set; part numbers below 1 answer the defaults. Each result traced as "label=value".
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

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

.function void main at=body
    FunctionStart main
body:
    NewString "fresh-top="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetPaddingTop, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-max="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetMaxCharCount, 0
    CallFunc TraceInt
    NewString "fresh-vertical-shown="
    Push 10
    CallHll PartsEngine, MultiTextBox_IsVerticalScrollbarShown, 0
    CallFunc TraceInt
    NewString "fresh-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    Push 1
    Push 2
    Push 3
    Push 4
    CallHll PartsEngine, MultiTextBox_SetPadding, 0
    NewString "top="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetPaddingTop, 0
    CallFunc TraceInt
    NewString "bottom="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetPaddingBottom, 0
    CallFunc TraceInt
    NewString "left="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetPaddingLeft, 0
    CallFunc TraceInt
    NewString "right="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetPaddingRight, 0
    CallFunc TraceInt
    Push 10
    NewString "ab\ncdef"
    CallHll PartsEngine, MultiTextBox_SetText, 0
    Push 10
    Push 4
    CallHll PartsEngine, MultiTextBox_SetMaxCharCount, 0
    NewString "cut="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetText, 0
    CallFunc TraceStr
    Push 10
    Push 0
    CallHll PartsEngine, MultiTextBox_SetHorizontalScrollbarShown, 0
    NewString "horizontal-shown="
    Push 10
    CallHll PartsEngine, MultiTextBox_IsHorizontalScrollbarShown, 0
    CallFunc TraceInt
    Push 10
    Push 300
    Push -1
    Push 0
    CallHll PartsEngine, MultiTextBox_SetFrameColour, 0
    NewString "frame-r="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetFrameColourR, 0
    CallFunc TraceInt
    NewString "frame-g="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetFrameColourG, 0
    CallFunc TraceInt
    Push 10
    Push 5
    CallHll PartsEngine, MultiTextBox_SetLineSpace, 0
    NewString "line-space="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetLineSpace, 0
    CallFunc TraceInt
    Push 10
    NewString "memo"
    CallHll PartsEngine, MultiTextBox_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetCGName, 0
    CallFunc TraceStr
    Push 10
    Push 1
    CallHll PartsEngine, MultiTextBox_SetReadOnly, 0
    NewString "read-only="
    Push 10
    CallHll PartsEngine, MultiTextBox_IsReadOnly, 0
    CallFunc TraceInt
    Push 10
    Push 300
    Push 100
    CallHll PartsEngine, MultiTextBox_SetSize, 0
    NewString "width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "part-0-top="
    Push 0
    CallHll PartsEngine, MultiTextBox_GetPaddingTop, 0
    CallFunc TraceInt
    NewString "part-0-text="
    Push 0
    CallHll PartsEngine, MultiTextBox_GetText, 0
    CallFunc TraceStr
    Push 0
    NewString "x"
    CallHll PartsEngine, MultiTextBox_SetText, 0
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
