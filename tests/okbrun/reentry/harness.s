;; Script code that runs from inside the parts engine and changes what called it. The case file
;; that includes this defines four macros: Setup (the scene before), Trigger (the call during
;; which the engine runs the script's code: a text build asks the message-speed callback), Action
;; (what that callback does, once) and Check (the traces after). Part 10 is a message window in
;; most cases. Each result is traced as "label=value"; "done" ends a run that survived.
.include "../../../tools/okbasm/include/macros.s"
.main main
.global int armed               ; 0: the callback acts once while set
.global array<int> img          ; 1
.global array<int> values       ; 2
.global int layer               ; 3

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

; Traces "label=" and the part's kind (state 1), or whether it exists.
.macro TraceKind label, part
    NewString "{label}="
    Push {part}
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
.endm
.macro TraceExists label, part
    NewString "{label}="
    Push {part}
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
.endm

; Part 10 a message window with a text to build.
.macro MakeWindow
    Push 10
    NewString "abc"
    Push 1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
.endm

.macro Frame
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
.endm

.function void message at=message_body
    .param int number
    .param int count
    .param string text
    FunctionStart message
message_body:
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate" at=rate_body
    FunctionStart "message::detail::GetMessageSpeedRate"
rate_body:
    PushGlobal 0
    JumpIfZero rate_done
    SetGlobal 0, 0
    NewString "callback"
    TraceLine
    Action
rate_done:
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor" at=colour_body
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
colour_body:
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage
    Push 1
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 2
    Push 1
    ArrayAlloc 1
    Pop
    Setup
    SetGlobal 0, 1
    Trigger
    Check
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main
