;; Message skip, the backlog and the output log end to end. The game has ten messages and the
;; save-name prefix "t_" (codeEX.ex). Each run first traces what the last one left: messages 3, 9
;; and 4 read, the mark "route" (stamp 1, at least 5), and the backlog restored from the
;; script-global save "backlog.sav" (group Backlog). Then it marks 3 and 9 read (10 lies outside),
;; records the mark, fills the backlog and saves its image into the global, calls OutputLog
;; without a log viewer, and ends the game, which writes t_MsgSkip.msk.
.include "../../../tools/okbasm/include/macros.s"
.main main
.objgroup Backlog
.global array<int> backlog group=Backlog
.global int count

.message "m0"
.message "m1"
.message "m2"
.message "m3"
.message "m4"
.message "m5"
.message "m6"
.message "m7"
.message "m8"
.message "m9"

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/msgskip.s"
.include "../../../tools/okbasm/include/grenlowadvloglist.s"
.include "../../../tools/okbasm/include/outputlog.s"

.function void main at=body
    FunctionStart main
body:
    PushGlobalPage                  ; backlog = new array<int>[0]
    Push 0
    Push 0
    ArrayAlloc 1
    Pop
    NewString "read3="              ; what the last run left
    Push 3
    CallHll MsgSkip, IsRead, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "read9="
    Push 9
    CallHll MsgSkip, IsRead, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "read4="
    Push 4
    CallHll MsgSkip, IsRead, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "mark="
    NewString "route"
    Push 1
    Push 5
    CallHll MsgSkip, HasMark, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "msgskip"             ; the backlog image from the script-global save
    NewString "backlog.sav"
    NewString "Backlog"
    PushGlobalPage
    Push 1
    CallHll system, LoadGlobalGroup, 0
    Pop
    NewString "backlog-load="
    PushGlobal 0
    CallHll GrenlowADVLogList, Load, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "entries="
    CallHll GrenlowADVLogList, GetEntryCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "line0=["
    Push 0
    Push 0
    CallHll GrenlowADVLogList, GetLine, 0
    StringPlus
    NewString "]"
    StringPlus
    TraceLine
    NewString "pair0=["
    Push 0
    Push 0
    CallHll GrenlowADVLogList, GetPairSecond, 0
    StringPlus
    NewString "]"
    StringPlus
    TraceLine
    NewString "line1=["
    Push 1
    Push 0
    CallHll GrenlowADVLogList, GetLine, 0
    StringPlus
    NewString "]"
    StringPlus
    TraceLine

    Push 3                          ; this run's reading
    CallHll MsgSkip, SetRead, 0
    Push 9
    CallHll MsgSkip, SetRead, 0
    Push 10
    CallHll MsgSkip, SetRead, 0
    NewString "route"
    Push 1
    Push 5
    CallHll MsgSkip, RecordMark, 0
    NewString "route"
    Push 1
    Push 2
    CallHll MsgSkip, RecordMark, 0
    CallHll GrenlowADVLogList, Reset, 0
    NewString "hello "
    NewString "scene1"
    CallHll GrenlowADVLogList, AddText, 0
    NewString "world"
    NewString "scene1"
    CallHll GrenlowADVLogList, AddText, 0
    NewString "voice"
    NewString "v001"
    CallHll GrenlowADVLogList, AddPair, 0
    NewString "bye"
    NewString "scene2"
    CallHll GrenlowADVLogList, AddText, 0
    NewString "backlog-save="
    PushGlobal 0
    CallHll GrenlowADVLogList, Save, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "global-save="
    NewString "msgskip"
    NewString "backlog.sav"
    NewString "Backlog"
    PushGlobalPage
    Push 1
    CallHll system, SaveGlobalGroup, 0
    ToString 10
    StringPlus
    TraceLine

    NewString "channel="            ; no log viewer: neutral answers
    NewString "script"
    CallHll OutputLog, AddChannel, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    NewString "to nobody"
    CallHll OutputLog, Write, 0
    Push 0
    CallHll OutputLog, Clear, 0
    NewString "log-save="
    Push 0
    NewString "log.txt"
    CallHll OutputLog, SaveToFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "log-name="
    Push 0
    NewString "x"
    CallHll OutputLog, AppendSaveName, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
