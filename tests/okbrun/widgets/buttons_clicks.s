;; Three buttons through the window's events (buttons_clicks.txt): part 10 in the drawn default
;; look at (100, 100), part 11 showing the "btn" state CGs at (100, 150), part 12 disabled at
;; (100, 200); 10 and 12 have the click sound "click". Each is hovered, pressed and released in
;; turn; every message of every frame is traced as "msg=part:type" (a MouseClick, type 4, for 10
;; and 11, none for 12). The hovered and the mid-press frames of 10 and 11 are saved (hover10.bmp,
;; press10.bmp, hover11.bmp, press11.bmp), and the capture holds the one click sound of part 10.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    Push 10
    Push 80
    Push 24
    CallHll PartsEngine, Button_SetSize, 0
    Push 10
    Push f:100.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 11
    NewString "btn"
    CallHll PartsEngine, Button_SetCGName, 0
    Push 11
    Push f:100.0
    Push f:150.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 12
    Push 80
    Push 24
    CallHll PartsEngine, Button_SetSize, 0
    Push 12
    Push 0
    CallHll PartsEngine, Button_SetEnabled, 0
    Push 12
    Push f:100.0
    Push f:200.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 10
    NewString "click"
    Push 3
    CallHll PartsEngine, SetPartsSoundName, 0
    Push 12
    NewString "click"
    Push 3
    CallHll PartsEngine, SetPartsSoundName, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    NewString "hover 10"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop1:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end1
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop1
end1:
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "hover10.bmp"
    Push 90
    Push 90
    Push 220
    Push 140
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "press 10"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop2:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end2
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop2
end2:
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "press10.bmp"
    Push 90
    Push 90
    Push 220
    Push 140
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "release 10"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop3:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end3
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop3
end3:
    NewString "hover 11"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop4:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end4
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop4
end4:
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "hover11.bmp"
    Push 90
    Push 90
    Push 220
    Push 140
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "press 11"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop5:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end5
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop5
end5:
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "press11.bmp"
    Push 90
    Push 90
    Push 220
    Push 140
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "release 11"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop6:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end6
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop6
end6:
    NewString "hover 12"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop7:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end7
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop7
end7:
    NewString "press 12"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop8:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end8
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop8
end8:
    NewString "release 12"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
loop9:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero end9
    NewString "msg="
    CallHll PartsEngine, GetMessageParts, 0
    ToString 10
    StringPlus
    NewString ":"
    StringPlus
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Jump loop9
end9:
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
