;; A delegate of two entries made through the Delegate library and called: the names of its
;; functions and the result of the last entry are traced, then the game ends.
.main main
.global D g
.delegate int D

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.library Delegate
    .hllfunc void DelegateSet(ref D d, type(95) f)
    .hllfunc void DelegateAdd(ref D d, type(95) f)
    .hllfunc int DelegateCount(ref D d)
    .hllfunc bool DelegateIsEmpty(ref D d)
    .hllfunc bool DelegateEquals(ref D a, ref D b)
    .hllfunc bool DelegateContains(ref D d, type(95) f)
    .hllfunc void DelegateRemove(ref D d, type(95) f)
    .hllfunc void DelegateClear(ref D d)
    .hllfunc string DelegateNames(ref D d)

.function void main at=body
    .local int result
    FunctionStart main
body:
    PushGlobalPage          ; g = new delegate
    Push 0
    NewDelegate
    Assign 1
    Pop
    PushGlobalPage          ; Delegate.DelegateSet(g, first)
    Push 0
    Ref 1
    Push -1
    Push 1
    CallHll Delegate, DelegateSet, 0
    PushGlobalPage          ; Delegate.DelegateAdd(g, second)
    Push 0
    Ref 1
    Push -1
    Push 2
    CallHll Delegate, DelegateAdd, 0
    PushGlobalPage          ; TraceTextLine(Delegate.DelegateNames(g))
    Push 0
    Ref 1
    CallHll Delegate, DelegateNames, 0
    CallHll system, TraceTextLine, 0
    Pop
    PushLocalPage           ; result = g()
    Push 0
    PushGlobalPage
    Push 0
    Ref 1
    PrepareCallDelegate D
call:
    CallDelegate D, done
    Jump call
done:
    Assign 1
    Pop
    PushLocalPage           ; TraceTextLine(Int.IntFormatDecimal(result, 3))
    Push 0
    Push 3
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 3
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.function int first
    Push 1
    Return

.function int second
    Push 707
    Return

.include "../../tools/okbasm/include/callbacks.s"
