;; An activity whose radio box "r" lists check box "c" and itself: the box binds "c" and drops its
;; own name instead of turning itself into a check box; removing its own number from it later does
;; not turn it into one either.
.macro Setup
.endm
.macro Trigger
    NewString "loaded="
    NewString "a"
    NewString "パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"r\"\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"ラジオボタンボックス\"\r\n*\t*\t*\tチェックボックスリスト = [\"c\", \"r\", ]\r\n*\t\"c\"\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"チェックボックス\"\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n"
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
    PushGlobalPage
    Push 3
    NewString "a"
    NewString "r"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    Assign 1
    Pop
.endm
.macro Action
.endm
.macro Check
    PushGlobal 3
    PushGlobal 3
    CallHll PartsEngine, RadioBox_RemoveCheckBox, 0
    NewString "kind-r="
    PushGlobal 3
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count-r="
    PushGlobal 3
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    Frame
.endm
.include "harness.s"
