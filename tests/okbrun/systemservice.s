;; SystemService across a restart, with InstallInfo and DravinModelEngine. The first run (told
;; apart by WasRestarted, whose fallback would be true) stores a variable in each table, takes
;; close requests and restarts; the second finds the queue empty and the flag clear, the
;; variables kept, then traces the game's name, the start-up token (set as tamsel sets it), the
;; install kind from the ini's RegName and the models' update, and ends the game.
.include "../../tools/okbasm/include/macros.s"
.main main
.global int value

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.include "../../tools/okbasm/include/systemservice.s"

.include "../../tools/okbasm/include/installinfo.s"

.include "../../tools/okbasm/include/dravinmodelengine.s"

.function void main at=body
    FunctionStart main
body:
    CallHll SystemService, WasRestarted, 0
    JumpIfNotZero second
    NewString "first-run"
    TraceLine
    NewString "keep"
    NewString "kept-value"
    CallHll SystemService, SetSystemVariable, 0
    NewString "keep"
    NewString "second-table"
    CallHll SystemService, SetSystemVariable2, 0
    Push 1
    CallHll SystemService, SetScriptTakesCloseRequests, 0
    CallHll SystemService, GetScriptTakesCloseRequests, 0
    JumpIfZero bad
    NewString "takes-close-requests"
    TraceLine
    CallHll system, RestartGame, 0
    Return
second:
    NewString "second-run"
    TraceLine
    CallHll SystemService, HasMessage, 0
    JumpIfNotZero bad
    CallHll SystemService, GetScriptTakesCloseRequests, 0
    JumpIfNotZero bad
    NewString "queue-empty-flag-clear"
    TraceLine
    NewString "keep"
    CallHll SystemService, GetSystemVariable, 0
    TraceLine
    NewString "keep"
    CallHll SystemService, GetSystemVariable2, 0
    TraceLine
    CallHll SystemService, GetGameName, 0
    TraceLine
    CallHll SystemService, GetStartupToken, 0
    TraceLine
    PushGlobalPage          ; value = InstallInfo.GetInstallKind()
    Push 0
    CallHll InstallInfo, GetInstallKind, 0
    Assign 1
    Pop
    PushGlobalPage          ; TraceTextLine(Int.IntFormatDecimal(value, 5))
    Push 0
    Push 5
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    CallHll DravinModelEngine, UpdateModels, 0
    JumpIfZero bad
    NewString "models-updated"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
bad:
    NewString "systemservice-failed"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
