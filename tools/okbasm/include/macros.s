; Macros for what scripts write again and again: globals, global arrays passed by reference,
; trace lines. TraceLine calls the system library: declare it (system.s) in the script.

; global[slot] = value
.macro SetGlobal slot, value
    PushGlobalPage
    Push {slot}
    Push {value}
    Assign 1
    Pop
.endm

; Pushes the value of local[slot].
.macro PushLocal slot
    PushLocalPage
    Push {slot}
    Ref 1
.endm

; Pushes the value of global[slot].
.macro PushGlobal slot
    PushGlobalPage
    Push {slot}
    Ref 1
.endm

; Pushes global[slot], an array, as a reference argument.
.macro GlobalRefArg slot
    PushGlobalPage
    Push {slot}
    Ref 1
    PageInc
    PushGlobalPage
    Push {slot}
    Ref 1
.endm

; Appends element index of the int array global[slot], in decimal, to the string on the stack.
.macro AppendGlobalElement slot, index
    PushGlobalPage
    Push {slot}
    Ref 1
    Push {index}
    Ref 1
    ToString 10
    StringPlus
.endm

; Writes the string on the stack as a trace line, and releases the string the trace gives back.
.macro TraceLine
    CallHll system, TraceTextLine, 0
    PageDec
.endm
