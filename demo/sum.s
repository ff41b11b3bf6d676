; The bundled demo: sums 1..10, shows the sum through the system library's error box and ends
; the game. Assembled into code.okb at build time; run it with okbrun.
.main main

; The system library's functions are called by their position in this list.
.library system
    .hllfunc bool ResumeSave(string key, string name, ref int result)
    .hllfunc void ResumeLoad(string key, string name)
    .hllfunc void PumpWindowMessages()
    .hllfunc void EndGame(int code)
    .hllfunc void RestartGame()
    .hllfunc bool QueryDebugMode()
    .hllfunc bool ResumeWriteComment(string key, string name, array<string> comments)
    .hllfunc bool ResumeReadComment(string key, string name, array<string> comments)
    .hllfunc bool SaveGlobalGroup(string key, string file, string group, ref int count)
    .hllfunc bool LoadGlobalGroup(string key, string file, string group, ref int count)
    .hllfunc bool ResumeImageExists(string name)
    .hllfunc bool ResumeImageDelete(string name)
    .hllfunc bool ResumeImageCopy(string to, string from)
    .hllfunc void SleepMilliseconds(int ms)
    .hllfunc string TraceText(string text)
    .hllfunc string TraceTextLine(string text)
    .hllfunc string ShowErrorBox(string text)

.function void main at=body
    .local int i
    .local int total
    FunctionStart main
body:
    PushLocalPage           ; i = 1
    Push 0
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage           ; while (i <= 10)
    Push 0
    Ref 1
    Push 10
    IntLessEqual
    JumpIfZero done
    PushLocalPage           ; total += i
    Push 1
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage           ; ++i
    Push 0
    VariableInc
    Jump loop
done:
    PushLocalPage           ; ShowErrorBox(string(total))
    Push 1
    Ref 1
    ToString 10
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0                  ; EndGame(0): nothing after it runs
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

; The message callbacks every script provides; the demo shows no messages.
.function void message
    .param int number
    .param int count
    .param string text
    FunctionStart message
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate"
    FunctionStart "message::detail::GetMessageSpeedRate"
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor"
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
