;; PartsView_SetCG: a CG by name with its deform; a CG the CG manager does not know fails with
;; its trace line and keeps the old one; the same name and deform again succeed; a slot outside 0..3
;; fails and changes nothing. CGs: small (40 x 30) and wide (200 x 100), written by cgpack.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- a CG, then one the CG manager does not know: the old CG stays"
    TraceLine
    NewString "PartsView_SetCG(10, \"small\", 1, 1) = "
    Push 10
    NewString "small"
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetCG(10, \"nothing\", 0, 1) = "
    Push 10
    NewString "nothing"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the same name and deform again"
    TraceLine
    NewString "PartsView_SetCG(10, \"small\", 1, 1) = "
    Push 10
    NewString "small"
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- another slot, then slots that do not exist: nothing changes, nothing is made"
    TraceLine
    NewString "PartsView_SetCG(10, \"wide\", 0, 2) = "
    Push 10
    NewString "wide"
    Push 0
    Push 2
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 2) = "
    Push 10
    Push 2
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsKind(10, 19, 3)
    Push 10
    Push 19
    Push 3
    CallHll PartsEngine, SetPartsKind, 0
    NewString "PartsView_SetCG(10, \"wide\", 0, 4) = "
    Push 10
    NewString "wide"
    Push 0
    Push 4
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetCG(10, \"wide\", 0, -1) = "
    Push 10
    NewString "wide"
    Push 0
    Push -1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 3) = "
    Push 10
    Push 3
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetCG(11, \"small\", 0, 4) = "
    Push 11
    NewString "small"
    Push 0
    Push 4
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(11) = "
    Push 11
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- part 0 and an empty name"
    TraceLine
    NewString "PartsView_SetCG(0, \"small\", 0, 1) = "
    Push 0
    NewString "small"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(0) = "
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetCG(10, \"\", 0, 1) = "
    Push 10
    NewString ""
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a CG on a text slot makes it a CG sprite"
    TraceLine
    ; SetPartsKind(12, 19, 1)
    Push 12
    Push 19
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
    NewString "PartsView_SetCG(12, \"wide\", 0, 1) = "
    Push 12
    NewString "wide"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(12, 1) = "
    Push 12
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
