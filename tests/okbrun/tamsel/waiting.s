;; A game that only waits: it pumps the window for ever, so only a limit ends its run.
.main main

.include "../../../tools/okbasm/include/system.s"

.function void main at=body
    FunctionStart main
body:
    CallHll system, PumpWindowMessages, 0
    Jump body
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
