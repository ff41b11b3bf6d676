;; The spin box functions end to end: a fresh number becomes a spin box with the construction
;; values; the value is clamped by the bounds, the minimum winning over a maximum below it;
;; colours come back as set; a button part becomes a spin box; part numbers below 1 answer the
;; defaults. Each result traced as "label=value", floats as hundredths.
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
    NewString "fresh-value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "fresh-increment="
    Push 10
    CallHll PartsEngine, SpinBox_GetIncrement, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "fresh-digits="
    Push 10
    CallHll PartsEngine, SpinBox_GetDecimalDigits, 0
    CallFunc TraceInt
    NewString "fresh-background-r="
    Push 10
    CallHll PartsEngine, SpinBox_GetBackgroundColourR, 0
    CallFunc TraceInt
    NewString "fresh-read-only-background-b="
    Push 10
    CallHll PartsEngine, SpinBox_GetReadOnlyBackgroundColourB, 0
    CallFunc TraceInt
    NewString "fresh-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    Push f:0.0
    CallHll PartsEngine, SpinBox_SetMinimum, 0
    Push 10
    Push f:10.0
    CallHll PartsEngine, SpinBox_SetMaximum, 0
    Push 10
    Push f:12.5
    CallHll PartsEngine, SpinBox_SetValue, 0
    NewString "value-12.5="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "maximum="
    Push 10
    CallHll PartsEngine, SpinBox_GetMaximum, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push 2
    CallHll PartsEngine, SpinBox_SetDecimalDigits, 0
    NewString "digits="
    Push 10
    CallHll PartsEngine, SpinBox_GetDecimalDigits, 0
    CallFunc TraceInt
    Push 10
    Push f:2.0
    CallHll PartsEngine, SpinBox_SetValue, 0
    Push 10
    Push f:5.0
    CallHll PartsEngine, SpinBox_SetMinimum, 0
    NewString "minimum-5="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push f:1.0
    CallHll PartsEngine, SpinBox_SetMaximum, 0
    NewString "maximum-1="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push f:-2.5
    CallHll PartsEngine, SpinBox_SetDefaultValue, 0
    NewString "default="
    Push 10
    CallHll PartsEngine, SpinBox_GetDefaultValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push f:0.5
    CallHll PartsEngine, SpinBox_SetIncrement, 0
    NewString "increment="
    Push 10
    CallHll PartsEngine, SpinBox_GetIncrement, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push 300
    Push -1
    Push 0
    CallHll PartsEngine, SpinBox_SetBackgroundColour, 0
    NewString "background-r="
    Push 10
    CallHll PartsEngine, SpinBox_GetBackgroundColourR, 0
    CallFunc TraceInt
    NewString "background-g="
    Push 10
    CallHll PartsEngine, SpinBox_GetBackgroundColourG, 0
    CallFunc TraceInt
    NewString "background-b="
    Push 10
    CallHll PartsEngine, SpinBox_GetBackgroundColourB, 0
    CallFunc TraceInt
    Push 10
    Push 7
    Push 8
    Push 9
    CallHll PartsEngine, SpinBox_SetSelectionColour, 0
    NewString "selection-b="
    Push 10
    CallHll PartsEngine, SpinBox_GetSelectionColourB, 0
    CallFunc TraceInt
    Push 10
    Push 1
    CallHll PartsEngine, SpinBox_SetReadOnly, 0
    NewString "read-only="
    Push 10
    CallHll PartsEngine, SpinBox_IsReadOnly, 0
    CallFunc TraceInt
    Push 10
    NewString "spin"
    CallHll PartsEngine, SpinBox_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, SpinBox_GetCGName, 0
    CallFunc TraceStr
    Push 10
    Push 3
    CallHll PartsEngine, SpinBox_SetCharSpace, 0
    NewString "char-space="
    Push 10
    CallHll PartsEngine, SpinBox_GetCharSpace, 0
    CallFunc TraceInt
    Push 10
    Push 120
    Push 24
    CallHll PartsEngine, SpinBox_SetSize, 0
    NewString "width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    Push 10
    CallHll PartsEngine, SpinBox_ResetEditText, 0
    Push 20
    Push 0
    CallHll PartsEngine, Button_SetEnabled, 0
    NewString "button-kind="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    Push 20
    NewString "spin"
    CallHll PartsEngine, SpinBox_SetCGName, 0
    NewString "became-kind="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    NewString "part-0-value="
    Push 0
    CallHll PartsEngine, SpinBox_GetValue, 0
    Push f:100.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "part-0-read-only="
    Push 0
    CallHll PartsEngine, SpinBox_IsReadOnly, 0
    CallFunc TraceInt
    NewString "part-minus-1-cg="
    Push -1
    CallHll PartsEngine, SpinBox_GetCGName, 0
    CallFunc TraceStr
    Push 0
    Push f:3.0
    CallHll PartsEngine, SpinBox_SetValue, 0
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
