;; Walk(name): loads a scenario function through the ADVEngine library and prints every line with
;; the game's Out(text): the kind and display text, a message's text, a condition's parts, and for
;; a call the called function's parameter code and each parameter's value, read with the getter
;; the code's digit names (1 int, 2 float, 3 bool, 4 string), as a game script picks them.
;; The parameter counts of the functions the scenario calls come from the table "params".
.switch params string default=params0
    .case "Show" params4
    .case "SetFlag" params2
.switch digit int default=other
    .case 1 intarg
    .case 2 floatarg
    .case 3 boolarg
    .case 4 stringarg

.function void Walk at=walk
    .param string name          ; 0
    .local int count            ; 1
    .local int i                ; 2
    .local int kind             ; 3
    .local int code             ; 4
    .local int n                ; 5
    .local int j                ; 6
    .local int ok               ; 7
    .local int iv               ; 8
    .local float fv             ; 9
    .local bool bv              ; 10
    .local string sv            ; 11
    FunctionStart Walk
walk:
    PushLocalPage                   ; sv = ""
    Push 11
    NewString ""
    Assign 1
    Pop
    NewString "load "               ; Out("load " + name + " " + Load(name))
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    StringPlus
    NewString " "
    StringPlus
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    CallHll ADVEngine, Load, 0
    ToString 47
    StringPlus
    CallFunc Out
    PushLocalPage                   ; count = GetLineCount()
    Push 1
    CallHll ADVEngine, GetLineCount, 0
    Assign 1
    Pop
    NewString "lines "              ; Out("lines " + count + " bg " + GetAttribute("背景"))
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    NewString " bg "
    StringPlus
    NewString "背景"
    CallHll ADVEngine, GetAttribute, 0
    StringPlus
    CallFunc Out
    PushLocalPage                   ; i = 0
    Push 2
    Push 0
    Assign 1
    Pop
line:
    PushLocalPage                   ; while (i < count)
    Push 2
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntLess
    JumpIfZero done
    PushLocalPage                   ; kind = GetLineKind(i)
    Push 3
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetLineKind, 0
    Assign 1
    Pop
    PushLocalPage                   ; Out(kind + " " + GetLineText(i))
    Push 3
    Ref 1
    ToString 10
    NewString " "
    StringPlus
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetLineText, 0
    StringPlus
    CallFunc Out
    PushLocalPage                   ; kind 2: the message
    Push 3
    Ref 1
    Push 2
    IntEqualTo
    JumpIfZero notmessage
    NewString "  message "
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetMessageText, 0
    StringPlus
    CallFunc Out
notmessage:
    PushLocalPage                   ; kind 3: the condition
    Push 3
    Ref 1
    Push 3
    IntEqualTo
    JumpIfZero notcondition
    NewString "  if "
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetIFFunctionName, 0
    StringPlus
    NewString " arg "
    StringPlus
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetIFArgument, 0
    StringPlus
    NewString " value "
    StringPlus
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetIFValue, 0
    ToString 10
    StringPlus
    NewString " lower "
    StringPlus
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, IsIFLowerCase, 0
    ToString 47
    StringPlus
    CallFunc Out
notcondition:
    PushLocalPage                   ; kind 1: the call
    Push 3
    Ref 1
    Push 1
    IntEqualTo
    JumpIfZero next
    PushLocalPage                   ; code = GetCallArgTypeCode(i)
    Push 4
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetCallArgTypeCode, 0
    Assign 1
    Pop
    NewString "  call "             ; Out("  call " + GetCallFunctionName(i) + " code " + code)
    PushLocalPage
    Push 2
    Ref 1
    CallHll ADVEngine, GetCallFunctionName, 0
    StringPlus
    NewString " code "
    StringPlus
    PushLocalPage
    Push 4
    Ref 1
    ToString 10
    StringPlus
    CallFunc Out
    PushLocalPage                   ; n = params[GetCallFunctionName(i)]
    Push 2
    Ref 1
    CallHll ADVEngine, GetCallFunctionName, 0
    StringSwitch params
params4:
    PushLocalPage
    Push 5
    Push 4
    Assign 1
    Pop
    Jump counted
params2:
    PushLocalPage
    Push 5
    Push 2
    Assign 1
    Pop
    Jump counted
params0:
    PushLocalPage
    Push 5
    Push 0
    Assign 1
    Pop
counted:
    PushLocalPage                   ; j = 0
    Push 6
    Push 0
    Assign 1
    Pop
argument:
    PushLocalPage                   ; while (j < n)
    Push 6
    Ref 1
    PushLocalPage
    Push 5
    Ref 1
    IntLess
    JumpIfZero next
    NewString "    "                ; Out("    " + j + " " + value + " ok " + ok)
    PushLocalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushLocalPage                   ; switch ((code >> 3 * (n - 1 - j)) & 7)
    Push 4
    Ref 1
    Push 3
    PushLocalPage
    Push 5
    Ref 1
    Push 1
    IntMinus
    PushLocalPage
    Push 6
    Ref 1
    IntMinus
    IntMultiplies
    IntRightShift
    Push 7
    IntBitAnd
    Switch digit
intarg:
    PushLocalPage                   ; ok = GetCallArgInt(iv, i, j)
    Push 7
    PushLocalPage
    Push 8
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 6
    Ref 1
    CallHll ADVEngine, GetCallArgInt, 0
    Assign 1
    Pop
    NewString "int "
    StringPlus
    PushLocalPage
    Push 8
    Ref 1
    ToString 10
    StringPlus
    Jump shown
floatarg:
    PushLocalPage                   ; ok = GetCallArgFloat(fv, i, j)
    Push 7
    PushLocalPage
    Push 9
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 6
    Ref 1
    CallHll ADVEngine, GetCallArgFloat, 0
    Assign 1
    Pop
    NewString "float "
    StringPlus
    PushLocalPage
    Push 9
    Ref 1
    ToString 11
    StringPlus
    Jump shown
boolarg:
    PushLocalPage                   ; ok = GetCallArgBool(bv, i, j)
    Push 7
    PushLocalPage
    Push 10
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 6
    Ref 1
    CallHll ADVEngine, GetCallArgBool, 0
    Assign 1
    Pop
    NewString "bool "
    StringPlus
    PushLocalPage
    Push 10
    Ref 1
    ToString 47
    StringPlus
    Jump shown
stringarg:
    PushLocalPage                   ; ok = GetCallArgString(sv, i, j)
    Push 7
    PushLocalPage
    Push 11
    Ref 1
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 6
    Ref 1
    CallHll ADVEngine, GetCallArgString, 0
    Assign 1
    Pop
    NewString "string "
    StringPlus
    PushLocalPage
    Push 11
    Ref 1
    PageCopy
    StringPlus
    Jump shown
other:
    PushLocalPage
    Push 7
    Push 0
    Assign 1
    Pop
    NewString "other"
    StringPlus
shown:
    NewString " ok "
    StringPlus
    PushLocalPage
    Push 7
    Ref 1
    ToString 47
    StringPlus
    CallFunc Out
    PushLocalPage                   ; ++j
    Push 6
    VariableInc
    Jump argument
next:
    PushLocalPage                   ; ++i
    Push 2
    VariableInc
    Jump line
done:
    Return
    FunctionEnd Walk
