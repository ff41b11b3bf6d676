;; SuvoInputEngine and InputString end to end: the window's event script (okbrun --events) holds
;; keys, the wheel, a stick and a typed name; each frame the script pumps the window and shows
;; what it reads as "label=value" with ShowErrorBox.
.include "../../../tools/okbasm/include/macros.s"
.main main
.global int forward
.global int backward
.global int frames

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/suvoinputengine.s"
.include "../../../tools/okbasm/include/inputstring.s"

.function void main at=body
    FunctionStart main
body:
    CallHll InputString, Begin, 0
first:                                      ; frames pass until A is held (at most 100)
    CallHll system, PumpWindowMessages, 0
    PushGlobalPage
    Push 2
    VariableInc
    Push 0x41
    CallHll SuvoInputEngine, IsKeyDown, 0
    JumpIfNotZero held
    PushGlobal 2
    Push 100
    IntLess
    JumpIfNotZero first
held:                                       ; each key change ends a pump: F12 and the rest
    CallHll system, PumpWindowMessages, 0
    CallHll system, PumpWindowMessages, 0
    NewString "key-a="                      ; IsKeyDown('A')
    Push 0x41
    CallHll SuvoInputEngine, IsKeyDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "key-f12="                    ; IsKeyDown(VK_F12): held, but never reported
    Push 0x7B
    CallHll SuvoInputEngine, IsKeyDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    PushGlobalPage                          ; GetWheelCount(forward, backward)
    Push 0
    PushGlobalPage
    Push 1
    CallHll SuvoInputEngine, GetWheelCount, 0
    NewString "wheel="
    PushGlobal 0
    ToString 10
    StringPlus
    NewString "/"
    StringPlus
    PushGlobal 1
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "sticks="                     ; GetJoystickCount()
    CallHll SuvoInputEngine, GetJoystickCount, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "left="                       ; IsJoystickButtonDown(0, 1)
    Push 0
    Push 1
    CallHll SuvoInputEngine, IsJoystickButtonDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "button1="                    ; IsJoystickButtonDown(0, 5): the first physical one
    Push 0
    Push 5
    CallHll SuvoInputEngine, IsJoystickButtonDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "x-milli="                    ; GetJoystickAxis(0, 0) * 1000
    Push 0
    Push 0
    CallHll SuvoInputEngine, GetJoystickAxis, 0
    Push f:1000.0
    FloatMultiplies
    FloatToInt
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "name="                       ; GetText()
    CallHll InputString, GetText, 0
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    CallHll InputString, End, 0
    CallHll SuvoInputEngine, ResetWheel, 0
    CallHll system, PumpWindowMessages, 0   ; the next frame: all let go (A, F12, the stick)
    CallHll system, PumpWindowMessages, 0
    CallHll system, PumpWindowMessages, 0
    CallHll SuvoInputEngine, ResetJoystickPoll, 0
    NewString "then-key-a="
    Push 0x41
    CallHll SuvoInputEngine, IsKeyDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    NewString "then-left="
    Push 0
    Push 1
    CallHll SuvoInputEngine, IsJoystickButtonDown, 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    CallHll SuvoInputEngine, GetWheelCount, 0
    NewString "then-wheel="
    PushGlobal 0
    ToString 10
    StringPlus
    CallHll system, ShowErrorBox, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
