;; A game that pumps the window's messages and sleeps a frame (16 ms) for ever: only a limit or a
;; signal ends its run. Under --pcm-out its time is virtual, so it runs as fast as the machine.
.main main

.include "../../../tools/okbasm/include/system.s"

.function void main at=body
    FunctionStart main
body:
    CallHll system, PumpWindowMessages, 0
    Push 16
    CallHll system, SleepMilliseconds, 0
    Jump body
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
