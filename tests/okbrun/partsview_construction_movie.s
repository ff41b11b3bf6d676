;; The parts view's construction steps, movies, loading state and state sounds end to end: each
;; line traced is "call = result" (references and arrays after it); constructionmovie/ holds the
;; expected output and the sound capture's levels. A step travels as four arrays: ints[40],
;; floats[2], strings[2], vertices. Sections: construction (parts 20-22), state sounds and
;; loading (parts 40, 41), movies (parts 30, 31).
.include "../../tools/okbasm/include/macros.s"
.main main
.global int i0
.global int i1
.global int i2
.global int i3
.global array<int> ints
.global array<float> floats
.global array<string> strs
.global array<int> verts
.global array<int> shortints
.global array<string> onestr
.global array<int> rints
.global array<float> rfloats
.global array<string> rstrs
.global array<int> rverts

.include "../../tools/okbasm/include/system.s"
.include "../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- construction: two steps (a 64 x 32 surface, a red fill) on part 20"
    TraceLine
    PushGlobalPage
    Push 4
    Push 40
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 5
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 6
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 7
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 10
    Push 40
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 11
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 12
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 13
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 8
    Push 39
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 9
    Push 1
    ArrayAlloc 1
    Pop
    NewString "PartsView_ClearConstructionProcess(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_ClearConstructionProcess, 0
    ToString 47
    StringPlus
    TraceLine
    PushGlobal 4
    Push 0
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 2
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 3
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 4
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 5
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 6
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 7
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 8
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 9
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 10
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 11
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 12
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 13
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 14
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 15
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 16
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 17
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 18
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 19
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 20
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 21
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 22
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 23
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 24
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 25
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 26
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 27
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 28
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 29
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 30
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 31
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 32
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 33
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 34
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 35
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 36
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 37
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 38
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 39
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 0
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 1
    Assign 1
    Pop
    PushGlobal 4
    Push 6
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 7
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 10
    Push 64
    Assign 1
    Pop
    PushGlobal 4
    Push 11
    Push 32
    Assign 1
    Pop
    PushGlobal 4
    Push 12
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 13
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 14
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 15
    Push 0
    Assign 1
    Pop
    Push 20
    GlobalRefArg 4
    GlobalRefArg 5
    GlobalRefArg 6
    GlobalRefArg 7
    Push 1
    CallHll PartsEngine, PartsView_AddConstructionProcess, 0
    NewString "PartsView_AddConstructionProcess(20, ints, floats, strs, verts, 1)"
    TraceLine
    PushGlobal 4
    Push 0
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 2
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 3
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 4
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 5
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 6
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 7
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 8
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 9
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 10
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 11
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 12
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 13
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 14
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 15
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 16
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 17
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 18
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 19
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 20
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 21
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 22
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 23
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 24
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 25
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 26
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 27
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 28
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 29
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 30
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 31
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 32
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 33
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 34
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 35
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 36
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 37
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 38
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 39
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 0
    Push 3
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 1
    Assign 1
    Pop
    PushGlobal 4
    Push 6
    Push 8
    Assign 1
    Pop
    PushGlobal 4
    Push 7
    Push 4
    Assign 1
    Pop
    PushGlobal 4
    Push 10
    Push 24
    Assign 1
    Pop
    PushGlobal 4
    Push 11
    Push 12
    Assign 1
    Pop
    PushGlobal 4
    Push 12
    Push 255
    Assign 1
    Pop
    PushGlobal 4
    Push 13
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 14
    Push 0
    Assign 1
    Pop
    PushGlobal 4
    Push 15
    Push 255
    Assign 1
    Pop
    Push 20
    GlobalRefArg 4
    GlobalRefArg 5
    GlobalRefArg 6
    GlobalRefArg 7
    Push 1
    CallHll PartsEngine, PartsView_AddConstructionProcess, 0
    NewString "PartsView_AddConstructionProcess(20, ints, floats, strs, verts, 1)"
    TraceLine
    NewString "PartsView_GetConstructionProcessCount(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcessCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsKind(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- index 5 of 2: the fields of a default record, the vertex array emptied"
    TraceLine
    Push 20
    Push 5
    GlobalRefArg 10
    GlobalRefArg 11
    GlobalRefArg 12
    GlobalRefArg 13
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcess, 0
    NewString "PartsView_GetConstructionProcess(20, 5, rints, rfloats, rstrs, rverts, 1)"
    TraceLine
    NewString "ints = "
    AppendGlobalElement 10, 0
    NewString " "
    StringPlus
    AppendGlobalElement 10, 1
    NewString " "
    StringPlus
    AppendGlobalElement 10, 2
    NewString " "
    StringPlus
    AppendGlobalElement 10, 3
    NewString " "
    StringPlus
    AppendGlobalElement 10, 4
    NewString " "
    StringPlus
    AppendGlobalElement 10, 5
    NewString " "
    StringPlus
    AppendGlobalElement 10, 6
    NewString " "
    StringPlus
    AppendGlobalElement 10, 7
    NewString " "
    StringPlus
    AppendGlobalElement 10, 8
    NewString " "
    StringPlus
    AppendGlobalElement 10, 9
    NewString " "
    StringPlus
    AppendGlobalElement 10, 10
    NewString " "
    StringPlus
    AppendGlobalElement 10, 11
    NewString " "
    StringPlus
    AppendGlobalElement 10, 12
    NewString " "
    StringPlus
    AppendGlobalElement 10, 13
    NewString " "
    StringPlus
    AppendGlobalElement 10, 14
    NewString " "
    StringPlus
    AppendGlobalElement 10, 15
    NewString " "
    StringPlus
    AppendGlobalElement 10, 16
    NewString " "
    StringPlus
    AppendGlobalElement 10, 17
    NewString " "
    StringPlus
    AppendGlobalElement 10, 18
    NewString " "
    StringPlus
    AppendGlobalElement 10, 19
    NewString " "
    StringPlus
    AppendGlobalElement 10, 20
    NewString " "
    StringPlus
    AppendGlobalElement 10, 21
    NewString " "
    StringPlus
    AppendGlobalElement 10, 22
    NewString " "
    StringPlus
    AppendGlobalElement 10, 23
    NewString " "
    StringPlus
    AppendGlobalElement 10, 24
    NewString " "
    StringPlus
    AppendGlobalElement 10, 25
    NewString " "
    StringPlus
    AppendGlobalElement 10, 26
    NewString " "
    StringPlus
    AppendGlobalElement 10, 27
    NewString " "
    StringPlus
    AppendGlobalElement 10, 28
    NewString " "
    StringPlus
    AppendGlobalElement 10, 29
    NewString " "
    StringPlus
    AppendGlobalElement 10, 30
    NewString " "
    StringPlus
    AppendGlobalElement 10, 31
    NewString " "
    StringPlus
    AppendGlobalElement 10, 32
    NewString " "
    StringPlus
    AppendGlobalElement 10, 33
    NewString " "
    StringPlus
    AppendGlobalElement 10, 34
    NewString " "
    StringPlus
    AppendGlobalElement 10, 35
    NewString " "
    StringPlus
    AppendGlobalElement 10, 36
    NewString " "
    StringPlus
    AppendGlobalElement 10, 37
    NewString " "
    StringPlus
    AppendGlobalElement 10, 38
    NewString " "
    StringPlus
    AppendGlobalElement 10, 39
    TraceLine
    NewString "floats = "
    PushGlobal 11
    Push 0
    Ref 1
    ToString 11
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 11
    Push 1
    Ref 1
    ToString 11
    StringPlus
    TraceLine
    NewString "strings = "
    NewString "["
    StringPlus
    PushGlobal 12
    Push 0
    Ref 1
    PageCopy
    StringPlus
    NewString "] ["
    StringPlus
    PushGlobal 12
    Push 1
    Ref 1
    PageCopy
    StringPlus
    NewString "]"
    StringPlus
    NewString ""
    StringPlus
    TraceLine
    NewString "vertices = "
    PushGlobal 13
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    NewString "-- index 1 reads back the fill"
    TraceLine
    Push 20
    Push 1
    GlobalRefArg 10
    GlobalRefArg 11
    GlobalRefArg 12
    GlobalRefArg 13
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcess, 0
    NewString "PartsView_GetConstructionProcess(20, 1, rints, rfloats, rstrs, rverts, 1)"
    TraceLine
    NewString "ints = "
    AppendGlobalElement 10, 0
    NewString " "
    StringPlus
    AppendGlobalElement 10, 1
    NewString " "
    StringPlus
    AppendGlobalElement 10, 2
    NewString " "
    StringPlus
    AppendGlobalElement 10, 3
    NewString " "
    StringPlus
    AppendGlobalElement 10, 4
    NewString " "
    StringPlus
    AppendGlobalElement 10, 5
    NewString " "
    StringPlus
    AppendGlobalElement 10, 6
    NewString " "
    StringPlus
    AppendGlobalElement 10, 7
    NewString " "
    StringPlus
    AppendGlobalElement 10, 8
    NewString " "
    StringPlus
    AppendGlobalElement 10, 9
    NewString " "
    StringPlus
    AppendGlobalElement 10, 10
    NewString " "
    StringPlus
    AppendGlobalElement 10, 11
    NewString " "
    StringPlus
    AppendGlobalElement 10, 12
    NewString " "
    StringPlus
    AppendGlobalElement 10, 13
    NewString " "
    StringPlus
    AppendGlobalElement 10, 14
    NewString " "
    StringPlus
    AppendGlobalElement 10, 15
    NewString " "
    StringPlus
    AppendGlobalElement 10, 16
    NewString " "
    StringPlus
    AppendGlobalElement 10, 17
    NewString " "
    StringPlus
    AppendGlobalElement 10, 18
    NewString " "
    StringPlus
    AppendGlobalElement 10, 19
    NewString " "
    StringPlus
    AppendGlobalElement 10, 20
    NewString " "
    StringPlus
    AppendGlobalElement 10, 21
    NewString " "
    StringPlus
    AppendGlobalElement 10, 22
    NewString " "
    StringPlus
    AppendGlobalElement 10, 23
    NewString " "
    StringPlus
    AppendGlobalElement 10, 24
    NewString " "
    StringPlus
    AppendGlobalElement 10, 25
    NewString " "
    StringPlus
    AppendGlobalElement 10, 26
    NewString " "
    StringPlus
    AppendGlobalElement 10, 27
    NewString " "
    StringPlus
    AppendGlobalElement 10, 28
    NewString " "
    StringPlus
    AppendGlobalElement 10, 29
    NewString " "
    StringPlus
    AppendGlobalElement 10, 30
    NewString " "
    StringPlus
    AppendGlobalElement 10, 31
    NewString " "
    StringPlus
    AppendGlobalElement 10, 32
    NewString " "
    StringPlus
    AppendGlobalElement 10, 33
    NewString " "
    StringPlus
    AppendGlobalElement 10, 34
    NewString " "
    StringPlus
    AppendGlobalElement 10, 35
    NewString " "
    StringPlus
    AppendGlobalElement 10, 36
    NewString " "
    StringPlus
    AppendGlobalElement 10, 37
    NewString " "
    StringPlus
    AppendGlobalElement 10, 38
    NewString " "
    StringPlus
    AppendGlobalElement 10, 39
    TraceLine
    NewString "-- every field through one step on part 21: flags read back as 1, font colours kept to 0..255"
    TraceLine
    PushGlobal 4
    Push 0
    Push 100
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 101
    Assign 1
    Pop
    PushGlobal 4
    Push 2
    Push 102
    Assign 1
    Pop
    PushGlobal 4
    Push 3
    Push 103
    Assign 1
    Pop
    PushGlobal 4
    Push 4
    Push 104
    Assign 1
    Pop
    PushGlobal 4
    Push 5
    Push 105
    Assign 1
    Pop
    PushGlobal 4
    Push 6
    Push 106
    Assign 1
    Pop
    PushGlobal 4
    Push 7
    Push 107
    Assign 1
    Pop
    PushGlobal 4
    Push 8
    Push 108
    Assign 1
    Pop
    PushGlobal 4
    Push 9
    Push 109
    Assign 1
    Pop
    PushGlobal 4
    Push 10
    Push 110
    Assign 1
    Pop
    PushGlobal 4
    Push 11
    Push 111
    Assign 1
    Pop
    PushGlobal 4
    Push 12
    Push 112
    Assign 1
    Pop
    PushGlobal 4
    Push 13
    Push 113
    Assign 1
    Pop
    PushGlobal 4
    Push 14
    Push 114
    Assign 1
    Pop
    PushGlobal 4
    Push 15
    Push 115
    Assign 1
    Pop
    PushGlobal 4
    Push 16
    Push 116
    Assign 1
    Pop
    PushGlobal 4
    Push 17
    Push 117
    Assign 1
    Pop
    PushGlobal 4
    Push 18
    Push 118
    Assign 1
    Pop
    PushGlobal 4
    Push 19
    Push 119
    Assign 1
    Pop
    PushGlobal 4
    Push 20
    Push 120
    Assign 1
    Pop
    PushGlobal 4
    Push 21
    Push 121
    Assign 1
    Pop
    PushGlobal 4
    Push 22
    Push 122
    Assign 1
    Pop
    PushGlobal 4
    Push 23
    Push 123
    Assign 1
    Pop
    PushGlobal 4
    Push 24
    Push 124
    Assign 1
    Pop
    PushGlobal 4
    Push 25
    Push 125
    Assign 1
    Pop
    PushGlobal 4
    Push 26
    Push 126
    Assign 1
    Pop
    PushGlobal 4
    Push 27
    Push 127
    Assign 1
    Pop
    PushGlobal 4
    Push 28
    Push 128
    Assign 1
    Pop
    PushGlobal 4
    Push 29
    Push 129
    Assign 1
    Pop
    PushGlobal 4
    Push 30
    Push 130
    Assign 1
    Pop
    PushGlobal 4
    Push 31
    Push 131
    Assign 1
    Pop
    PushGlobal 4
    Push 32
    Push 132
    Assign 1
    Pop
    PushGlobal 4
    Push 33
    Push 133
    Assign 1
    Pop
    PushGlobal 4
    Push 34
    Push 134
    Assign 1
    Pop
    PushGlobal 4
    Push 35
    Push 135
    Assign 1
    Pop
    PushGlobal 4
    Push 36
    Push 136
    Assign 1
    Pop
    PushGlobal 4
    Push 37
    Push 137
    Assign 1
    Pop
    PushGlobal 4
    Push 38
    Push 138
    Assign 1
    Pop
    PushGlobal 4
    Push 39
    Push 139
    Assign 1
    Pop
    PushGlobal 4
    Push 0
    Push 200
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 2
    Assign 1
    Pop
    PushGlobal 4
    Push 24
    Push 300
    Assign 1
    Pop
    PushGlobal 4
    Push 27
    Push -5
    Assign 1
    Pop
    PushGlobal 4
    Push 30
    Push 7
    Assign 1
    Pop
    PushGlobal 4
    Push 35
    Push -1
    Assign 1
    Pop
    PushGlobal 4
    Push 36
    Push 0
    Assign 1
    Pop
    PushGlobal 5
    Push 0
    Push f:1.5
    Assign 1
    Pop
    PushGlobal 5
    Push 1
    Push f:2.25
    Assign 1
    Pop
    PushGlobal 6
    Push 0
    NewString "hello"
    StringAssign
    Pop
    PushGlobal 6
    Push 1
    NewString "bg"
    StringAssign
    Pop
    PushGlobalPage
    Push 7
    Push 5
    ArrayAlloc 1
    Pop
    PushGlobal 7
    Push 0
    Push 10
    Assign 1
    Pop
    PushGlobal 7
    Push 1
    Push 20
    Assign 1
    Pop
    PushGlobal 7
    Push 2
    Push 30
    Assign 1
    Pop
    PushGlobal 7
    Push 3
    Push 40
    Assign 1
    Pop
    PushGlobal 7
    Push 4
    Push 50
    Assign 1
    Pop
    Push 21
    GlobalRefArg 4
    GlobalRefArg 5
    GlobalRefArg 6
    GlobalRefArg 7
    Push 1
    CallHll PartsEngine, PartsView_AddConstructionProcess, 0
    NewString "PartsView_AddConstructionProcess(21, ints, floats, strs, verts, 1)"
    TraceLine
    Push 21
    Push 0
    GlobalRefArg 10
    GlobalRefArg 11
    GlobalRefArg 12
    GlobalRefArg 13
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcess, 0
    NewString "PartsView_GetConstructionProcess(21, 0, rints, rfloats, rstrs, rverts, 1)"
    TraceLine
    NewString "ints = "
    AppendGlobalElement 10, 0
    NewString " "
    StringPlus
    AppendGlobalElement 10, 1
    NewString " "
    StringPlus
    AppendGlobalElement 10, 2
    NewString " "
    StringPlus
    AppendGlobalElement 10, 3
    NewString " "
    StringPlus
    AppendGlobalElement 10, 4
    NewString " "
    StringPlus
    AppendGlobalElement 10, 5
    NewString " "
    StringPlus
    AppendGlobalElement 10, 6
    NewString " "
    StringPlus
    AppendGlobalElement 10, 7
    NewString " "
    StringPlus
    AppendGlobalElement 10, 8
    NewString " "
    StringPlus
    AppendGlobalElement 10, 9
    NewString " "
    StringPlus
    AppendGlobalElement 10, 10
    NewString " "
    StringPlus
    AppendGlobalElement 10, 11
    NewString " "
    StringPlus
    AppendGlobalElement 10, 12
    NewString " "
    StringPlus
    AppendGlobalElement 10, 13
    NewString " "
    StringPlus
    AppendGlobalElement 10, 14
    NewString " "
    StringPlus
    AppendGlobalElement 10, 15
    NewString " "
    StringPlus
    AppendGlobalElement 10, 16
    NewString " "
    StringPlus
    AppendGlobalElement 10, 17
    NewString " "
    StringPlus
    AppendGlobalElement 10, 18
    NewString " "
    StringPlus
    AppendGlobalElement 10, 19
    NewString " "
    StringPlus
    AppendGlobalElement 10, 20
    NewString " "
    StringPlus
    AppendGlobalElement 10, 21
    NewString " "
    StringPlus
    AppendGlobalElement 10, 22
    NewString " "
    StringPlus
    AppendGlobalElement 10, 23
    NewString " "
    StringPlus
    AppendGlobalElement 10, 24
    NewString " "
    StringPlus
    AppendGlobalElement 10, 25
    NewString " "
    StringPlus
    AppendGlobalElement 10, 26
    NewString " "
    StringPlus
    AppendGlobalElement 10, 27
    NewString " "
    StringPlus
    AppendGlobalElement 10, 28
    NewString " "
    StringPlus
    AppendGlobalElement 10, 29
    NewString " "
    StringPlus
    AppendGlobalElement 10, 30
    NewString " "
    StringPlus
    AppendGlobalElement 10, 31
    NewString " "
    StringPlus
    AppendGlobalElement 10, 32
    NewString " "
    StringPlus
    AppendGlobalElement 10, 33
    NewString " "
    StringPlus
    AppendGlobalElement 10, 34
    NewString " "
    StringPlus
    AppendGlobalElement 10, 35
    NewString " "
    StringPlus
    AppendGlobalElement 10, 36
    NewString " "
    StringPlus
    AppendGlobalElement 10, 37
    NewString " "
    StringPlus
    AppendGlobalElement 10, 38
    NewString " "
    StringPlus
    AppendGlobalElement 10, 39
    TraceLine
    NewString "floats = "
    PushGlobal 11
    Push 0
    Ref 1
    ToString 11
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 11
    Push 1
    Ref 1
    ToString 11
    StringPlus
    TraceLine
    NewString "strings = "
    NewString "["
    StringPlus
    PushGlobal 12
    Push 0
    Ref 1
    PageCopy
    StringPlus
    NewString "] ["
    StringPlus
    PushGlobal 12
    Push 1
    Ref 1
    PageCopy
    StringPlus
    NewString "]"
    StringPlus
    NewString ""
    StringPlus
    TraceLine
    NewString "vertices = "
    AppendGlobalElement 13, 0
    NewString " "
    StringPlus
    AppendGlobalElement 13, 1
    NewString " "
    StringPlus
    AppendGlobalElement 13, 2
    NewString " "
    StringPlus
    AppendGlobalElement 13, 3
    NewString " "
    StringPlus
    AppendGlobalElement 13, 4
    TraceLine
    NewString "-- arrays shorter than the layout: nothing added, nothing written"
    TraceLine
    Push 20
    GlobalRefArg 8
    GlobalRefArg 5
    GlobalRefArg 6
    GlobalRefArg 7
    Push 1
    CallHll PartsEngine, PartsView_AddConstructionProcess, 0
    NewString "PartsView_AddConstructionProcess(20, shortints, floats, strs, verts, 1)"
    TraceLine
    NewString "PartsView_GetConstructionProcessCount(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcessCount, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 0
    GlobalRefArg 10
    GlobalRefArg 11
    GlobalRefArg 9
    GlobalRefArg 13
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcess, 0
    NewString "PartsView_GetConstructionProcess(20, 0, rints, rfloats, onestr, rverts, 1)"
    TraceLine
    NewString "ints[0] ints[30] = "
    AppendGlobalElement 10, 0
    NewString " "
    StringPlus
    AppendGlobalElement 10, 30
    TraceLine
    NewString "vertices = "
    PushGlobal 13
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    NewString "-- building"
    TraceLine
    NewString "PartsView_ClearConstructionProcess(22, 1) = "
    Push 22
    Push 1
    CallHll PartsEngine, PartsView_ClearConstructionProcess, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_BuildConstruction(22, 1) = "
    Push 22
    Push 1
    CallHll PartsEngine, PartsView_BuildConstruction, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_BuildConstructionAsync(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_BuildConstructionAsync, 0
    ToString 47
    StringPlus
    TraceLine
building:
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsStateLoading, 0
    JumpIfNotZero building
    NewString "PartsView_IsStateLoading(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_IsStateLoading, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsHeight(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- surface areas: a negative value keeps the old one"
    TraceLine
    NewString "PartsView_SetConstructionSurfaceArea(21, 2, 3, 40, 20, 1) = "
    Push 21
    Push 2
    Push 3
    Push 40
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_SetConstructionSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetConstructionSurfaceArea(21, -1, 0, 8, 8, 1) = "
    Push 21
    Push -1
    Push 0
    Push 8
    Push 8
    Push 1
    CallHll PartsEngine, PartsView_SetConstructionSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    Push 21
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionSurfaceArea, 0
    NewString "PartsView_GetConstructionSurfaceArea(21, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "area = "
    PushGlobal 0
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 1
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 2
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "-- part 0: the defaults, nothing written"
    TraceLine
    SetGlobal 0, 9
    SetGlobal 1, 9
    SetGlobal 2, 9
    SetGlobal 3, 9
    NewString "PartsView_ClearConstructionProcess(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_ClearConstructionProcess, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_BuildConstruction(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_BuildConstruction, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_BuildConstructionAsync(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_BuildConstructionAsync, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetConstructionSurfaceArea(0, 0, 0, 1, 1, 1) = "
    Push 0
    Push 0
    Push 0
    Push 1
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetConstructionSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetConstructionProcessCount(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionProcessCount, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetConstructionSurfaceArea, 0
    NewString "PartsView_GetConstructionSurfaceArea(0, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "area = "
    PushGlobal 0
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 1
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 2
    ToString 10
    StringPlus
    NewString " "
    StringPlus
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a slot outside 0..3: the default"
    TraceLine
    NewString "PartsView_GetConstructionProcessCount(20, 4) = "
    Push 20
    Push 4
    CallHll PartsEngine, PartsView_GetConstructionProcessCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- state sounds: only the click sound of state 3 (or the on-cursor sound of state 2) plays"
    TraceLine
    Push 41
    Push 1
    CallHll PartsEngine, PartsView_PlayStateSound, 0
    NewString "PartsView_PlayStateSound(41, 1)"
    TraceLine
    Push 41
    Push 3
    CallHll PartsEngine, PartsView_PlayStateSound, 0
    NewString "PartsView_PlayStateSound(41, 3)"
    TraceLine
    Push 100
    CallHll system, SleepMilliseconds, 0
    Push 41
    NewString "click"
    Push 3
    CallHll PartsEngine, SetPartsSoundName, 0
    NewString "SetPartsSoundName(41, \"click\", 3)"
    TraceLine
    Push 0
    Push 0
    Push 0
    Push f:0.0
    Push f:0.0
    CallHll PartsEngine, UpdateParts, 0
    Push 41
    Push 1
    CallHll PartsEngine, PartsView_PlayStateSound, 0
    NewString "PartsView_PlayStateSound(41, 1)"
    TraceLine
    Push 41
    Push 3
    CallHll PartsEngine, PartsView_PlayStateSound, 0
    NewString "PartsView_PlayStateSound(41, 3)"
    TraceLine
    Push 100
    CallHll system, SleepMilliseconds, 0
    Push 41
    NewString "click"
    Push 2
    CallHll PartsEngine, SetPartsSoundName, 0
    NewString "SetPartsSoundName(41, \"click\", 2)"
    TraceLine
    Push 0
    Push 0
    Push 0
    Push f:0.0
    Push f:0.0
    CallHll PartsEngine, UpdateParts, 0
    Push 41
    Push 2
    CallHll PartsEngine, PartsView_PlayStateSound, 0
    NewString "PartsView_PlayStateSound(41, 2)"
    TraceLine
    Push 100
    CallHll system, SleepMilliseconds, 0
    NewString "GetPartsKind(41, 1) = "
    Push 41
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- loading: a text slot is not loading and stays text"
    TraceLine
    NewString "PartsView_SetText(40, \"x\", 1) = "
    Push 40
    NewString "x"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsStateLoading(40, 1) = "
    Push 40
    Push 1
    CallHll PartsEngine, PartsView_IsStateLoading, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(40, 1) = "
    Push 40
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsStateLoading(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_IsStateLoading, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsStateLoading(40, 7) = "
    Push 40
    Push 7
    CallHll PartsEngine, PartsView_IsStateLoading, 0
    ToString 47
    StringPlus
    TraceLine
loading:
    CallHll PartsEngine, PartsView_IsLoading, 0
    JumpIfNotZero loading
    NewString "PartsView_IsLoading() = "
    CallHll PartsEngine, PartsView_IsLoading, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- movies: no player yet"
    TraceLine
    NewString "PartsView_IsMovieEnd(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_IsMovieEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieLength(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieLength, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieTime(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_PlayMovie(30, 0, 1) = "
    Push 30
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_PlayMovie, 0
    ToString 47
    StringPlus
    TraceLine
    Push 30
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_StopMovie, 0
    NewString "PartsView_StopMovie(30, 0, 1)"
    TraceLine
    NewString "GetPartsKind(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- opened, played 500 ms, opened again: rewound, not reopened"
    TraceLine
    NewString "PartsView_SetMovie(30, \"clip.ovk\", 7, 5, 0, 0, 255, 1) = "
    Push 30
    NewString "clip.ovk"
    Push 7
    Push 5
    Push 0
    Push 0
    Push 255
    Push 1
    CallHll PartsEngine, PartsView_SetMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieLength(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieLength, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsMovieEnd(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_IsMovieEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_PlayMovie(30, 0, 1) = "
    Push 30
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_PlayMovie, 0
    ToString 47
    StringPlus
    TraceLine
    Push 500
    CallHll system, SleepMilliseconds, 0
    NewString "PartsView_GetMovieTime(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetMovie(30, \"clip.ovk\", 7, 5, 0, 0, 255, 1) = "
    Push 30
    NewString "clip.ovk"
    Push 7
    Push 5
    Push 0
    Push 0
    Push 255
    Push 1
    CallHll PartsEngine, PartsView_SetMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieTime(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a file that cannot be opened"
    TraceLine
    NewString "PartsView_SetMovie(31, \"missing.ovk\", 8, 5, 0, 0, 0, 1) = "
    Push 31
    NewString "missing.ovk"
    Push 8
    Push 5
    Push 0
    Push 0
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieLength(31, 1) = "
    Push 31
    Push 1
    CallHll PartsEngine, PartsView_GetMovieLength, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- stopped at 1000 ms"
    TraceLine
    Push 30
    Push 1000
    Push 1
    CallHll PartsEngine, PartsView_StopMovie, 0
    NewString "PartsView_StopMovie(30, 1000, 1)"
    TraceLine
    NewString "PartsView_GetMovieTime(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- released"
    TraceLine
    NewString "PartsView_ReleaseMovie(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_ReleaseMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetMovieLength(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_GetMovieLength, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_IsMovieEnd(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, PartsView_IsMovieEnd, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- part 0"
    TraceLine
    NewString "PartsView_SetMovie(0, \"clip.ovk\", 7, 5, 0, 0, 0, 1) = "
    Push 0
    NewString "clip.ovk"
    Push 7
    Push 5
    Push 0
    Push 0
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_ReleaseMovie(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_ReleaseMovie, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_IsMovieEnd(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_IsMovieEnd, 0
    ToString 47
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
