;; The slow walk's stores (the stores game's `slow` state, after set.s): 2000 PassRegister slots
;; more, slot 1000 + i marked 12, each in a file of its own ("slot<i>.psr"), so that the end's walk
;; writes thousands of files (read-slots.s reads them back). Uses the global int i.
    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
slot:
    PushGlobalPage
    Push 0
    Ref 1
    Push 2000
    IntLess
    JumpIfZero slotsdone
    PushGlobalPage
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
    PushGlobalPage
    Push 0
    Ref 1
    Push 1000
    IntPlus
    Push 12
    CallHll PassRegister, AddRegisterInt, 0
    Pop
    PushGlobalPage
    Push 0
    VariableInc
    Jump slot
slotsdone:
