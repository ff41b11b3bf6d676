;; Reads settings of the game's main EX file (codeEX.ex, written by exbin at build time) through
;; the MainEXFile library on handle 0, traces them, then ends the game.
.main main
.global int score

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

;; Functions are numbered by their place here, so every one up to the last used is declared.
.include "../../tools/okbasm/include/mainexfile.s"

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage          ; score = MainEXFile.GetInt("Score", -1, 0)
    Push 0
    NewString "Score"
    Push -1
    Push 0
    CallHll MainEXFile, GetInt, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine("score=" + Int.IntFormatDecimal(score, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    NewString "Title"       ; TraceTextLine(MainEXFile.GetString("Title", "no-title", 0))
    NewString "no-title"
    Push 0
    CallHll MainEXFile, GetString, 0
    CallHll system, TraceTextLine, 0
    Pop
    NewString "Missing"     ; a key the file lacks gives the default
    NewString "default-text"
    Push 0
    CallHll MainEXFile, GetString, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
