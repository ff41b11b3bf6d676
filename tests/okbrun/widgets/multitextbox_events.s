;; A multi-line text box of twenty lines (of "A", "あ" and "亜") driven through okbrun's events: a click after the
;; first line's text, Enter (a line feed there), Up, Down and one wheel notch towards the user.
;; The output against its golden (one Changed), the text checked whole, and the frame with both
;; scroll bars against its SHA-256 (font type 256: the glyph pack of fnlpack demo).
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"

.function void TraceInt at=traceint
    .param string label
    .param int value
    FunctionStart TraceInt
traceint:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    Return
    FunctionEnd TraceInt

.function void TraceStr at=tracestr
    .param string label
    .param string value
    FunctionStart TraceStr
tracestr:
    PushLocalPage
    Push 0
    Ref 1
    PageCopy
    PushLocalPage
    Push 1
    Ref 1
    PageCopy
    StringPlus
    TraceLine
    Return
    FunctionEnd TraceStr

.function void Messages at=messages
    FunctionStart Messages
messages:
messages_next:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero messages_end
    CallHll PartsEngine, GetMessageType, 0
    Push 22
    IntEqualTo
    CallHll PartsEngine, GetMessageType, 0
    Push 26
    IntEqualTo
    IntBitOr
    JumpIfZero messages_pop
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
messages_pop:
    CallHll PartsEngine, PopMessage, 0
    Jump messages_next
messages_end:
    Return
    FunctionEnd Messages

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    Push 10
    Push 256
    Push 16
    Push 0
    Push 0
    Push 0
    Push f:0.0
    Push 0
    Push 0
    Push 0
    Push f:0.0
    CallHll PartsEngine, MultiTextBox_SetTextProperty, 0
    Push 10
    Push 200
    Push 120
    CallHll PartsEngine, MultiTextBox_SetSize, 0
    Push 10
    NewString "AAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜"
    CallHll PartsEngine, MultiTextBox_SetText, 0
    Push 10
    Push f:100.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll PartsEngine, ClearMessages, 0
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "move"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "pressed"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "clicked"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "enter-down"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "enter-up"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "up-down"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "up-up"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "down-down"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "down-up"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "wheel"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "settled-1"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "settled-2"
    TraceLine
    NewString "text-lines="
    Push 10
    CallHll PartsEngine, MultiTextBox_GetText, 0
    NewString "AAあ亜\n\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜\nAAあ亜\nAAAあ亜\nAAAAあ亜\nAAAAAあ亜\nAあ亜"
    StringEqualTo
    CallFunc TraceInt
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "multitextbox.bmp"
    Push 96
    Push 96
    Push 208
    Push 128
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
