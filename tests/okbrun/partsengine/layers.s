;; PartsEngine layers on a fresh engine: the numbers pushed layers take (auxiliary part first,
;; root second), the stack's readers, the current layer, a blocked delete, and PopLayer's
;; collection of user values; each result traced as "label=value". An array argument hands the
;; library a reference of its own (PageInc), which the call gives back.
.include "../../../tools/okbasm/include/macros.s"
.main main
.global array<int> values

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    ; a fresh engine: the base layer only, nothing stacked
    NewString "empty-at="
    Push -1
    CallHll PartsEngine, GetLayerAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "empty-count="
    CallHll PartsEngine, GetLayerCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "base="
    CallHll PartsEngine, GetBaseLayer, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "first="
    Push 0
    CallHll PartsEngine, PushLayer, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "second="
    Push 0
    CallHll PartsEngine, PushLayer, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count="
    CallHll PartsEngine, GetLayerCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at-current="
    Push -1
    CallHll PartsEngine, GetLayerAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at-0="
    Push 0
    CallHll PartsEngine, GetLayerAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "past-top="
    Push 9
    CallHll PartsEngine, GetLayerAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "index-first="
    Push 1000010003
    CallHll PartsEngine, GetLayerIndex, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "index-none="
    Push 12345
    CallHll PartsEngine, GetLayerIndex, 0
    ToString 10
    StringPlus
    TraceLine
    ; parts made now hang under the current layer, the first
    Push 1000010003
    CallHll PartsEngine, SetCurrentLayer, 0
    NewString "current="
    CallHll PartsEngine, GetCurrentLayer, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 7
    Push -1
    CallHll PartsEngine, SetPartsUserValues, 0
    Push 21
    Push 8
    Push -1
    CallHll PartsEngine, SetPartsUserValues, 0
    ; an unknown root: the topmost layer serves
    Push 12345
    CallHll PartsEngine, SetCurrentLayer, 0
    NewString "unknown-current="
    CallHll PartsEngine, GetCurrentLayer, 0
    ToString 10
    StringPlus
    TraceLine
    ; a layer's own part is blocked and stays
    Push 1000010003
    CallHll PartsEngine, DeleteParts, 0
    NewString "root-kept="
    Push 1000010003
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    ; popping the first layer collects its parts' user values
    PushGlobalPage
    Push 0
    Push 3
    ArrayAlloc 1
    Pop
    GlobalRefArg 0
    Push 1000010003
    CallHll PartsEngine, PopLayer, 0
    NewString "after-pop="
    CallHll PartsEngine, GetLayerCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "values="
    PushGlobal 0
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    NewString "value-0="
    AppendGlobalElement 0, 0
    TraceLine
    NewString "value-1="
    AppendGlobalElement 0, 1
    TraceLine
    NewString "part-gone="
    Push 20
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "root-gone="
    Push 1000010003
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    ; the last layer stays, and the array is left alone
    PushGlobalPage
    Push 0
    Push 3
    ArrayAlloc 1
    Pop
    GlobalRefArg 0
    Push 1000010005
    CallHll PartsEngine, PopLayer, 0
    NewString "last-stays="
    CallHll PartsEngine, GetLayerCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "untouched="
    PushGlobal 0
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    ; the freed numbers serve again; a push above a named layer; moves
    NewString "third="
    Push 0
    CallHll PartsEngine, PushLayer, 0
    ToString 10
    StringPlus
    TraceLine
    Push 1000010003
    Push 0
    CallHll PartsEngine, MoveLayer, 0
    NewString "moved-at-0="
    Push 0
    CallHll PartsEngine, GetLayerAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fourth="
    Push 1000010003
    CallHll PartsEngine, PushLayer, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "index-fourth="
    Push 1000010007
    CallHll PartsEngine, GetLayerIndex, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "index-second="
    Push 1000010005
    CallHll PartsEngine, GetLayerIndex, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
