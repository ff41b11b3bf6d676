;; A PartsEngine function that is not built yet (a form query): the call fails and the
;; machine stops.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "before-the-call"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "value="
    Push 10
    CallHll PartsEngine, Form_GetMinWidth, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "after-the-call"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
