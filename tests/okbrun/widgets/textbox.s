;; The text box functions end to end: a fresh number becomes a text box with the construction
;; values; the maximum cuts letters and double-byte pairs alike and 0 empties every later text;
;; colours come back as set, out of range or not; part numbers below 1 answer the defaults. Each
;; result traced as "label=value" (double-byte texts as 1 when they equal what is expected).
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
    NewString "fresh-max="
    Push 10
    CallHll PartsEngine, TextBox_GetMaxCharCount, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-input-state="
    Push 10
    CallHll PartsEngine, TextBox_GetInputState, 0
    CallFunc TraceInt
    NewString "fresh-background-r="
    Push 10
    CallHll PartsEngine, TextBox_GetBackgroundColourR, 0
    CallFunc TraceInt
    NewString "fresh-read-only-background-g="
    Push 10
    CallHll PartsEngine, TextBox_GetReadOnlyBackgroundColourG, 0
    CallFunc TraceInt
    NewString "fresh-frame-b="
    Push 10
    CallHll PartsEngine, TextBox_GetFrameColourB, 0
    CallFunc TraceInt
    NewString "fresh-selection-r="
    Push 10
    CallHll PartsEngine, TextBox_GetSelectionColourR, 0
    CallFunc TraceInt
    NewString "fresh-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    NewString "abcdef"
    CallHll PartsEngine, TextBox_SetText, 0
    Push 10
    Push 3
    CallHll PartsEngine, TextBox_SetMaxCharCount, 0
    NewString "ascii-cut="
    Push 10
    CallHll PartsEngine, TextBox_GetText, 0
    CallFunc TraceStr
    NewString "max="
    Push 10
    CallHll PartsEngine, TextBox_GetMaxCharCount, 0
    CallFunc TraceInt
    Push 10
    Push 10
    CallHll PartsEngine, TextBox_SetMaxCharCount, 0
    Push 10
    NewString "あ亜アx"
    CallHll PartsEngine, TextBox_SetText, 0
    Push 10
    Push 3
    CallHll PartsEngine, TextBox_SetMaxCharCount, 0
    NewString "pairs-kept="
    Push 10
    CallHll PartsEngine, TextBox_GetText, 0
    NewString "あ亜ア"
    StringEqualTo
    CallFunc TraceInt
    Push 10
    NewString "亜亜亜亜"
    CallHll PartsEngine, TextBox_SetText, 0
    NewString "long-text-cut="
    Push 10
    CallHll PartsEngine, TextBox_GetText, 0
    NewString "亜亜亜"
    StringEqualTo
    CallFunc TraceInt
    Push 10
    Push 0
    CallHll PartsEngine, TextBox_SetMaxCharCount, 0
    NewString "max-0="
    Push 10
    CallHll PartsEngine, TextBox_GetText, 0
    CallFunc TraceStr
    Push 10
    NewString "later"
    CallHll PartsEngine, TextBox_SetText, 0
    NewString "max-0-later="
    Push 10
    CallHll PartsEngine, TextBox_GetText, 0
    CallFunc TraceStr
    Push 10
    Push 300
    Push -1
    Push 0
    CallHll PartsEngine, TextBox_SetBackgroundColour, 0
    NewString "background-r="
    Push 10
    CallHll PartsEngine, TextBox_GetBackgroundColourR, 0
    CallFunc TraceInt
    NewString "background-g="
    Push 10
    CallHll PartsEngine, TextBox_GetBackgroundColourG, 0
    CallFunc TraceInt
    NewString "background-b="
    Push 10
    CallHll PartsEngine, TextBox_GetBackgroundColourB, 0
    CallFunc TraceInt
    Push 10
    Push 1
    Push 2
    Push 3
    CallHll PartsEngine, TextBox_SetFrameColour, 0
    NewString "frame-g="
    Push 10
    CallHll PartsEngine, TextBox_GetFrameColourG, 0
    CallFunc TraceInt
    Push 10
    Push 1
    CallHll PartsEngine, TextBox_SetReadOnly, 0
    NewString "read-only="
    Push 10
    CallHll PartsEngine, TextBox_IsReadOnly, 0
    CallFunc TraceInt
    Push 10
    NewString "box"
    CallHll PartsEngine, TextBox_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, TextBox_GetCGName, 0
    CallFunc TraceStr
    Push 10
    Push -2
    CallHll PartsEngine, TextBox_SetCharSpace, 0
    NewString "char-space="
    Push 10
    CallHll PartsEngine, TextBox_GetCharSpace, 0
    CallFunc TraceInt
    Push 10
    Push 0
    CallHll PartsEngine, TextBox_SetInputState, 0
    NewString "input-state-off="
    Push 10
    CallHll PartsEngine, TextBox_GetInputState, 0
    CallFunc TraceInt
    Push 10
    Push 1
    CallHll PartsEngine, TextBox_SetInputState, 0
    Push 10
    Push 1
    CallHll PartsEngine, TextBox_SetInputState, 0
    NewString "input-state-on="
    Push 10
    CallHll PartsEngine, TextBox_GetInputState, 0
    CallFunc TraceInt
    Push 10
    Push 150
    Push 40
    CallHll PartsEngine, TextBox_SetSize, 0
    NewString "width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    CallHll PartsEngine, TextBox_ResetEditText, 0
    NewString "part-0-max="
    Push 0
    CallHll PartsEngine, TextBox_GetMaxCharCount, 0
    CallFunc TraceInt
    NewString "part-minus-1-input-state="
    Push -1
    CallHll PartsEngine, TextBox_GetInputState, 0
    CallFunc TraceInt
    NewString "part-0-text="
    Push 0
    CallHll PartsEngine, TextBox_GetText, 0
    CallFunc TraceStr
    Push 0
    NewString "x"
    CallHll PartsEngine, TextBox_SetText, 0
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
