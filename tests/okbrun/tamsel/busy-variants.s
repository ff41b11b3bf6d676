;; Scripts busy without a single jump, each after setting a common value as busy.s does: one loops
;; by a switch, one by a string switch, one by calls and returns alone, and three inside script
;; functions a library runs (a count's predicate, a sort's comparator, destructors freed at once),
;; each of which counts 20,000 elements with a predicate of its own. One more loops over a native
;; call: a regular expression over two million characters, each call as long as its time budget
;; lets it run (seventeen minutes without one, where only the backstop ended it). The build writes
;; a file per variant that names its function as .main and includes this one.

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/commonsystemdata.s"

.include "../../../tools/okbasm/include/string.s"

.include "../../vm/include/arraylib.s"

.struct T dtor=Dt
    .member int x
.global array<int> xs
.global array<int> ys
.global array<T> ts
.global string text
.global array<string> found

.switch spin int default=spinning
.switch textspin string default=textspinning

.macro BusyFromHere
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
.endm

.macro Allocate slot, n
    PushGlobalPage
    Push {slot}
    Push {n}
    ArrayAlloc 1
    Pop
.endm

;; ys counted with `keep` (function 0).
.macro CountYs
    PushGlobalPage
    Push 1
    Ref 1
    Push -1
    Push 0
    CallHll Array, CountIf, 0
.endm

;; ---- functions the library runs (numbers 0 to 3)
.function bool keep
    .param int v
    Push 1
    Return
.function bool outer
    .param int v
    CountYs
    Return
.function bool compare
    .param int a
    .param int b
    CountYs
    Pop
    Push 0
    Return
.function void Dt
    CountYs
    Pop
    Return

;; ---- the variants
.function void switch
    BusyFromHere
spinning:
    Push 0
    Switch spin

.function void stringswitch
    BusyFromHere
textspinning:
    NewString "busy"
    StringSwitch textspin

;; Two calls a level, 40 levels deep: 2^40 calls.
.macro CallLevel n, next
.function void f{n}
    CallFunc f{next}
    CallFunc f{next}
    Return
.endm
.function void calls
    BusyFromHere
    CallFunc f1
    CallLevel 1, 2
    CallLevel 2, 3
    CallLevel 3, 4
    CallLevel 4, 5
    CallLevel 5, 6
    CallLevel 6, 7
    CallLevel 7, 8
    CallLevel 8, 9
    CallLevel 9, 10
    CallLevel 10, 11
    CallLevel 11, 12
    CallLevel 12, 13
    CallLevel 13, 14
    CallLevel 14, 15
    CallLevel 15, 16
    CallLevel 16, 17
    CallLevel 17, 18
    CallLevel 18, 19
    CallLevel 19, 20
    CallLevel 20, 21
    CallLevel 21, 22
    CallLevel 22, 23
    CallLevel 23, 24
    CallLevel 24, 25
    CallLevel 25, 26
    CallLevel 26, 27
    CallLevel 27, 28
    CallLevel 28, 29
    CallLevel 29, 30
    CallLevel 30, 31
    CallLevel 31, 32
    CallLevel 32, 33
    CallLevel 33, 34
    CallLevel 34, 35
    CallLevel 35, 36
    CallLevel 36, 37
    CallLevel 37, 38
    CallLevel 38, 39
    CallLevel 39, 40
.function void f40
    Return

.function void countif
    Allocate 0, 20000
    Allocate 1, 20000
    BusyFromHere
    PushGlobalPage
    Push 0
    Ref 1
    Push -1
    Push 1
    CallHll Array, CountIf, 0

.function void sort
    Allocate 0, 20000
    Allocate 1, 20000
    BusyFromHere
    PushGlobalPage
    Push 0
    Ref 1
    Push -1
    Push 2
    CallHll Array, SortByFunction, 0

.function void destructor
    Allocate 2, 20000
    Allocate 1, 20000
    BusyFromHere
    PushGlobalPage
    Push 2
    Ref 1
    CallHll Array, FreeAll, 0

;; text = two million a's; each position of it takes 2^16 steps of the pattern.
.function void regex
    Allocate 4, 1
    PushGlobalPage
    Push 3
    NewString ""
    Push 2000000
    Push 97
    CallHll String, PadRightWith, 0
    Assign 1
    Pop
    BusyFromHere
searching:
    PushGlobalPage
    Push 3
    Ref 1
    PageCopy
    PushGlobalPage
    Push 4
    Ref 1
    Duplicate 1
    PageInc
    NewString "(?:(?:a|a){1,16})c|a"
    CallHll String, RegexFindAll, 0
    Pop
    Jump searching

.include "../../../tools/okbasm/include/callbacks.s"
