;; Sets a common value, then asks for two arrays of 8,000,000 structs each (every element a page of
;; its own, some 2.4 GB in all; fresh strings cost too little now, and an int array's one block is
;; refused by the machine as too large): the memory runs out while the script still holds what it
;; got. The run ends with the status of an escaped exception, its
;; notice, and the common system data and settings written.
.main main
.struct S
    .member int x
.global array<S> big
.global array<S> more

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "flag"
    Push 7
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    CallHll system, PumpWindowMessages, 0
    PushGlobalPage
    Push 0
    Push 8000000
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 1
    Push 8000000
    ArrayAlloc 1
    Pop
    NewString "after the array"
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
