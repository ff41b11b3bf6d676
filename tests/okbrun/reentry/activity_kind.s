;; LoadActivityText reads a message window, whose restored text is built at once; the speed
;; callback makes the window a button. Part 1 is made first (the default layer takes
;; 1000010002 and 1000010003), so the activity's one part is 1000010004.
.macro Setup
    Push 1
    Push f:5.0
    Push f:5.0
    CallHll PartsEngine, SetPartsPos, 0
.endm
.macro Trigger
    NewString "loaded="
    NewString "a"
    NewString "パーツバージョン = 45\r\nバージョン = 6\r\nアクティビティ\r\n*\t\"w\"\r\n*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = \"メッセージウィンドウ\"\r\n*\t*\t*\tテキスト = \"abc\"\r\n拡張 = \"\"\r\n背景画像 = \"\"\r\n"
    Push 0
    CallHll PartsEngine, LoadActivityText, 0
    ToString 10
    StringPlus
    TraceLine
.endm
.macro Action
    Push 1000010004
    Push 0
    Push 1
    CallHll PartsEngine, SetPartsKind, 0
.endm
.macro Check
    NewString "number="
    NewString "a"
    NewString "w"
    CallHll PartsEngine, GetActivityPartsNumber, 0
    ToString 10
    StringPlus
    TraceLine
    TraceKind kind, 1000010004
    Frame
.endm
.include "harness.s"
