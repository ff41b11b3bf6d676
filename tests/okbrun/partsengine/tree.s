;; The parts tree through the PartsEngine library: attaching (cycles, numbers below 1, insert
;; positions), SetPartsParent with a parent and with 0, the locked layer parts, and the removals
;; that hand children to the layer's root. Each line traced is "call = result"; tree.golden holds
;; the expected output.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- tree: fresh parts hang under the base layer's root"
    TraceLine
    NewString "GetBaseLayer() = "
    CallHll PartsEngine, GetBaseLayer, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsParent(5) = "
    Push 5
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsParent(7) = "
    Push 7
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    ; AddPartsChild(5, 7)
    Push 5
    Push 7
    CallHll PartsEngine, AddPartsChild, 0
    NewString "GetPartsParent(7) = "
    Push 7
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a cycle and a part under itself change nothing"
    TraceLine
    ; AddPartsChild(7, 5)
    Push 7
    Push 5
    CallHll PartsEngine, AddPartsChild, 0
    NewString "GetPartsParent(5) = "
    Push 5
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    ; AddPartsChild(5, 5)
    Push 5
    Push 5
    CallHll PartsEngine, AddPartsChild, 0
    NewString "GetPartsChildCount(5) = "
    Push 5
    CallHll PartsEngine, GetPartsChildCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a child number below 1"
    TraceLine
    ; AddPartsChild(5, 0)
    Push 5
    Push 0
    CallHll PartsEngine, AddPartsChild, 0
    ; InsertPartsChild(5, 0, -2)
    Push 5
    Push 0
    Push -2
    CallHll PartsEngine, InsertPartsChild, 0
    ; SetPartsParent(0, 5)
    Push 0
    Push 5
    CallHll PartsEngine, SetPartsParent, 0
    NewString "GetPartsChildCount(5) = "
    Push 5
    CallHll PartsEngine, GetPartsChildCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- insert: -3 puts first, 99 appends, and an earlier entry moves"
    TraceLine
    ; AddPartsChild(5, 8)
    Push 5
    Push 8
    CallHll PartsEngine, AddPartsChild, 0
    ; InsertPartsChild(5, -3, 9)
    Push 5
    Push -3
    Push 9
    CallHll PartsEngine, InsertPartsChild, 0
    ; InsertPartsChild(5, 99, 10)
    Push 5
    Push 99
    Push 10
    CallHll PartsEngine, InsertPartsChild, 0
    NewString "GetPartsChildAt(5, 0) = "
    Push 5
    Push 0
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 1) = "
    Push 5
    Push 1
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 2) = "
    Push 5
    Push 2
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 3) = "
    Push 5
    Push 3
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    ; InsertPartsChild(5, 1, 10)
    Push 5
    Push 1
    Push 10
    CallHll PartsEngine, InsertPartsChild, 0
    NewString "GetPartsChildAt(5, 0) = "
    Push 5
    Push 0
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 1) = "
    Push 5
    Push 1
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 2) = "
    Push 5
    Push 2
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 3) = "
    Push 5
    Push 3
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, -1) = "
    Push 5
    Push -1
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildAt(5, 4) = "
    Push 5
    Push 4
    CallHll PartsEngine, GetPartsChildAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildIndex(5, 8) = "
    Push 5
    Push 8
    CallHll PartsEngine, GetPartsChildIndex, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildIndex(5, 11) = "
    Push 5
    Push 11
    CallHll PartsEngine, GetPartsChildIndex, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildIndex(0, 8) = "
    Push 0
    Push 8
    CallHll PartsEngine, GetPartsChildIndex, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "HasPartsChild(5, 9) = "
    Push 5
    Push 9
    CallHll PartsEngine, HasPartsChild, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "HasPartsChild(5, 11) = "
    Push 5
    Push 11
    CallHll PartsEngine, HasPartsChild, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- SetPartsParent"
    TraceLine
    ; SetPartsParent(11, 5)
    Push 11
    Push 5
    CallHll PartsEngine, SetPartsParent, 0
    NewString "GetPartsParent(11) = "
    Push 11
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildCount(5) = "
    Push 5
    CallHll PartsEngine, GetPartsChildCount, 0
    ToString 10
    StringPlus
    TraceLine
    ; SetPartsParent(11, 0)
    Push 11
    Push 0
    CallHll PartsEngine, SetPartsParent, 0
    NewString "GetPartsParent(11) = "
    Push 11
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildCount(5) = "
    Push 5
    CallHll PartsEngine, GetPartsChildCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the base layer's own parts are locked"
    TraceLine
    ; SetPartsParent(1000010002, 0)
    Push 1000010002
    Push 0
    CallHll PartsEngine, SetPartsParent, 0
    ; SetPartsParent(1000010000, 0)
    Push 1000010000
    Push 0
    CallHll PartsEngine, SetPartsParent, 0
    NewString "GetPartsParent(1000010002) = "
    Push 1000010002
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- RemovePartsChild re-attaches to the layer root"
    TraceLine
    ; RemovePartsChild(5, 9)
    Push 5
    Push 9
    CallHll PartsEngine, RemovePartsChild, 0
    NewString "GetPartsParent(9) = "
    Push 9
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "HasPartsChild(5, 9) = "
    Push 5
    Push 9
    CallHll PartsEngine, HasPartsChild, 0
    ToString 47
    StringPlus
    TraceLine
    ; RemovePartsChild(5, 9)
    Push 5
    Push 9
    CallHll PartsEngine, RemovePartsChild, 0
    NewString "GetPartsParent(9) = "
    Push 9
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    ; RemovePartsChildren(5)
    Push 5
    CallHll PartsEngine, RemovePartsChildren, 0
    NewString "GetPartsChildCount(5) = "
    Push 5
    CallHll PartsEngine, GetPartsChildCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsParent(7) = "
    Push 7
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsParent(8) = "
    Push 8
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsParent(10) = "
    Push 10
    CallHll PartsEngine, GetPartsParent, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsChildIndex(5, 7) = "
    Push 5
    Push 7
    CallHll PartsEngine, GetPartsChildIndex, 0
    ToString 10
    StringPlus
    TraceLine
    ; RemovePartsChild(1000010002, 9)
    Push 1000010002
    Push 9
    CallHll PartsEngine, RemovePartsChild, 0
    NewString "HasPartsChild(1000010002, 9) = "
    Push 1000010002
    Push 9
    CallHll PartsEngine, HasPartsChild, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
