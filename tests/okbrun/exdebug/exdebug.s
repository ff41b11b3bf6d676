;; Reads three keys of the main EX list (handle 0) and traces them: Override comes from the text
;; in DebugData\01_First\EX (in front of codeEX.ex), Filled only from DebugData\02_Last\EX
;; (behind it), Kept from codeEX.ex although 02_Last\EX has it too.
.main main
.global int value

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/int.s"
.include "../../../tools/okbasm/include/mainexfile.s"

.function void main at=body
    FunctionStart main
body:
    NewString "override"       ; TraceTextLine("override")
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage          ; value = MainEXFile.GetInt("Override", -1, 0)
    Push 0
    NewString "Override"
    Push -1
    Push 0
    CallHll MainEXFile, GetInt, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    NewString "filled"       ; TraceTextLine("filled")
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage          ; value = MainEXFile.GetInt("Filled", -1, 0)
    Push 0
    NewString "Filled"
    Push -1
    Push 0
    CallHll MainEXFile, GetInt, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    NewString "kept"       ; TraceTextLine("kept")
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage          ; value = MainEXFile.GetInt("Kept", -1, 0)
    Push 0
    NewString "Kept"
    Push -1
    Push 0
    CallHll MainEXFile, GetInt, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
