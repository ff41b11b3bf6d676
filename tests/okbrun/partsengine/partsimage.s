;; The parts save image through the PartsEngine library: sprite bounds and hit tests (clip area,
;; pixel test) of a 64 x 64 CG part at (100, 50), the ID pool, full images packed and raw, a
;; part's subtree, the selected image into the second scene, and arrays refused on load. Each
;; result is traced as "label=value".
.main main
.global array<int> img
.global array<int> raw
.global array<int> sel
.global array<int> tree
.global array<int> bad
.global int top
.global int bottom
.global int left
.global int right
.global int w
.global int h

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 10
    Push f:100.0
    Push f:50.0
    CallHll PartsEngine, SetPartsPos, 0
    NewString "cg="
    Push 10
    NewString "square"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 11
    CallHll PartsEngine, AddPartsChild, 0
    NewString "id-1="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "id-2="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    Push 0
    Push 0
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 10
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    Push 1
    CallHll PartsEngine, GetPartsSpriteBounds, 0
    NewString "bounds-top="
    PushGlobalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "bounds-bottom="
    PushGlobalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "bounds-left="
    PushGlobalPage
    Push 7
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "bounds-right="
    PushGlobalPage
    Push 8
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 500
    PushGlobalPage
    Push 5
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    PushGlobalPage
    Push 8
    Push 1
    CallHll PartsEngine, GetPartsSpriteBounds, 0
    NewString "never-used-top="
    PushGlobalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "never-used-bottom="
    PushGlobalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "never-used-left="
    PushGlobalPage
    Push 7
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "never-used-right="
    PushGlobalPage
    Push 8
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "exists-500="
    Push 500
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "hit-inside="
    Push 10
    Push 110
    Push 60
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "hit-outside="
    Push 10
    Push 10
    Push 10
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "hit-no-part="
    Push 999
    Push 110
    Push 60
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 0
    Push 0
    Push 16
    Push 16
    CallHll PartsEngine, SetPartsClipArea, 0
    Push 0
    Push 0
    Push 0
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "hit-in-clip="
    Push 10
    Push 110
    Push 60
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "hit-outside-clip="
    Push 10
    Push 140
    Push 90
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsClip, 0
    Push 0
    Push 0
    Push 0
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "hit-clip-off="
    Push 10
    Push 140
    Push 90
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 1
    CallHll PartsEngine, SetPartsPixelHitTest, 0
    NewString "hit-pixel-middle="
    Push 10
    Push 132
    Push 82
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsPixelHitTest, 0
    NewString "-- full images"
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 0
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 1
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 2
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 3
    Push 1
    ArrayAlloc 1
    Pop
    NewString "saved-packed="
    PushGlobalPage
    Push 0
    Ref 1
    PageInc
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "saved-raw="
    PushGlobalPage
    Push 1
    Ref 1
    PageInc
    PushGlobalPage
    Push 1
    Ref 1
    Push 0
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "raw-0="
    PushGlobalPage
    Push 1
    Ref 1
    Push 0
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "id-after-save="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    CallHll PartsEngine, DeleteParts, 0
    Push 12
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, SetPartsPos, 0
    NewString "loaded-packed="
    PushGlobalPage
    Push 0
    Ref 1
    PageInc
    PushGlobalPage
    Push 0
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "exists-11="
    Push 11
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "exists-12="
    Push 12
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "restored-w="
    PushGlobalPage
    Push 9
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "restored-h="
    PushGlobalPage
    Push 10
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "id-after-load="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "id-next="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    CallHll PartsEngine, DeleteParts, 0
    NewString "loaded-raw="
    PushGlobalPage
    Push 1
    Ref 1
    PageInc
    PushGlobalPage
    Push 1
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "raw-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- a subtree"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "tree-saved="
    Push 10
    PushGlobalPage
    Push 3
    Ref 1
    PageInc
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine, SavePartsTreeImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "tree-loaded="
    Push 20
    PushGlobalPage
    Push 3
    Ref 1
    PageInc
    PushGlobalPage
    Push 3
    Ref 1
    CallHll PartsEngine, LoadPartsTreeImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 20
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "tree-w="
    PushGlobalPage
    Push 9
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "tree-h="
    PushGlobalPage
    Push 10
    Ref 1
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- the selected image"
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsSaveFlag, 0
    NewString "id-before-selected="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "selected-saved="
    PushGlobalPage
    Push 2
    Ref 1
    PageInc
    PushGlobalPage
    Push 2
    Ref 1
    CallHll PartsEngine, SaveSelectedPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "selected-loaded="
    PushGlobalPage
    Push 2
    Ref 1
    PageInc
    PushGlobalPage
    Push 2
    Ref 1
    CallHll PartsEngine, LoadSelectedPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "selected-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "id-after-selected="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 10
    Push 1
    Push 2
    Push 3
    Push 4
    CallHll PartsEngine, SetSubSceneMessageWindowTextColor, 0
    Push 20
    Push 0
    CallHll PartsEngine, SetSubScenePartsShow, 0
    NewString "main-20-shown="
    Push 20
    CallHll PartsEngine, IsPartsShow, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    CallHll PartsEngine, ResetSubScene, 0
    Push 3
    CallHll PartsEngine, ReleaseId, 0
    NewString "id-released="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "-- refused arrays"
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 4
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    Push 1
    Push 33
    Assign 1
    Pop
    NewString "version-33="
    PushGlobalPage
    Push 4
    Ref 1
    PageInc
    PushGlobalPage
    Push 4
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "after-33-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 4
    Push 1
    ArrayAlloc 1
    Pop
    NewString "one-element="
    PushGlobalPage
    Push 4
    Ref 1
    PageInc
    PushGlobalPage
    Push 4
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 4
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    Push 0
    Push -1
    Assign 1
    Pop
    NewString "negative-size="
    PushGlobalPage
    Push 4
    Ref 1
    PageInc
    PushGlobalPage
    Push 4
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    PushGlobalPage
    Push 4
    Push 4
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Ref 1
    Push 0
    Push 1000000000
    Assign 1
    Pop
    NewString "huge-size="
    PushGlobalPage
    Push 4
    Ref 1
    PageInc
    PushGlobalPage
    Push 4
    Ref 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "bad-count="
    PushGlobalPage
    Push 4
    Ref 1
    ArrayNumof
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
