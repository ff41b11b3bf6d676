;; The runner's log window from a script: set its folder and title, open it, add text, close
;; it (which saves its placement as logwin\LogViewerWindowPos.sav), open it again, clear it and
;; close it, tracing whether it is open after each step.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/fileoperation.s"
.include "../../../tools/okbasm/include/tessicklogviewer.s"

.function void main at=body
    FunctionStart main
body:
    NewString "logwin"              ; the placement file's folder, without a file in it
    CallHll FileOperation, CreateFolder, 0
    Pop
    NewString "logwin\\LogViewerWindowPos.sav"
    CallHll FileOperation, DeleteFile, 0
    Pop
    NewString "logwin"
    CallHll TessickLogViewer, SetFolder, 0
    NewString "Log test"
    CallHll TessickLogViewer, SetTitle, 0
    NewString "before="
    CallHll TessickLogViewer, IsOpen, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "open="
    CallHll TessickLogViewer, Open, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "opened="
    CallHll TessickLogViewer, IsOpen, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add="
    NewString "first line\nsecond"
    CallHll TessickLogViewer, AddText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "saved-early="
    NewString "logwin\\LogViewerWindowPos.sav"
    CallHll FileOperation, ExistsFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "close="
    CallHll TessickLogViewer, Close, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "closed="
    CallHll TessickLogViewer, IsOpen, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "placement="
    NewString "logwin\\LogViewerWindowPos.sav"
    CallHll FileOperation, ExistsFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "reopen="
    CallHll TessickLogViewer, Open, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "reopened="
    CallHll TessickLogViewer, IsOpen, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "clear="
    CallHll TessickLogViewer, Clear, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "close-again="
    CallHll TessickLogViewer, Close, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "end="
    CallHll TessickLogViewer, IsOpen, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
