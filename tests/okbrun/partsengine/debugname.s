;; A part's debug name, read back when okbrun runs with --debug.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    ; SetPartsDebugName(10, "button")
    Push 10
    NewString "button"
    CallHll PartsEngine, SetPartsDebugName, 0
    NewString "GetPartsDebugName(10) = "
    Push 10
    CallHll PartsEngine, GetPartsDebugName, 0
    NewString ";"
    StringPlus
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
