;; Marks a PassRegister slot; the slot loads on first use and, with the change not yet due
;; (10000 ms after the load), writes its file when the library is torn down at the end.
.main main

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/passregister.s"

.function void main at=body
    FunctionStart main
body:
    Push 0
    NewString "okbrun.psr"
    CallHll PassRegister, SetRegisterFile, 0
    Pop
    Push 0
    Push 7
    CallHll PassRegister, AddRegisterInt, 0
    JumpIfNotZero added
    NewString "psr-failed"
    CallHll system, TraceTextLine, 0
    Pop
added:
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
