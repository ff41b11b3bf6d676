;; A spin box (0..10, step 3, at 9) driven through okbrun's events: its up button clicked three
;; times, then its field clicked, "A" typed and Enter pressed. The value is traced after every
;; frame (as a whole number), the messages as "msg=part:type" (22 Changed, 26 Fixed).
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    CallHll system, TraceTextLine, 0
    Pop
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
    Push f:0.0
    CallHll PartsEngine, SpinBox_SetMinimum, 0
    Push 10
    Push f:10.0
    CallHll PartsEngine, SpinBox_SetMaximum, 0
    Push 10
    Push f:3.0
    CallHll PartsEngine, SpinBox_SetIncrement, 0
    Push 10
    Push f:9.0
    CallHll PartsEngine, SpinBox_SetValue, 0
    Push 10
    Push f:100.0
    Push f:300.0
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
    NewString "frame-0 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-1 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-2 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-3 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-4 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-5 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-6 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-7 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-8 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-9 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-10 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-11 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-12 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-13 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-14 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-15 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-16 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-17 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-18 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-19 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-20 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc Messages
    NewString "frame-21 value="
    Push 10
    CallHll PartsEngine, SpinBox_GetValue, 0
    FloatToInt
    CallFunc TraceInt
    NewString "done"
    CallHll system, TraceTextLine, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
