;; A vertical bar at (100, 100) (buttons 100..124 and 332..356, track 124..332, bar 16 long)
;; driven by the events of scrollbar_drag.txt, one frame per step: the bar dragged 24, 48 and 72
;; of its 192 free pixels gives one Scroll message per frame in which it moved (none in the frame
;; the cursor held still); the next button steps by the click amount; a track click centres the
;; bar on the cursor. Part 30 follows the bar through its scroll link. The Scroll and Selected
;; messages of each frame traced as "msg=part:type:position", then the frame's label. The frames
;; after the release (drag.bmp) and after the track click (track.bmp) are saved with both bars.
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/suvoinputengine.s"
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
    Push 21
    IntEqualTo
    CallHll PartsEngine, GetMessageType, 0
    Push 25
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
    NewString ":"
    StringPlus
    Push 0
    CallHll PartsEngine, GetMessageArgInt, 0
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
    Push f:100.0
    Push f:100.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 10
    Push 5
    CallHll PartsEngine, VScrollbar_SetClickMoveAmount, 0
    Push 30
    Push f:300.0
    Push f:300.0
    CallHll PartsEngine, SetPartsPos, 0
    Push 30
    Push 1
    CallHll PartsEngine, VScrollbar_SetTotalScrollAmount, 0
    Push 30
    Push 10
    CallHll PartsEngine, SetPartsScrollYLink, 0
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
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-onto-bar"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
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
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-1"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-2"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "held"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-3"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "drag.bmp"
    Push 96
    Push 96
    Push 232
    Push 380
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "released"
    TraceLine
    NewString "position="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-onto-next"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "next-pressed"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "next-released"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "moved-onto-track"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    NewString "track-pressed"
    TraceLine
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallFunc Messages
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    NewString "track.bmp"
    Push 96
    Push 96
    Push 232
    Push 380
    CallHll SystemService, SaveScreenRect, 0
    Pop
    NewString "track-released"
    TraceLine
    NewString "final-position="
    Push 10
    CallHll PartsEngine, VScrollbar_GetScrollPosition, 0
    CallFunc TraceInt
    NewString "follower-y="
    Push 30
    CallHll PartsEngine, GetPartsScreenY, 0
    Push f:0.5
    FloatPlus
    FloatToInt
    CallFunc TraceInt
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
