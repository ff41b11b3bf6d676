;; A quick sort of the order on which every pass of its middle pivot splits off one element, for
;; 300,000 ints, after setting a common value as busy.s does; then a loop that never pumps. Each
;; pass once scanned its whole range and looked for no end: minutes in the sort, where only the
;; backstop ended the game. The order: for k = 0, 1, ... xs[ys[p]] = k with p = k + (300000 - k) / 2,
;; then ys[k] and ys[p] swapped (ys starts as 0, 1, 2, ...).
.main main

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.include "../../vm/include/arraylib.s"

.global array<int> xs
.global array<int> ys

.function void main at=body
    .local int k
    .local int p
    .local int t
    FunctionStart main
body:
    PushGlobalPage
    Push 0
    Push 300000
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 1
    Push 300000
    ArrayAlloc 1
    Pop
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
identity:
    PushLocalPage
    Push 0
    Ref 1
    Push 300000
    IntLess
    JumpIfZero killer
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump identity
killer:
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
step:
    PushLocalPage
    Push 0
    Ref 1
    Push 300000
    IntLess
    JumpIfZero sort
    PushLocalPage
    Push 1
    PushLocalPage
    Push 0
    Ref 1
    Push 300000
    PushLocalPage
    Push 0
    Ref 1
    IntMinus
    Push 2
    IntDivides
    IntPlus
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 2
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 0
    VariableInc
    Jump step
sort:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "busy"
    Push 5
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    CallHll system, PumpWindowMessages, 0
    NewString "busy from here"
    CallHll system, ShowErrorBox, 0
    Pop
    PushGlobalPage
    Push 0
    Ref 1
    CallHll Array, QuickSortAscending, 0
spin:
    Jump spin
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
