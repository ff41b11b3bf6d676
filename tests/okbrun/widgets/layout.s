;; The layout-box functions end to end: a fresh number becomes a vertical box with the defaults;
;; the alignment in force follows the layout type and wrapping while the stored one stays; types and
;; alignments keep their low byte; a box of three check boxes reports its content size to the parts,
;; wrapped and with a hidden child; part numbers below 1 answer the defaults (alignment 1). Each
;; result traced as "label=value".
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

.function void main at=body
    FunctionStart main
body:
    NewString "fresh-type="
    Push 10
    CallHll PartsEngine, LayoutBox_GetLayoutType, 0
    CallFunc TraceInt
    NewString "fresh-alignment="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    NewString "fresh-wrap-size="
    Push 10
    CallHll PartsEngine, LayoutBox_GetWrapSize, 0
    Push f:1.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "fresh-wrap="
    Push 10
    CallHll PartsEngine, LayoutBox_IsWrapAllowed, 0
    CallFunc TraceInt
    NewString "fresh-rate="
    Push 10
    CallHll PartsEngine, LayoutBox_IsWrapSizeRate, 0
    CallFunc TraceInt
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    CallFunc TraceInt
    Push 10
    Push 5
    CallHll PartsEngine, LayoutBox_SetAlignment, 0
    NewString "vertical-5="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    Push 10
    Push 8
    CallHll PartsEngine, LayoutBox_SetAlignment, 0
    NewString "vertical-8="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    Push 10
    Push 1
    Push f:60.5
    CallHll PartsEngine, LayoutBox_SetWrap, 0
    NewString "vertical-8-wrap="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    NewString "wrap="
    Push 10
    CallHll PartsEngine, LayoutBox_IsWrapAllowed, 0
    CallFunc TraceInt
    NewString "wrap-size-x10="
    Push 10
    CallHll PartsEngine, LayoutBox_GetWrapSize, 0
    Push f:10.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    Push 10
    Push 2
    CallHll PartsEngine, LayoutBox_SetLayoutType, 0
    Push 10
    Push 0
    Push f:60.5
    CallHll PartsEngine, LayoutBox_SetWrap, 0
    Push 10
    Push 4
    CallHll PartsEngine, LayoutBox_SetAlignment, 0
    NewString "horizontal-4="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    Push 10
    Push 1
    Push f:60.5
    CallHll PartsEngine, LayoutBox_SetWrap, 0
    NewString "horizontal-4-wrap="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    Push 10
    Push 261
    CallHll PartsEngine, LayoutBox_SetAlignment, 0
    NewString "alignment-261="
    Push 10
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    Push 10
    Push 258
    CallHll PartsEngine, LayoutBox_SetLayoutType, 0
    NewString "type-258="
    Push 10
    CallHll PartsEngine, LayoutBox_GetLayoutType, 0
    CallFunc TraceInt
    Push 10
    Push 1
    CallHll PartsEngine, LayoutBox_SetWrapSizeIsRate, 0
    NewString "rate="
    Push 10
    CallHll PartsEngine, LayoutBox_IsWrapSizeRate, 0
    CallFunc TraceInt
    Push 10
    Push 5
    Push 6
    Push 7
    Push -8
    CallHll PartsEngine, LayoutBox_SetPadding, 0
    NewString "padding-top="
    Push 10
    CallHll PartsEngine, LayoutBox_GetPaddingTop, 0
    CallFunc TraceInt
    NewString "padding-bottom="
    Push 10
    CallHll PartsEngine, LayoutBox_GetPaddingBottom, 0
    CallFunc TraceInt
    NewString "padding-left="
    Push 10
    CallHll PartsEngine, LayoutBox_GetPaddingLeft, 0
    CallFunc TraceInt
    NewString "padding-right="
    Push 10
    CallHll PartsEngine, LayoutBox_GetPaddingRight, 0
    CallFunc TraceInt
    Push 20
    Push 5
    Push 0
    Push 7
    Push 0
    CallHll PartsEngine, LayoutBox_SetPadding, 0
    Push 21
    Push 100
    Push 40
    CallHll PartsEngine, CheckBox_SetSize, 0
    Push 20
    Push 21
    CallHll PartsEngine, AddPartsChild, 0
    Push 22
    Push 50
    Push 20
    CallHll PartsEngine, CheckBox_SetSize, 0
    Push 20
    Push 22
    CallHll PartsEngine, AddPartsChild, 0
    Push 23
    Push 80
    Push 30
    CallHll PartsEngine, CheckBox_SetSize, 0
    Push 20
    Push 23
    CallHll PartsEngine, AddPartsChild, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "box-width="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "box-height="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 20
    Push 1
    Push f:60.0
    CallHll PartsEngine, LayoutBox_SetWrap, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "wrapped-width="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "wrapped-height="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    Push 22
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "hidden-height="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    NewString "part-0-alignment="
    Push 0
    CallHll PartsEngine, LayoutBox_GetAlignment, 0
    CallFunc TraceInt
    NewString "part-0-type="
    Push 0
    CallHll PartsEngine, LayoutBox_GetLayoutType, 0
    CallFunc TraceInt
    NewString "part-0-wrap-size="
    Push -1
    CallHll PartsEngine, LayoutBox_GetWrapSize, 0
    Push f:1.0
    FloatMultiplies
    FloatToInt
    CallFunc TraceInt
    NewString "part-0-padding="
    Push 0
    CallHll PartsEngine, LayoutBox_GetPaddingLeft, 0
    CallFunc TraceInt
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
