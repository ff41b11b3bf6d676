;; Activities and the parts save image: an activity text sets a part's pixel hit test (a miss
;; on a transparent pixel, a hit on an opaque one), then a full packed save and load brings the
;; activities back (text, archive file, empty with an end key), found by name from the script.
;; Each result is traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main
.global array<int> img
.global array<int> vals
.global int n

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/mainexfile.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    ; the pixel test comes from the text; the script gives the part its picture
    NewString "load-pix="
    NewString "pix"
    NewString "パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"square\"\r\n*\t*\t座標 = [100.000000, 50.000000, 0]\r\n*\t*\t表示 = 1\r\n*\t*\tアルファ = 255\r\n*\t*\t拡大縮小 = [1.000000, 1.000000]\r\n*\t*\tマウスカーソルピクセル判定 = 1\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"低レベルパーツ\"\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n"
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 2
    NewString "pix"
    NewString "square"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    Assign 1
    Pop
    NewString "pixel-test="
    PushGlobal 2
    CallHll PartsEngine, IsPartsPixelHitTest, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "cg="
    PushGlobal 2
    NewString "square"
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 0
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    ; (16, 0) of the picture has alpha 0, its middle is opaque
    NewString "hit-opaque="
    PushGlobal 2
    Push 132
    Push 82
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hit-transparent="
    PushGlobal 2
    Push 116
    Push 50
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 2
    Push 0
    CallHll PartsEngine, SetPartsPixelHitTest, 0
    NewString "hit-transparent-whole="
    PushGlobal 2
    Push 116
    Push 50
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 2
    Push 1
    CallHll PartsEngine, SetPartsPixelHitTest, 0
    ; one activity from the archive (re-read on load), one with only an end key
    NewString "load-menu="
    NewString "menu"
    NewString "menu.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-count-before="
    NewString "menu"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "detach-cancel="
    NewString "menu"
    NewString "cancel"
    CallHll PartsEngine, RemoveActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add-keys="
    NewString "keys"
    CallHll PartsEngine, AddActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "keys"
    Push 27
    CallHll PartsEngine, AddActivityEndKey, 0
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
    PushGlobal 0
    PageInc
    NewString "saved="
    PushGlobal 0
    Push 1
    CallHll PartsEngine, SavePartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    ; everything saved goes; an activity made after the save must not survive the load
    PushGlobal 1
    PageInc
    NewString "deleted-pix="
    NewString "pix"
    PushGlobal 1
    CallHll PartsEngine, DeleteActivity, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 1
    PageInc
    NewString "deleted-menu="
    NewString "menu"
    PushGlobal 1
    CallHll PartsEngine, DeleteActivity, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 1
    PageInc
    NewString "deleted-keys="
    NewString "keys"
    PushGlobal 1
    CallHll PartsEngine, DeleteActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-part-gone="
    PushGlobal 2
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add-late="
    NewString "late"
    CallHll PartsEngine, AddActivity, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 0
    PageInc
    NewString "loaded="
    PushGlobal 0
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-back="
    NewString "pix"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "late-gone="
    NewString "late"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-same-number="
    NewString "pix"
    NewString "square"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    PushGlobal 2
    IntEqualTo
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-part-back="
    PushGlobal 2
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pixel-test-after="
    PushGlobal 2
    CallHll PartsEngine, IsPartsPixelHitTest, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 0
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "hit-opaque-after="
    PushGlobal 2
    Push 132
    Push 82
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "hit-transparent-after="
    PushGlobal 2
    Push 116
    Push 50
    Push 1
    CallHll PartsEngine, HitTestParts, 0
    ToString 10
    StringPlus
    TraceLine
    ; a restore re-reads the file with no shown-in-editor test: the hidden part comes too, the
    ; detached one does not
    NewString "cancel-detached="
    NewString "menu"
    NewString "cancel"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-count="
    NewString "menu"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-ok-part="
    NewString "menu"
    NewString "ok"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-extension="
    NewString "menu"
    CallHll PartsEngine, GetActivityExtension, 0
    StringPlus
    TraceLine
    NewString "menu-extension-value="
    NewString "メニュー"
    Push -1
    NewString "menu"
    CallHll PartsEngine, GetActivityExtensionId, 0
    CallHll MainEXFile, GetInt, 0
    ToString 10
    StringPlus
    TraceLine
    ; a second load of the same image gives the same activities, nothing doubled
    PushGlobal 0
    PageInc
    NewString "loaded-again="
    PushGlobal 0
    CallHll PartsEngine, LoadPartsImage, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-count-again="
    NewString "menu"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-count-again="
    NewString "pix"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "pix-same-number-again="
    NewString "pix"
    NewString "square"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    PushGlobal 2
    IntEqualTo
    ToString 10
    StringPlus
    TraceLine
    NewString "keys-count="
    NewString "keys"
    CallHll PartsEngine, GetActivityEndKeyCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "keys-0="
    NewString "keys"
    Push 0
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
