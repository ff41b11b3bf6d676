;; Traces a text, the save folder's path and a number formatted by the Int library, then ends
;; the game.
.main main
.global int value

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
    .hllfunc int AskOkCancel(string text)
    .hllfunc string ReportScriptError(string text)
    .hllfunc void OpenWebPage(string address)
    .hllfunc string GetSaveFolderPath()

.library Int
    .hllfunc string IntFormatDecimal(ref int value, int width)

.function void main at=body
    FunctionStart main
body:
    NewString "hello-trace"
    CallHll system, TraceTextLine, 0
    Pop
    CallHll system, GetSaveFolderPath, 0
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage          ; value = 42
    Push 0
    Push 42
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 3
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
