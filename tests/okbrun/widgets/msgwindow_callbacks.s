;; A message window in a script with the do-nothing message callbacks of callbacks.s: the window's
;; rebuild calls the speed-rate and read-colour callbacks, which must run and return.
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/msgskip.s"
.include "../../../tools/okbasm/include/partsengine.s"

.message "m0"
.message "m1"

.function void main at=body
    FunctionStart main
body:
    Push 1
    CallHll MsgSkip, SetRead, 0
    Push 10
    NewString "abc"
    Push 1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "rebuilt="
    Push 10
    CallHll PartsEngine, MessageWindow_GetText, 0
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
