;; The ADV engine in debug mode: okbasm writes code.DebugA beside the script, which puts the
;; runner in debug mode and holds the named values below, read before the script's globals.
;; Scenario text comes from DebugData\01_First\SF (cp932). Walks "Opening", then "Broken" (its
;; syntax error shows the box and starts the editor of codeEX.ex), then a name found nowhere;
;; lists the functions of a file and loads one from it. Prints with TraceTextLine.
.main main
.global string who
.global int count
.global float rate
.global bool shown
.global array<string> names

.named string who = "named"
.named int count = 9
.named float rate = 2.5
.named bool shown = false

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/advengine.s"
.include "walk.s"

.function void Out at=out
    .param string text
    FunctionStart Out
out:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    CallHll system, TraceTextLine, 0
    Pop
    Return
    FunctionEnd Out

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage                  ; who = "global"; count = 5 (the named values win)
    Push 0
    NewString "global"
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 5
    Assign 1
    Pop
    NewString "Opening"
    CallFunc Walk
    NewString "Broken"
    CallFunc Walk
    NewString "Missing"
    CallFunc Walk
    PushGlobalPage                  ; names = new array<string>[0]
    Push 4
    Push 0
    ArrayAlloc 1
    Pop
    NewString "DebugData\\01_First\\SF\\scene.txt"     ; ListFunctions(file, names)
    PushGlobalPage
    Push 4
    Ref 1
    CallHll ADVEngine, ListFunctions, 0
    NewString "functions "
    PushGlobalPage
    Push 4
    Ref 1
    ArrayNumof
    ToString 10
    StringPlus
    NewString " first "
    StringPlus
    PushGlobalPage
    Push 4
    Ref 1
    Push 0
    Ref 1
    PageCopy
    StringPlus
    CallFunc Out
    NewString "from file "          ; LoadFromFile(file, "Opening")
    NewString "DebugData\\01_First\\SF\\scene.txt"
    NewString "Opening"
    CallHll ADVEngine, LoadFromFile, 0
    ToString 47
    StringPlus
    NewString " lines "
    StringPlus
    CallHll ADVEngine, GetLineCount, 0
    ToString 10
    StringPlus
    CallFunc Out
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

;; What the scenario calls. Only their parameters matter: the engine reads types and defaults.
.function void Show
    .param string name
    .param int count = 1
    .param float scale = 1.0
    .param bool flip = false
.function void SetFlag
    .param string flag
    .param int value
.function int CheckFlag
    .param string flag

.include "../../../tools/okbasm/include/callbacks.s"
