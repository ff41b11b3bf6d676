;; The parts view's CG, loop-CG and detection functions end to end: each line traced is
;; "call = result" (references after it); cg.golden holds the expected output. CGs from
;; cgpack: bg 64 x 48, ef01-ef03 16 x 16, gx01 and gx03 (no gx02).
.include "../../../tools/okbasm/include/macros.s"
.main main
.global int i0
.global int i1
.global int i2
.global int i3
.global int i4
.global int i5
.global int i6
.global int i7
.global int i8
.global int i9
.global int i10
.global int i11
.global float f0
.global float f1

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "-- a CG getter on a new number makes the part with an empty CG sprite"
    TraceLine
    NewString "ExistsParts(10) = "
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "ExistsParts(10) = "
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetCGDeform(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetCGDeform, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a text slot read as a CG becomes an empty CG sprite: the text is gone"
    TraceLine
    NewString "PartsView_SetText(10, \"hello\", 1) = "
    Push 10
    NewString "hello"
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetText(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetText, 0
    StringPlus
    TraceLine
    NewString "-- a CG, its name and deform; asynchronously on another slot"
    TraceLine
    NewString "PartsView_SetCG(10, \"bg\", 2, 1) = "
    Push 10
    NewString "bg"
    Push 2
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetCGDeform(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_GetCGDeform, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetCGAsync(11, \"bg\", 1) = "
    Push 11
    NewString "bg"
    Push 1
    CallHll PartsEngine, PartsView_SetCGAsync, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(11, 1) = "
    Push 11
    Push 1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "-- surface areas: a negative value leaves the CG's as it was"
    TraceLine
    NewString "PartsView_SetCGSurfaceArea(10, 4, 5, 20, 10, 1) = "
    Push 10
    Push 4
    Push 5
    Push 20
    Push 10
    Push 1
    CallHll PartsEngine, PartsView_SetCGSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetCGSurfaceArea, 0
    NewString "PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetCGSurfaceArea(10, -1, 0, 8, 8, 1) = "
    Push 10
    Push -1
    Push 0
    Push 8
    Push 8
    Push 1
    CallHll PartsEngine, PartsView_SetCGSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetCGSurfaceArea, 0
    NewString "PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "-- setters and getters on a slot that does not exist: the default, nothing changes"
    TraceLine
    NewString "PartsView_SetCGSurfaceArea(10, 1, 1, 1, 1, 4) = "
    Push 10
    Push 1
    Push 1
    Push 1
    Push 1
    Push 4
    CallHll PartsEngine, PartsView_SetCGSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(10, 4) = "
    Push 10
    Push 4
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetCGName(10, -1) = "
    Push 10
    Push -1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    ; PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)
    Push 10
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetCGSurfaceArea, 0
    NewString "PartsView_GetCGSurfaceArea(10, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(10, \"ef%02d\", 1, 3, 100, 4) = "
    Push 10
    NewString "ef%02d"
    Push 1
    Push 3
    Push 100
    Push 4
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(10, 1) = "
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- part 0: no part, the defaults"
    TraceLine
    NewString "PartsView_GetCGName(0, 1) = "
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_GetCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_SetCGSurfaceArea(0, 1, 1, 1, 1, 1) = "
    Push 0
    Push 1
    Push 1
    Push 1
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetCGSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(0, \"ef%02d\", 1, 3, 100, 1) = "
    Push 0
    NewString "ef%02d"
    Push 1
    Push 3
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetRectangleDetection(0, 1, 1, 1) = "
    Push 0
    Push 1
    Push 1
    Push 1
    CallHll PartsEngine, PartsView_SetRectangleDetection, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "ExistsParts(0) = "
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- a loop CG ef01-ef03"
    TraceLine
    NewString "PartsView_SetLoopCG(20, \"ef%02d\", 1, 3, 100, 1) = "
    Push 20
    NewString "ef%02d"
    Push 1
    Push 3
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGName(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGStartNumber(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGStartNumber, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGCount(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGFrameTime(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGFrameTime, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(20, 1) = "
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(20, \"ef%02d\", 1, 3, 100, 1) = "
    Push 20
    NewString "ef%02d"
    Push 1
    Push 3
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- a loop CG whose second picture is missing fails, and the next call loads again"
    TraceLine
    NewString "PartsView_SetLoopCG(21, \"gx%02d\", 1, 3, 100, 1) = "
    Push 21
    NewString "gx%02d"
    Push 1
    Push 3
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGName(21, 1) = "
    Push 21
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGName, 0
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGCount(21, 1) = "
    Push 21
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(21, \"gx%02d\", 1, 3, 100, 1) = "
    Push 21
    NewString "gx%02d"
    Push 1
    Push 3
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(21, \"gx%02d\", 3, 1, 100, 1) = "
    Push 21
    NewString "gx%02d"
    Push 3
    Push 1
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetLoopCGName(21, 1) = "
    Push 21
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGName, 0
    StringPlus
    TraceLine
    NewString "-- a loop CG's surface area stores negative values"
    TraceLine
    NewString "PartsView_SetLoopCGSurfaceArea(20, -1, 2, 3, 4, 1) = "
    Push 20
    Push -1
    Push 2
    Push 3
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCGSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetLoopCGSurfaceArea(20, i0, i1, i2, i3, 1)
    Push 20
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetLoopCGSurfaceArea, 0
    NewString "PartsView_GetLoopCGSurfaceArea(20, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a format text with %s and a conversion without argument"
    TraceLine
    NewString "PartsView_SetLoopCG(22, \"ef0%s\", 1, 1, 100, 1) = "
    Push 22
    NewString "ef0%s"
    Push 1
    Push 1
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_SetLoopCG(22, \"ef%d%d\", 0, 1, 100, 1) = "
    Push 22
    NewString "ef%d%d"
    Push 0
    Push 1
    Push 100
    Push 1
    CallHll PartsEngine, PartsView_SetLoopCG, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "-- rectangle detection"
    TraceLine
    NewString "PartsView_SetRectangleDetection(30, 100, 50, 1) = "
    Push 30
    Push 100
    Push 50
    Push 1
    CallHll PartsEngine, PartsView_SetRectangleDetection, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_GetRectangleDetectionQuad(30, i0, i1, i2, i3, i4, i5, i6, i7, 1)
    Push 30
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    Push 1
    CallHll PartsEngine, PartsView_GetRectangleDetectionQuad, 0
    NewString "PartsView_GetRectangleDetectionQuad(30, i0, i1, i2, i3, i4, i5, i6, i7, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "  i4 = "
    PushGlobal 4
    ToString 10
    StringPlus
    TraceLine
    NewString "  i5 = "
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "  i6 = "
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "  i7 = "
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    ; PartsView_SetRectangleDetectionQuad(30, 5, -3, 90, 7, -2, 60, 101, 49, 1)
    Push 30
    Push 5
    Push -3
    Push 90
    Push 7
    Push -2
    Push 60
    Push 101
    Push 49
    Push 1
    CallHll PartsEngine, PartsView_SetRectangleDetectionQuad, 0
    ; PartsView_GetRectangleDetectionQuad(30, i0, i1, i2, i3, i4, i5, i6, i7, 1)
    Push 30
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    Push 1
    CallHll PartsEngine, PartsView_GetRectangleDetectionQuad, 0
    NewString "PartsView_GetRectangleDetectionQuad(30, i0, i1, i2, i3, i4, i5, i6, i7, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "  i4 = "
    PushGlobal 4
    ToString 10
    StringPlus
    TraceLine
    NewString "  i5 = "
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "  i6 = "
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "  i7 = "
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_SetRectangleDetectionSurfaceArea(30, -4, 0, 10, 20, 1) = "
    Push 30
    Push -4
    Push 0
    Push 10
    Push 20
    Push 1
    CallHll PartsEngine, PartsView_SetRectangleDetectionSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetRectangleDetectionSurfaceArea(30, i0, i1, i2, i3, 1)
    Push 30
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetRectangleDetectionSurfaceArea, 0
    NewString "PartsView_GetRectangleDetectionSurfaceArea(30, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    NewString "GetPartsWidth(30, 1) = "
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- CG detection"
    TraceLine
    NewString "PartsView_SetCGDetection(31, \"ef01\", 1) = "
    Push 31
    NewString "ef01"
    Push 1
    CallHll PartsEngine, PartsView_SetCGDetection, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "GetPartsKind(31, 1) = "
    Push 31
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "PartsView_GetCGDetectionName(31, 1) = "
    Push 31
    Push 1
    CallHll PartsEngine, PartsView_GetCGDetectionName, 0
    StringPlus
    TraceLine
    NewString "PartsView_SetCGDetection(31, \"nothing\", 1) = "
    Push 31
    NewString "nothing"
    Push 1
    CallHll PartsEngine, PartsView_SetCGDetection, 0
    ToString 47
    StringPlus
    TraceLine
    NewString "PartsView_GetCGDetectionName(31, 1) = "
    Push 31
    Push 1
    CallHll PartsEngine, PartsView_GetCGDetectionName, 0
    StringPlus
    TraceLine
    NewString "PartsView_SetCGDetectionSurfaceArea(31, 1, 2, 3, 4, 1) = "
    Push 31
    Push 1
    Push 2
    Push 3
    Push 4
    Push 1
    CallHll PartsEngine, PartsView_SetCGDetectionSurfaceArea, 0
    ToString 47
    StringPlus
    TraceLine
    ; PartsView_GetCGDetectionSurfaceArea(31, i0, i1, i2, i3, 1)
    Push 31
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    Push 1
    CallHll PartsEngine, PartsView_GetCGDetectionSurfaceArea, 0
    NewString "PartsView_GetCGDetectionSurfaceArea(31, i0, i1, i2, i3, 1)"
    TraceLine
    NewString "  i0 = "
    PushGlobal 0
    ToString 10
    StringPlus
    TraceLine
    NewString "  i1 = "
    PushGlobal 1
    ToString 10
    StringPlus
    TraceLine
    NewString "  i2 = "
    PushGlobal 2
    ToString 10
    StringPlus
    TraceLine
    NewString "  i3 = "
    PushGlobal 3
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
