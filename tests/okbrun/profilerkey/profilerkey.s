;; The profiler's hot key end to end (debug mode): the window's event script holds the two keys
;; right of L for a few frames; the measurement starts when both are down and its report is
;; written when one is let go.
.main main
.global int frames

.include "../../../tools/okbasm/include/system.s"

.function void main at=body
    FunctionStart main
body:
loop:
    CallFunc Work
    CallHll system, PumpWindowMessages, 0
    PushGlobalPage
    Push 0
    VariableInc
    PushGlobalPage
    Push 0
    Ref 1
    Push 12
    IntLess
    JumpIfNotZero loop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.function void Work at=work
    FunctionStart Work
work:
    Return
    FunctionEnd Work

.include "../../../tools/okbasm/include/callbacks.s"
