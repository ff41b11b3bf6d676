;; Sprite kinds 19 (text) and 24 (construction), which the GUI engine's start registers, through
;; SetPartsKind and GetPartsKind; then a restart: no part of the first run exists after it. The
;; first run (no phase file) leaves the phase file behind.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/vsfile.s"

.function void main at=body
    FunctionStart main
body:
    NewString "parts-phase.vsf"
    CallHll VSFile, OpenVSFileForRead, 0
    JumpIfNotZero second
    NewString "parts-phase.vsf"
    CallHll VSFile, OpenVSFileForWrite, 0
    Pop
    Push 1
    CallHll VSFile, WriteVSInt, 0
    Pop
    CallHll VSFile, CloseVSFile, 0
    Pop
    NewString "-- first run"
    TraceLine
    ; SetPartsKind(10, 19, 1)
    Push 10
    Push 19
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsKind(10, 24, 1)
    Push 10
    Push 24
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsKind(11, 24, 3)
    Push 11
    Push 24
    Push 3
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(11, 3) = "
    Push 11
    Push 3
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsKind(12, 19, 1)
    Push 12
    Push 19
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "GetPartsKind(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "ExistsParts(10) = "
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    CallHll system, RestartGame, 0
    Return
second:
    CallHll VSFile, CloseVSFile, 0
    Pop
    NewString "-- after the restart"
    TraceLine
    NewString "ExistsParts(10) = "
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(11) = "
    Push 11
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(12) = "
    Push 12
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
