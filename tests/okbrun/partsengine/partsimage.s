;; The parts save image through the PartsEngine library: sprite bounds and hit tests (clip area,
;; pixel test) of a 64 x 64 CG part at (100, 50), the ID pool, full images packed and raw, a
;; part's subtree, the selected image into the second scene, and arrays refused on load. Each
;; result is traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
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
    TraceLine
    Push 10
    Push 11
    CallHll PartsEngine, AddPartsChild, 0
    NewString "id-1="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "id-2="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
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
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "bounds-bottom="
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "bounds-left="
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "bounds-right="
    PushGlobal 8
    ToString 10
    StringPlus
    TraceLine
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
    PushGlobal 5
    ToString 10
    StringPlus
    TraceLine
    NewString "never-used-bottom="
    PushGlobal 6
    ToString 10
    StringPlus
    TraceLine
    NewString "never-used-left="
    PushGlobal 7
    ToString 10
    StringPlus
    TraceLine
    NewString "never-used-right="
    PushGlobal 8
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-500="
    Push 500
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hit-inside="
    Push 10
    Push 110
    Push 60
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hit-outside="
    Push 10
    Push 10
    Push 10
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hit-no-part="
    Push 999
    Push 110
    Push 60
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    NewString "hit-outside-clip="
    Push 10
    Push 140
    Push 90
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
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
    TraceLine
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsPixelHitTest, 0
    NewString "-- full images"
    TraceLine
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
    GlobalRefArg 0
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "saved-raw="
    GlobalRefArg 1
    Push 0
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "raw-0="
    AppendGlobalElement 1, 0
    TraceLine
    NewString "id-after-save="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    CallHll PartsEngine, DeleteParts, 0
    Push 12
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, SetPartsPos, 0
    NewString "loaded-packed="
    GlobalRefArg 0
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-11="
    Push 11
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-12="
    Push 12
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "restored-w="
    PushGlobal 9
    ToString 10
    StringPlus
    TraceLine
    NewString "restored-h="
    PushGlobal 10
    ToString 10
    StringPlus
    TraceLine
    NewString "id-after-load="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "id-next="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    CallHll PartsEngine, DeleteParts, 0
    NewString "loaded-raw="
    GlobalRefArg 1
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "raw-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- a subtree"
    TraceLine
    NewString "tree-saved="
    Push 10
    GlobalRefArg 3
    CallHll PartsEngine, SavePartsTreeImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "tree-loaded="
    Push 20
    GlobalRefArg 3
    CallHll PartsEngine, LoadPartsTreeImage, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    PushGlobalPage
    Push 9
    PushGlobalPage
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsSize, 0
    NewString "tree-w="
    PushGlobal 9
    ToString 10
    StringPlus
    TraceLine
    NewString "tree-h="
    PushGlobal 10
    ToString 10
    StringPlus
    TraceLine
    NewString "-- the selected image"
    TraceLine
    Push 10
    Push 0
    CallHll PartsEngine, SetPartsSaveFlag, 0
    NewString "id-before-selected="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "selected-saved="
    GlobalRefArg 2
    CallHll PartsEngine, SaveSelectedPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "selected-loaded="
    GlobalRefArg 2
    CallHll PartsEngine, LoadSelectedPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "selected-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "id-after-selected="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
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
    TraceLine
    CallHll PartsEngine, ResetSubScene, 0
    Push 3
    CallHll PartsEngine, ReleaseId, 0
    NewString "id-released="
    CallHll PartsEngine, CreateId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "-- refused arrays"
    TraceLine
    PushGlobalPage
    Push 4
    Push 2
    ArrayAlloc 1
    Pop
    PushGlobal 4
    Push 1
    Push 33
    Assign 1
    Pop
    NewString "version-33="
    GlobalRefArg 4
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "after-33-exists-10="
    Push 10
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 4
    Push 1
    ArrayAlloc 1
    Pop
    NewString "one-element="
    GlobalRefArg 4
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 4
    Push 3
    ArrayAlloc 1
    Pop
    PushGlobal 4
    Push 0
    Push -1
    Assign 1
    Pop
    NewString "negative-size="
    GlobalRefArg 4
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 4
    Push 4
    ArrayAlloc 1
    Pop
    PushGlobal 4
    Push 0
    Push 1000000000
    Assign 1
    Pop
    NewString "huge-size="
    GlobalRefArg 4
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "bad-count="
    PushGlobal 4
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
