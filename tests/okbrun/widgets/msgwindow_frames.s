;; Message window frames: a window without CG or flat (part 40 at the view's origin) shows its
;; grey face, 1024 x 256, saved as grey.bmp; a window with the CG "win" (part 41 at (0, 300)) types
;; "AあA亜AあA亜AあA亜AあA亜" in font 256 (glyph pack codeFont.fnl) at speed 23 with the script's rate
;; 0.5, i.e. 11 ms per character, on the clock UpdateParts is given: frames at 0, 33 and 110 ms
;; are saved as type0.bmp, type33.bmp and type110.bmp. The CG key-wait mark "mark" is shown only
;; for the last one. UpdateParts gets the clock in both its elapsed arguments: a part follows the
;; speed-up one unless its speed-up is turned off.
.main main

.message "m0"

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void message at=message_body
    .param int number
    .param int count
    .param string text
    FunctionStart message
message_body:
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate" at=rate_body
    FunctionStart "message::detail::GetMessageSpeedRate"
rate_body:
    Push f:0.5
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor" at=colour_body
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
colour_body:
    PushLocalPage
    Push 0
    Ref 2
    Push 255
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Ref 2
    Push 255
    Assign 1
    Pop
    PushLocalPage
    Push 4
    Ref 2
    Push 0
    Assign 1
    Pop
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"

.function void main at=body
    FunctionStart main
body:
    Push 40
    Push f:0.0
    Push f:0.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 40
    Push 1
    CallHll PartsEngine, MessageWindow_SetActive, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "grey.bmp"
    Push 0
    Push 0
    Push 1024
    Push 256
    CallHll SystemService, SaveScreenRect, 0
    Pop
    Push 40
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Push 41
    Push f:0.0
    Push f:300.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 41
    Push 1
    CallHll PartsEngine, MessageWindow_SetActive, 0
    Push 41
    NewString "win"
    CallHll PartsEngine, MessageWindow_SetCGName, 0
    Push 41
    Push 16
    Push 16
    Push 320
    Push 64
    CallHll PartsEngine, MessageWindow_SetTextArea, 0
    Push 41
    Push 256
    Push 24
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push 0
    Push 0
    Push 0
    Push f:0.0
    CallHll PartsEngine, MessageWindow_SetTextProperty, 0
    Push 41
    NewString "mark"
    Push 0
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkCG, 0
    Push 41
    Push 360
    Push 88
    Push 1
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkPos, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    Push 41
    NewString "AあA亜AあA亜AあA亜AあA亜"
    Push 0
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "type0.bmp"
    Push 0
    Push 300
    Push 400
    Push 120
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "frame-0"
    CallHll system, TraceTextLine, 0
    Pop
    Push 33
    Push 33
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "type33.bmp"
    Push 0
    Push 300
    Push 400
    Push 120
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "frame-33"
    CallHll system, TraceTextLine, 0
    Pop
    Push 41
    Push 1
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkShown, 0
    Push 77
    Push 77
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "type110.bmp"
    Push 0
    Push 300
    Push 400
    Push 120
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "frame-110"
    CallHll system, TraceTextLine, 0
    Pop
    NewString "mark-shown="
    Push 41
    CallHll PartsEngine, MessageWindow_IsKeyWaitMarkShown, 0
    ToString 10
    StringPlus
    CallHll system, TraceTextLine, 0
    Pop
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main
