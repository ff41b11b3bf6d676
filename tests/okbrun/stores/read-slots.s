;; Reads back the slow walk's PassRegister slots (the stores game's `slow` state): slot 1000 + i,
;; its own file "slot<i>.psr", marked 12, for i below 2000. Says how many hold their mark, then ends.
.main main
.global int i
.global int found

.include "../../../tools/okbasm/include/system.s"

.include "../../../tools/okbasm/include/passregister.s"

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 0
    Assign 1
    Pop
slot:
    PushGlobalPage                  ; while (i < 2000)
    Push 0
    Ref 1
    Push 2000
    IntLess
    JumpIfZero done
    PushGlobalPage                  ; SetRegisterFile(1000 + i, "slot" + i + ".psr")
    Push 0
    Ref 1
    Push 1000
    IntPlus
    NewString "slot"
    PushGlobalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    NewString ".psr"
    StringPlus
    CallHll PassRegister, SetRegisterFile, 0
    Pop
    PushGlobalPage                  ; found += HasRegisterInt(1000 + i, 12)
    Push 1
    PushGlobalPage
    Push 0
    Ref 1
    Push 1000
    IntPlus
    Push 12
    CallHll PassRegister, HasRegisterInt, 0
    IntPlusAssign
    Pop
    PushGlobalPage
    Push 0
    VariableInc
    Jump slot
done:
    NewString "slots "
    PushGlobalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
