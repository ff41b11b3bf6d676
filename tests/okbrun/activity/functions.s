;; The activity functions end to end on the main scene: loading from text, taken names, the text
;; round trip, the parts by name and index, detaching, the extension's EX id, the settings kept
;; for the script, end keys in ascending order, deleting with the parts' user values, and saving
;; (a file only in debug mode). Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main
.global string text      ; 0
.global string again     ; 1
.global string partName  ; 2
.global int part         ; 3
.global array<int> values ; 4
.global int extension    ; 5

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/mainexfile.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    ; string variables start without a page: give each an empty text
    PushGlobalPage
    Push 0
    NewString ""
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    NewString ""
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    NewString ""
    Assign 1
    Pop
    NewString "load="
    NewString "a"
    NewString "終了キー = [27, 13, ]\r\nアクティビティ\r\n*\t\"r\"\r\n*\t*\t子パーツリスト = [\"x\", \"y\", ]\r\n*\t*\t子パーツ\r\n*\t*\t*\t\"x\"\r\n*\t*\t*\t\"y\"\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n"
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists="
    NewString "a"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-none="
    NewString "none"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    ; a taken name changes nothing, whatever the load
    NewString "taken-text="
    NewString "a"
    NewString "終了キー = [27, 13, ]\r\nアクティビティ\r\n*\t\"r\"\r\n*\t*\t子パーツリスト = [\"x\", \"y\", ]\r\n*\t*\t子パーツ\r\n*\t*\t*\t\"x\"\r\n*\t*\t*\t\"y\"\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n"
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "taken-file="
    NewString "a"
    NewString "menu.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "taken-add="
    NewString "a"
    CallHll PartsEngine, AddActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count="
    NewString "a"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    ; the text written loads as an activity that writes the same text
    NewString "get-text="
    PushGlobal 0
    NewString "a"
    CallHll PartsEngine, GetActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-copy="
    NewString "b"
    PushGlobal 0
    PageCopy
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "get-copy="
    PushGlobal 1
    NewString "b"
    CallHll PartsEngine, GetActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "round-trip="
    PushGlobal 0
    PageCopy
    PushGlobal 1
    PageCopy
    StringEqualTo
    ToString 10
    StringPlus
    TraceLine
    NewString "get-text-none="
    PushGlobal 1
    NewString "none"
    CallHll PartsEngine, GetActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    ; parts by name, number and index (create order: r, x, y)
    NewString "at-0="
    Push 0
    NewString "b"
    PushGlobal 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetActivityPartsAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at-0-name="
    PushGlobal 2
    PageCopy
    StringPlus
    TraceLine
    NewString "at-0-number-name="
    NewString "b"
    PushGlobal 3
    CallHll PartsEngine, GetActivityPartsName, 0
    StringPlus
    TraceLine
    NewString "at-3="
    Push 3
    NewString "b"
    PushGlobal 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetActivityPartsAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at-minus-1="
    Push -1
    NewString "b"
    PushGlobal 2
    PushGlobalPage
    Push 3
    CallHll PartsEngine, GetActivityPartsAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "name-of-x="
    NewString "b"
    NewString "b"
    NewString "x"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    CallHll PartsEngine, GetActivityPartsName, 0
    StringPlus
    TraceLine
    NewString "number-none="
    NewString "b"
    NewString "nope"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "name-none="
    NewString "b"
    Push 5
    CallHll PartsEngine, GetActivityPartsName, 0
    StringPlus
    TraceLine
    NewString "has-x="
    NewString "b"
    NewString "x"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "has-number-of-x="
    NewString "b"
    NewString "b"
    NewString "x"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    CallHll PartsEngine, ExistsActivityPartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    ; detaching: an unknown name is true as well
    NewString "remove-unknown="
    NewString "b"
    NewString "nope"
    CallHll PartsEngine, RemoveActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "remove-y="
    NewString "b"
    NewString "y"
    CallHll PartsEngine, RemoveActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "has-y="
    NewString "b"
    NewString "y"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count-b="
    NewString "b"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add-part="
    NewString "b"
    NewString "extra"
    Push 42
    CallHll PartsEngine, AddActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add-same-number="
    NewString "b"
    NewString "other"
    Push 42
    CallHll PartsEngine, AddActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add-same-name="
    NewString "b"
    NewString "extra"
    Push 43
    CallHll PartsEngine, AddActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "has-42="
    NewString "b"
    Push 42
    CallHll PartsEngine, ExistsActivityPartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "remove-none="
    NewString "none"
    NewString "x"
    CallHll PartsEngine, RemoveActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "clear="
    NewString "b"
    CallHll PartsEngine, ClearActivityParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count-cleared="
    NewString "b"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    ; the extension: parsed text gets an EX id the MainEXFile library reads
    NewString "id-none="
    NewString "none"
    CallHll PartsEngine, GetActivityExtensionId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "a"
    NewString "K = 5"
    CallHll PartsEngine, SetActivityExtension, 0
    PushGlobalPage
    Push 5
    NewString "a"
    CallHll PartsEngine, GetActivityExtensionId, 0
    Assign 1
    Pop
    NewString "ext-key="
    NewString "K"
    Push -1
    PushGlobal 5
    CallHll MainEXFile, GetInt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "a"
    NewString "K = "
    CallHll PartsEngine, SetActivityExtension, 0
    NewString "bad-id="
    NewString "a"
    CallHll PartsEngine, GetActivityExtensionId, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "old-id-released="
    NewString "K"
    Push -1
    PushGlobal 5
    CallHll MainEXFile, GetInt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "ext="
    NewString "a"
    CallHll PartsEngine, GetActivityExtension, 0
    StringPlus
    TraceLine
    ; settings kept for the script
    NewString "a"
    NewString "title.qnt"
    CallHll PartsEngine, SetActivityBackground, 0
    NewString "background="
    NewString "a"
    CallHll PartsEngine, GetActivityBackground, 0
    StringPlus
    TraceLine
    NewString "a"
    NewString "x"
    CallHll PartsEngine, AddActivityClosedName, 0
    NewString "closed-x="
    NewString "a"
    NewString "x"
    CallHll PartsEngine, IsActivityClosedName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "closed-y="
    NewString "a"
    NewString "y"
    CallHll PartsEngine, IsActivityClosedName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "a"
    NewString "anything"
    CallHll PartsEngine, AddActivityLockedName, 0
    NewString "locked-anything="
    NewString "a"
    NewString "anything"
    CallHll PartsEngine, IsActivityLockedName, 0
    ToString 10
    StringPlus
    TraceLine
    ; end keys: 27 and 13 from the text, 5 added, 27 removed; read in ascending order
    NewString "keys="
    NewString "a"
    CallHll PartsEngine, GetActivityEndKeyCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "key-0="
    NewString "a"
    Push 0
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "key-1="
    NewString "a"
    Push 1
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "a"
    Push 5
    CallHll PartsEngine, AddActivityEndKey, 0
    NewString "a"
    Push 5
    CallHll PartsEngine, AddActivityEndKey, 0
    NewString "a"
    Push 27
    CallHll PartsEngine, RemoveActivityEndKey, 0
    NewString "a"
    Push 99
    CallHll PartsEngine, RemoveActivityEndKey, 0
    NewString "keys-after="
    NewString "a"
    CallHll PartsEngine, GetActivityEndKeyCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "key-0-after="
    NewString "a"
    Push 0
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "key-1-after="
    NewString "a"
    Push 1
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "key-2-after="
    NewString "a"
    Push 2
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "has-27="
    NewString "a"
    Push 27
    CallHll PartsEngine, ExistsActivityEndKey, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "keys-none="
    NewString "none"
    CallHll PartsEngine, GetActivityEndKeyCount, 0
    ToString 10
    StringPlus
    TraceLine
    ; saving: written only in debug mode, under the game's working folder
    NewString "save="
    NewString "a"
    NewString "saved.pact"
    CallHll PartsEngine, SaveActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "save-none="
    NewString "none"
    NewString "saved.pact"
    CallHll PartsEngine, SaveActivity, 0
    ToString 10
    StringPlus
    TraceLine
    ; deleting gives the parts' user values in table order (r, x, y)
    PushGlobalPage
    Push 3
    NewString "a"
    NewString "x"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    Assign 1
    Pop
    PushGlobal 3
    Push 7
    Push 0
    CallHll PartsEngine, SetPartsUserValues, 0
    PushGlobalPage
    Push 4
    Push 1
    ArrayAlloc 1
    Pop
    PushGlobal 4
    PageInc
    NewString "delete="
    NewString "a"
    PushGlobal 4
    CallHll PartsEngine, DeleteActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "values="
    PushGlobal 4
    ArrayNumof
    ToString 10
    StringPlus
    TraceLine
    NewString "value-0="
    AppendGlobalElement 4, 0
    TraceLine
    NewString "value-1="
    AppendGlobalElement 4, 1
    TraceLine
    NewString "value-2="
    AppendGlobalElement 4, 2
    TraceLine
    NewString "x-gone="
    PushGlobal 3
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-after="
    NewString "a"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobal 4
    PageInc
    NewString "delete-again="
    NewString "a"
    PushGlobal 4
    CallHll PartsEngine, DeleteActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "add="
    NewString "empty"
    CallHll PartsEngine, AddActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count-empty="
    NewString "empty"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main
    
    .include "../../../tools/okbasm/include/callbacks.s"
