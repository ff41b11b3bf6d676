;; The FBX export end to end: a 3-D layer part (PartsEngine 782) gives layer 0; instance 0 loads
;; model "m" at once (thread loading off), is placed at (1, 2, 3), and its ExportFbxText text is
;; written by TextFile's WriteWholeTextFile as export.fbx in the game folder.
.main main
.include "../../../tools/okbasm/include/macros.s"

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/textfile.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/plovengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 5                  ; PartsView_Create3DLayer(5, 1)
    Push 1
    CallHll PartsEngine, PartsView_Create3DLayer, 0
    Pop
    Push 0                  ; SetLayerThreadLoading(0, false)
    Push 0
    CallHll PlovEngine, SetLayerThreadLoading, 0
    Pop
    Push 0                  ; CreateInstance(0): instance 0
    CallHll PlovEngine, CreateInstance, 0
    Pop
    Push 0                  ; SetInstanceKind(0, 0, 1)
    Push 0
    Push 1
    CallHll PlovEngine, SetInstanceKind, 0
    Pop
    Push 0                  ; LoadInstance(0, 0, "m")
    Push 0
    NewString "m"
    CallHll PlovEngine, LoadInstance, 0
    JumpIfNotZero loaded
    NewString "load failed"
    TraceLine
loaded:
    Push 0                  ; SetInstancePosition(0, 0, 1, 2, 3)
    Push 0
    Push f:1.0
    Push f:2.0
    Push f:3.0
    CallHll PlovEngine, SetInstancePosition, 0
    Pop
    NewString "export.fbx"  ; WriteWholeTextFile("export.fbx", ExportFbxText(0, 0))
    Push 0
    Push 0
    CallHll PlovEngine, ExportFbxText, 0
    CallHll TextFile, WriteWholeTextFile, 0
    JumpIfNotZero written
    NewString "write failed"
    TraceLine
written:
    NewString "fbx written"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
