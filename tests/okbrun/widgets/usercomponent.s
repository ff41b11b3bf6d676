;; The user-component functions end to end: a fresh number becomes a user component without name
;; or data, 200 x 200 while it has no children; a key set twice keeps the second value, an unset
;; key gives ""; with a first child of 64 x 32 it measures 64 x 32; part numbers below 1 answer "".
;; Each result traced as "label=value".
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
    NewString "fresh-name="
    Push 10
    CallHll PartsEngine, UserComponent_GetName, 0
    CallFunc TraceStr
    NewString "fresh-data="
    Push 10
    NewString "k"
    CallHll PartsEngine, UserComponent_GetData, 0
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
    NewString "menu"
    CallHll PartsEngine, UserComponent_SetName, 0
    Push 10
    NewString "k"
    NewString "1"
    CallHll PartsEngine, UserComponent_SetData, 0
    Push 10
    NewString "k"
    NewString "2"
    CallHll PartsEngine, UserComponent_SetData, 0
    Push 10
    NewString "other"
    NewString "x"
    CallHll PartsEngine, UserComponent_SetData, 0
    NewString "name="
    Push 10
    CallHll PartsEngine, UserComponent_GetName, 0
    CallFunc TraceStr
    NewString "data-k="
    Push 10
    NewString "k"
    CallHll PartsEngine, UserComponent_GetData, 0
    CallFunc TraceStr
    NewString "data-other="
    Push 10
    NewString "other"
    CallHll PartsEngine, UserComponent_GetData, 0
    CallFunc TraceStr
    NewString "data-unset="
    Push 10
    NewString "unset"
    CallHll PartsEngine, UserComponent_GetData, 0
    CallFunc TraceStr
    Push 11
    Push 64
    Push 32
    CallHll PartsEngine, CheckBox_SetSize, 0
    Push 10
    Push 11
    CallHll PartsEngine, AddPartsChild, 0
    Push 10
    Push 12
    CallHll PartsEngine, AddPartsChild, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "child-width="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    CallFunc TraceInt
    NewString "child-height="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    CallFunc TraceInt
    NewString "part-0-name="
    Push 0
    CallHll PartsEngine, UserComponent_GetName, 0
    CallFunc TraceStr
    NewString "part-0-data="
    Push -1
    NewString "k"
    CallHll PartsEngine, UserComponent_GetData, 0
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
