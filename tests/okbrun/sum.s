; Sums 1..10, shows the sum through the system library's error box and ends the game: the
; smallest whole game, for the tests of tamsel's start-up.
.main main

.include "../../tools/okbasm/include/system.s"

.function void main at=body
    .local int i
    .local int total
    FunctionStart main
body:
    PushLocalPage           ; i = 1
    Push 0
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage           ; while (i <= 10)
    Push 0
    Ref 1
    Push 10
    IntLessEqual
    JumpIfZero done
    PushLocalPage           ; total += i
    Push 1
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage           ; ++i
    Push 0
    VariableInc
    Jump loop
done:
    PushLocalPage           ; ShowErrorBox(string(total))
    Push 1
    Ref 1
    ToString 10
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0                  ; EndGame(0): nothing after it runs
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
