;; Ground of a 3-D layer end to end: a layer part (PartsEngine 782) gives layer 0; a floor of two
;; triangles over x -5..5, z 20..30 (in front of the default camera) is made from script arrays
;; with the collision flag (CreateInstancePolygon) and placed by SetInstancePosition; a body of
;; radius 1 walks into the wall at x = 5; ground heights are read on and off the floor; a route
;; is searched and its points, full and smoothed, are printed; a search from off the floor fails
;; and leaves both lists empty.
.main main
.include "../../../tools/okbasm/include/macros.s"
.global int floor
.global array<float> xs
.global array<float> ys
.global array<float> zs
.global array<int> rgb
.global int ok
.global float fx
.global float fy
.global float fz
.global int n

; global[dest] = global[array][index], then traced with one decimal.
.macro TraceElement dest, array, index
    PushGlobalPage
    Push {dest}
    PushGlobal {array}
    Push {index}
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push {dest}
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
.endm

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/int.s"
.include "../../../tools/okbasm/include/float.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/plovengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 5                  ; PartsView_Create3DLayer(5, 1)
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    Pop
    PushGlobalPage          ; floor = CreateInstance(0), kind 1
    Push 0
    Push 0
    CallHll PlovEngine, CreateInstance, 0
    Assign 1
    Pop
    Push 0
    PushGlobal 0
    Push 1
    CallHll PlovEngine, SetInstanceKind, 0
    Pop
    PushGlobalPage
    Push 1
    Push 6
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 2
    Push 6
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 3
    Push 6
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Push 6
    ArrayAlloc 1
    Pop
    ; the corners (ys stay 0) and a white colour per corner
    PushGlobal 4
    Push 0
    Push 255
    Assign 1
    Pop
    PushGlobal 1
    Push 1
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 4
    Push 1
    Push 255
    Assign 1
    Pop
    PushGlobal 3
    Push 2
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 4
    Push 2
    Push 255
    Assign 1
    Pop
    PushGlobal 1
    Push 3
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 4
    Push 3
    Push 255
    Assign 1
    Pop
    PushGlobal 1
    Push 4
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 3
    Push 4
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 4
    Push 4
    Push 255
    Assign 1
    Pop
    PushGlobal 3
    Push 5
    Push f:10.0
    Assign 1
    Pop
    PushGlobal 4
    Push 5
    Push 255
    Assign 1
    Pop
    ; ok = CreateInstancePolygon(0, floor, xs, ys, zs, rgb, rgb, rgb, true)
    PushGlobalPage
    Push 5
    Push 0
    PushGlobal 0
    GlobalRefArg 1
    GlobalRefArg 2
    GlobalRefArg 3
    GlobalRefArg 4
    GlobalRefArg 4
    GlobalRefArg 4
    Push 1
    CallHll PlovEngine, CreateInstancePolygon, 0
    Assign 1
    Pop
    NewString "floor"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    ; SetInstancePosition(0, floor, -5.0, -2.0, 20.0): registered again at the new place
    Push 0
    PushGlobal 0
    Push f:-5.0
    Push f:-2.0
    Push f:20.0
    CallHll PlovEngine, SetInstancePosition, 0
    Pop
    ; ok = GetCollisionHeight(0, -2.0, 23.0, fy)
    PushGlobalPage
    Push 5
    Push 0
    Push f:-2.0
    Push f:23.0
    PushGlobalPage
    Push 7
    CallHll PlovEngine, GetCollisionHeight, 0
    Assign 1
    Pop
    NewString "height on"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 7
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    ; ok = GetCollisionHeight(0, 8.0, 23.0, fy)
    PushGlobalPage
    Push 5
    Push 0
    Push f:8.0
    Push f:23.0
    PushGlobalPage
    Push 7
    CallHll PlovEngine, GetCollisionHeight, 0
    Assign 1
    Pop
    NewString "height off"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 7
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    ; ok = MoveBodyWithCollision(0, 0, -2, 25, 10, -2, 25, 1, fx, fy, fz)
    PushGlobalPage
    Push 5
    Push 0
    Push f:0.0
    Push f:-2.0
    Push f:25.0
    Push f:10.0
    Push f:-2.0
    Push f:25.0
    Push f:1.0
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    CallHll PlovEngine, MoveBodyWithCollision, 0
    Assign 1
    Pop
    NewString "moved"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 6
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    PushGlobalPage
    Push 7
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    PushGlobalPage
    Push 8
    Push 1
    Push 0
    CallHll Float, FloatFormatFixed, 0
    TraceLine
    ; ok = SearchRoute(0, -4, -2, 22, 3, -2, 28)
    PushGlobalPage
    Push 5
    Push 0
    Push f:-4.0
    Push f:-2.0
    Push f:22.0
    Push f:3.0
    Push f:-2.0
    Push f:28.0
    CallHll PlovEngine, SearchRoute, 0
    Assign 1
    Pop
    NewString "search"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    ; GetRoutePoints(0, xs, ys, zs), then the points
    PushGlobalPage
    Push 5
    Push 0
    GlobalRefArg 1
    GlobalRefArg 2
    GlobalRefArg 3
    CallHll PlovEngine, GetRoutePoints, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    PushGlobal 1
    ArrayNumof
    Assign 1
    Pop
    NewString "route"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 9
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    TraceElement 6, 1, 0
    TraceElement 7, 2, 0
    TraceElement 8, 3, 0
    TraceElement 6, 1, 1
    TraceElement 7, 2, 1
    TraceElement 8, 3, 1
    TraceElement 6, 1, 2
    TraceElement 7, 2, 2
    TraceElement 8, 3, 2
    TraceElement 6, 1, 3
    TraceElement 7, 2, 3
    TraceElement 8, 3, 3
    ; GetSmoothedRoutePoints(0, xs, ys, zs), then the points
    PushGlobalPage
    Push 5
    Push 0
    GlobalRefArg 1
    GlobalRefArg 2
    GlobalRefArg 3
    CallHll PlovEngine, GetSmoothedRoutePoints, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    PushGlobal 1
    ArrayNumof
    Assign 1
    Pop
    NewString "smoothed"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 9
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    TraceElement 6, 1, 0
    TraceElement 7, 2, 0
    TraceElement 8, 3, 0
    TraceElement 6, 1, 1
    TraceElement 7, 2, 1
    TraceElement 8, 3, 1
    ; a start off the floor: no route, both lists emptied
    PushGlobalPage
    Push 5
    Push 0
    Push f:-9.0
    Push f:-2.0
    Push f:22.0
    Push f:3.0
    Push f:-2.0
    Push f:28.0
    CallHll PlovEngine, SearchRoute, 0
    Assign 1
    Pop
    NewString "search"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    ; GetRoutePoints(0, xs, ys, zs), then the points
    PushGlobalPage
    Push 5
    Push 0
    GlobalRefArg 1
    GlobalRefArg 2
    GlobalRefArg 3
    CallHll PlovEngine, GetRoutePoints, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    PushGlobal 1
    ArrayNumof
    Assign 1
    Pop
    NewString "route"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 9
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    ; GetSmoothedRoutePoints(0, xs, ys, zs), then the points
    PushGlobalPage
    Push 5
    Push 0
    GlobalRefArg 1
    GlobalRefArg 2
    GlobalRefArg 3
    CallHll PlovEngine, GetSmoothedRoutePoints, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    PushGlobal 1
    ArrayNumof
    Assign 1
    Pop
    NewString "smoothed"
    TraceLine
    PushGlobalPage
    Push 5
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    PushGlobalPage
    Push 9
    Push 0
    CallHll Int, IntFormatDecimal, 0
    TraceLine
    Push 5                  ; PartsView_Release3DLayer(5, 1)
    Push 1
    CallHll PartsEngine, PartsView_Release3DLayer, 0
    Pop
    NewString "released"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
