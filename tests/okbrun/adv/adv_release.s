;; The ADV engine in a released game (no debug-information file): scenario functions come only
;; from the compiled archive codeSF.zpk. Walks "Opening" (variables from the script's globals,
;; missing arguments from Show's defaults), then two names the archive lacks, and loads from a
;; file, which a released game ignores. Collects its lines and shows them in one ShowErrorBox.
.main main
.global string who
.global int count
.global float rate
.global bool shown
.global string log

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/advengine.s"
.include "walk.s"

.function void Out at=out
    .param string text
    FunctionStart Out
out:
    PushGlobalPage                  ; log += text + "\n"
    Push 4
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    NewString "\n"
    StringPlus
    StringPlusAssign
    Pop
    Return
    FunctionEnd Out

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage                  ; log = ""
    Push 4
    NewString ""
    Assign 1
    Pop
    PushGlobalPage                  ; who = "global"; count = 5; rate = 0.25; shown = true
    Push 0
    NewString "global"
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push 5
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    Push f:0.25
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 1
    Assign 1
    Pop
    NewString "Opening"
    CallFunc Walk
    NewString "Broken"
    CallFunc Walk
    NewString "Missing"
    CallFunc Walk
    NewString "from file "          ; LoadFromFile: true, nothing loaded
    NewString "scenario.txt"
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
    PushGlobalPage                  ; ShowErrorBox(log)
    Push 4
    Ref 1
    PageCopy
    CallHll system, ShowErrorBox, 0
    Pop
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
