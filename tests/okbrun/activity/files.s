;; Activity files through the activity engine in debug mode: entries of codePact.zpk loaded by
;; name, hidden blocks, DebugData\01_First\Activity before the archive, DebugData\02_Last\Activity
;; only where the archive has nothing, another extension tried as ".pact", a missing file, and a
;; taken name. Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "load-menu="
    NewString "menu"
    NewString "menu.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-count="
    NewString "menu"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "ok-exists="
    NewString "menu"
    NewString "ok"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "ok-name="
    NewString "menu"
    NewString "menu"
    NewString "ok"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    CallHll PartsEngine, GetActivityPartsName, 0
    StringPlus
    TraceLine
    NewString "menu-key-0="
    NewString "menu"
    Push 0
    CallHll PartsEngine, GetActivityEndKeyAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-extension="
    NewString "menu"
    CallHll PartsEngine, GetActivityExtension, 0
    StringPlus
    TraceLine
    NewString "menu-hidden="
    NewString "menu"
    NewString "hidden"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-all="
    NewString "all"
    NewString "menu.pact"
    Push 1
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "all-count="
    NewString "all"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "file-menu="
    NewString "menu.pact"
    CallHll PartsEngine, ExistsActivityFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "file-last="
    NewString "lastonly.pact"
    CallHll PartsEngine, ExistsActivityFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "file-none="
    NewString "none.pact"
    CallHll PartsEngine, ExistsActivityFile, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-shared="
    NewString "shared"
    NewString "shared.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "shared-first="
    NewString "shared"
    NewString "from-first"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "shared-archive="
    NewString "shared"
    NewString "from-archive"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-last="
    NewString "last"
    NewString "lastonly.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "last-part="
    NewString "last"
    NewString "from-last"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-other-extension="
    NewString "other"
    NewString "shared.txt"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "other-first="
    NewString "other"
    NewString "from-first"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-none="
    NewString "none"
    NewString "none.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "exists-none="
    NewString "none"
    CallHll PartsEngine, ExistsActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "load-taken="
    NewString "menu"
    NewString "shared.pact"
    Push 0
    CallHll PartsEngine, LoadActivity, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-count-after="
    NewString "menu"
    CallHll PartsEngine, GetActivityPartsCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "menu-ok-after="
    NewString "menu"
    NewString "ok"
    CallHll PartsEngine, ExistsActivityPartsName, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main
    
    .include "../../../tools/okbasm/include/callbacks.s"
