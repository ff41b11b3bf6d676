;; Reads back what stores.s set, each store's value on a line of its own ("name value", -1 where
;; nothing was read), then ends.
.main main
.global int value

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/int.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.include "../../../tools/okbasm/include/msgskip.s"

.include "../../../tools/okbasm/include/passregister.s"

.include "../../../tools/okbasm/include/vsfile.s"

.include "../../../tools/okbasm/include/systemservice.s"

.include "../../../tools/okbasm/include/fennosoundengine.s"

.macro Tell
    CallHll system, TraceTextLine, 0
    Pop
.endm

.message "the only page"

.function void main at=body
    FunctionStart main
body:
.include "readback.s"
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main


.include "../../../tools/okbasm/include/callbacks.s"
