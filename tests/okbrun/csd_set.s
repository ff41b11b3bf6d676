;; Sets CommonSystemData values and ends the game, which writes CommonSystemData.sav.
.main main

.include "../../tools/okbasm/include/system.s"

.include "../../tools/okbasm/include/int.s"

.include "../../tools/okbasm/include/commonsystemdata.s"

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "okbrun"
    Push 4242
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
