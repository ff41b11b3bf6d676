;; The bundled demo: a short visual novel built from source by our own tools (demo/README.md).
;; A title with Start, Continue and Quit and sliders for the music and effects volumes over
;; looping music; a scene in a park whose message window types three pages, a choice of two
;; answers, a transition to the evening with a sound effect and the page the answer chose. The
;; Save button writes one slot ("slot.sav", the script-global group Slot) that Continue resumes
;; from; the runner keeps the volumes in Volume.sav. Every frame waits 16 ms and tells the parts
;; engine that 16 ms went by, so a run fed the same input draws the same frames.
.main main

;; The save slot: the page the player was on and the answer given (0: none yet).
.objgroup Slot
.global int savedPage group=Slot    ; 0
.global int savedChoice group=Slot  ; 1
;; This frame's input (ReadInput): the part clicked (0: none); 1 when a click outside the
;; buttons, Enter or Space went down; 1 when one was down the frame before.
.global int clicked                 ; 2
.global int advance                 ; 3
.global int wasDown                 ; 4
.global int page                    ; 5: 1..3 in the park, 4 the evening
.global int answer                  ; 6
.global int count                   ; 7: what a global save or load counted

;; The message numbers: their read marks are the message-skip file's.
.message "page1"
.message "page2"
.message "page3"
.message "page4a"
.message "page4b"

.include "include/system.s"
.include "include/partsengine.s"
.include "include/systemservice.s"
.include "include/quabbitspriteengine.s"
.include "include/fennosoundengine.s"
.include "include/suvoinputengine.s"
.include "include/msgskip.s"
.include "include/macros.s"

;; Parts: 1 the title's background, 2 and 3 its title lines, 10..12 its buttons, 13 and 14 the
;; sliders with their labels at 23 and 24; 20 the scene's background, 21 the character, 30 the
;; message window, 31 and 32 the answers, 33 the Save button, 34 its notice. Parts from 31 on
;; and 10..19 are the buttons: a click on them does not turn a page.
.function void main at=body
    .local int choice               ; 0
    FunctionStart main
body:
    CallHll PartsEngine, BeginInput, 0
    Push 1                          ; the music, streamed from the sound archive, looping
    NewString "bgm"
    NewString ""
    Push 1
    CallHll FennoSoundEngine, LoadChannel, 0
    Pop
    Push 1
    Push 0
    CallHll FennoSoundEngine, SetLoopCount, 0
    Pop
    Push 1
    CallHll FennoSoundEngine, Play, 0
    Pop
title:
    PushLocalPage                   ; choice = Title()
    Push 0
    CallFunc Title
    Assign 1
    Pop
    PushLocalPage                   ; Quit
    Push 0
    Ref 1
    Push 12
    IntEqualTo
    JumpIfNotZero quit
    PushGlobalPage                  ; Start: page 1, no answer yet
    Push 5                          ; page
    Push 1
    Assign 1
    Pop
    PushGlobalPage
    Push 6                          ; answer
    Push 0
    Assign 1
    Pop
    PushLocal 0
    Push 11
    IntEqualTo
    JumpIfZero play
    CallFunc LoadSlot               ; Continue: the slot's page and answer
    JumpIfZero play
    PushGlobalPage
    Push 5                          ; page
    PushGlobalPage
    Push 0                          ; savedPage
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 6                          ; answer
    PushGlobalPage
    Push 1                          ; savedChoice
    Ref 1
    Assign 1
    Pop
play:
    CallFunc Scene
    Jump title
quit:
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

;; Reads the slot into savedPage and savedChoice; false when there is none.
.function bool LoadSlot at=loadslot_body
    FunctionStart LoadSlot
loadslot_body:
    NewString "demo"
    NewString "slot.sav"
    NewString "Slot"
    PushGlobalPage
    Push 7                          ; count
    CallHll system, LoadGlobalGroup, 0
    Return
    FunctionEnd LoadSlot

;; One frame: the window's input, the parts moved on by 16 ms, this frame's input read, the
;; frame drawn and shown, then 16 ms of sleep.
.function void Frame at=frame_body
    FunctionStart Frame
frame_body:
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc ReadInput
    CallHll QuabbitSpriteEngine, UpdateFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    Push 16
    CallHll system, SleepMilliseconds, 0
    Return
    FunctionEnd Frame

;; A frame of a screen transition at a progress from 0 to 1.
.function void TransitionFrame at=tframe_body
    .param float progress           ; 0
    FunctionStart TransitionFrame
tframe_body:
    CallHll system, PumpWindowMessages, 0
    Push 16
    Push 16
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    CallFunc ReadInput
    PushLocal 0
    CallHll QuabbitSpriteEngine, DrawTransitionFrame, 0
    Pop
    CallHll SystemService, RedrawWindow, 0
    Pop
    Push 16
    CallHll system, SleepMilliseconds, 0
    Return
    FunctionEnd TransitionFrame

;; The soft wipe from the picture last shown to the parts as they are now, over 16 frames; one
;; plain frame when nothing was shown yet.
.function void Wipe at=wipe_body
    .local int i                    ; 0
    FunctionStart Wipe
wipe_body:
    Push 45
    CallHll QuabbitSpriteEngine, BeginTransition, 0
    JumpIfZero wipe_plain
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
wipe_loop:
    PushLocal 0
    Push 16
    IntLessEqual
    JumpIfZero wipe_end
    PushLocal 0
    IntToFloat
    Push f:16.0
    FloatDivides
    CallFunc TransitionFrame
    PushLocalPage
    Push 0
    VariableInc
    Jump wipe_loop
wipe_end:
    CallHll QuabbitSpriteEngine, EndTransition, 0
    Pop
    Return
wipe_plain:
    CallFunc Frame
    Return
    FunctionEnd Wipe

;; clicked = the part of this frame's last click message; advance = a click on no button,
;; Enter or Space went down in this frame.
.function void ReadInput at=input_body
    .local int down                 ; 0
    .local int over                 ; 1
    FunctionStart ReadInput
input_body:
    PushGlobalPage                  ; clicked = 0 before the messages: it holds this frame's
    Push 2                          ; click only, so the click that ended one wait cannot
    Push 0                          ; end the next one too
    Assign 1
    Pop
messages:
    CallHll PartsEngine, GetMessageType, 0
    Push -1
    IntEqualTo
    JumpIfNotZero messages_read
    CallHll PartsEngine, GetMessageType, 0
    Push 4
    IntEqualTo
    JumpIfZero next_message
    PushGlobalPage
    Push 2                          ; clicked
    CallHll PartsEngine, GetMessageParts, 0
    Assign 1
    Pop
next_message:
    CallHll PartsEngine, PopMessage, 0
    Jump messages
messages_read:
    PushLocalPage                   ; over = the part under the cursor
    Push 1
    CallHll PartsEngine, GetCursorParts, 0
    Assign 1
    Pop
    PushLocalPage                   ; down = (left button, off the buttons) | Enter | Space
    Push 0
    Push 1
    CallHll SuvoInputEngine, IsKeyDown, 0
    PushLocal 1
    Push 31
    IntLess
    IntBitAnd
    PushLocal 1
    Push 10
    IntLess
    PushLocal 1
    Push 19
    IntGreater
    IntBitOr
    IntBitAnd
    Push 13
    CallHll SuvoInputEngine, IsKeyDown, 0
    IntBitOr
    Push 32
    CallHll SuvoInputEngine, IsKeyDown, 0
    IntBitOr
    Assign 1
    Pop
    PushGlobalPage                  ; advance = down && !wasDown
    Push 3                          ; advance
    PushLocal 0
    PushGlobalPage
    Push 4                          ; wasDown
    Ref 1
    IntLogicalNot
    IntBitAnd
    Assign 1
    Pop
    PushGlobalPage                  ; wasDown = down
    Push 4                          ; wasDown
    PushLocal 0
    Assign 1
    Pop
    Return
    FunctionEnd ReadInput

;; A picture part: the CG `name` at (x, y), depth z, shown.
.function void Picture at=picture_body
    .param int part                 ; 0
    .param string name              ; 1
    .param float x                  ; 2
    .param float y                  ; 3
    .param int z                    ; 4
    FunctionStart Picture
picture_body:
    PushLocal 0
    PushLocal 1
    PageCopy
    Push 0
    Push 1
    CallHll PartsEngine, PartsView_SetCG, 0
    Pop
    PushLocal 0
    PushLocal 2
    PushLocal 3
    PushLocal 4
    CallFunc Place
    Return
    FunctionEnd Picture

;; A line of text in the gothic system face: `size` pixels, white with a dark edge, at (x, y),
;; depth z, shown.
.function void Label at=label_body
    .param int part                 ; 0
    .param string text              ; 1
    .param int size                 ; 2
    .param float x                  ; 3
    .param float y                  ; 4
    .param int z                    ; 5
    FunctionStart Label
label_body:
    PushLocal 0
    Push 0
    PushLocal 2
    Push 255
    Push 252
    Push 240
    Push f:0.0
    Push 40
    Push 28
    Push 60
    Push f:3.0
    Push 1
    CallHll PartsEngine, PartsView_SetTextProperty, 0
    Pop
    PushLocal 0
    PushLocal 1
    PageCopy
    Push 1
    CallHll PartsEngine, PartsView_SetText, 0
    Pop
    PushLocal 0
    PushLocal 3
    PushLocal 4
    PushLocal 5
    CallFunc Place
    Return
    FunctionEnd Label

;; A button with the CG set `cg` (its normal, cursor, pressed and disabled looks), the text in
;; white, the click sound "click", at (x, y), shown.
.function void MakeButton at=button_body
    .param int part                 ; 0
    .param string cg                ; 1
    .param string text              ; 2
    .param float x                  ; 3
    .param float y                  ; 4
    FunctionStart MakeButton
button_body:
    PushLocal 0
    PushLocal 1
    PageCopy
    CallHll PartsEngine, Button_SetCGName, 0
    PushLocal 0
    Push 0
    Push 24
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push 20
    Push 20
    Push 50
    Push f:2.0
    CallHll PartsEngine, Button_SetTextProperty, 0
    PushLocal 0
    PushLocal 2
    PageCopy
    CallHll PartsEngine, Button_SetText, 0
    PushLocal 0
    NewString "click"
    Push 3
    CallHll PartsEngine, SetPartsSoundName, 0
    PushLocal 0
    PushLocal 3
    PushLocal 4
    Push 50
    CallFunc Place
    Return
    FunctionEnd MakeButton

;; The message window, part 30: its picture "window", a text area inside it, 28-pixel white
;; text with a dark edge, an empty text to start with; at (60, 500), depth 40, shown.
.function void MakeWindow at=window_body
    FunctionStart MakeWindow
window_body:
    Push 30                         ; active: not dimmed
    Push 1
    CallHll PartsEngine, MessageWindow_SetActive, 0
    Push 30
    NewString "window"
    CallHll PartsEngine, MessageWindow_SetCGName, 0
    Push 30
    Push 44
    Push 36
    Push 1072
    Push 140
    CallHll PartsEngine, MessageWindow_SetTextArea, 0
    Push 30
    Push 0
    Push 28
    Push 255
    Push 255
    Push 255
    Push f:0.0
    Push 16
    Push 20
    Push 48
    Push f:2.0
    CallHll PartsEngine, MessageWindow_SetTextProperty, 0
    Push 30
    Push 0
    Push 14
    CallHll PartsEngine, MessageWindow_SetSpacing, 0
    Push 30
    NewString ""
    Push -1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    Push 30
    Push f:60.0
    Push f:500.0
    Push 40
    CallFunc Place
    Return
    FunctionEnd MakeWindow

;; Puts a part at (x, y), depth z, and shows it.
.function void Place at=place_body
    .param int part                 ; 0
    .param float x                  ; 1
    .param float y                  ; 2
    .param int z                    ; 3
    FunctionStart Place
place_body:
    PushLocal 0
    PushLocal 1
    PushLocal 2
    CallHll PartsEngine, SetPartsPos, 0
    PushLocal 0
    PushLocal 3
    CallHll PartsEngine, SetPartsZ, 0
    PushLocal 0
    Push 1
    CallHll PartsEngine, SetPartsShow, 0
    Return
    FunctionEnd Place

;; Hides a part.
.function void Hide at=hide_body
    .param int part                 ; 0
    FunctionStart Hide
hide_body:
    PushLocal 0
    Push 0
    CallHll PartsEngine, SetPartsShow, 0
    Return
    FunctionEnd Hide

;; A volume slider for a sound group: 240 pixels long, positions 0..100 read from the group's
;; volume, at (x, y) with its label to the left, clear of the slider.
.function void Slider at=slider_body
    .param int part                 ; 0
    .param int group                ; 1
    .param string label             ; 2
    .param float x                  ; 3
    .param float y                  ; 4
    .local int volume               ; 5
    FunctionStart Slider
slider_body:
    PushLocalPage
    Push 5
    Push 100
    Assign 1
    Pop
    PushLocal 1
    PushLocalPage
    Push 5
    CallHll FennoSoundEngine, GetVolume, 0
    Pop
    PushLocal 0
    Push 240
    Push 20
    CallHll PartsEngine, HScrollbar_SetSize, 0
    PushLocal 0
    Push 110
    CallHll PartsEngine, HScrollbar_SetTotalScrollAmount, 0
    PushLocal 0
    Push 10
    CallHll PartsEngine, HScrollbar_SetDisplayAmount, 0
    PushLocal 0
    Push 10
    CallHll PartsEngine, HScrollbar_SetClickMoveAmount, 0
    PushLocal 0
    PushLocal 5
    CallHll PartsEngine, HScrollbar_SetScrollPosition, 0
    PushLocal 0
    PushLocal 3
    PushLocal 4
    Push 50
    CallFunc Place
    PushLocalPage                   ; the label: part + 10, 260 pixels to the left
    Push 0
    Ref 1
    Push 10
    IntPlus
    PushLocal 2
    PageCopy
    Push 20
    PushLocal 3
    Push f:260.0
    FloatMinus
    PushLocal 4
    Push f:-2.0
    FloatPlus
    Push 50
    CallFunc Label
    Return
    FunctionEnd Slider

;; A slider's position as its group's volume.
.function void ApplyVolume at=apply_body
    .param int part                 ; 0
    .param int group                ; 1
    FunctionStart ApplyVolume
apply_body:
    PushLocal 1
    PushLocal 0
    CallHll PartsEngine, HScrollbar_GetScrollPosition, 0
    CallHll FennoSoundEngine, SetVolume, 0
    Pop
    Return
    FunctionEnd ApplyVolume

;; The title screen until a button is clicked: 10 Start, 11 Continue, 12 Quit (returned).
;; Continue is enabled only when the slot can be read.
.function int Title at=title_body
    .local int result               ; 0
    FunctionStart Title
title_body:
    Push 1
    NewString "title"
    Push f:0.0
    Push f:0.0
    Push 0
    CallFunc Picture
    Push 2
    NewString "ひだまりの庭"
    Push 84
    Push f:388.0
    Push f:120.0
    Push 10
    CallFunc Label
    Push 3
    NewString "The Sunlit Garden"
    Push 40
    Push f:468.0
    Push f:232.0
    Push 10
    CallFunc Label
    Push 10
    NewString "btn"
    NewString "はじめから Start"
    Push f:480.0
    Push f:360.0
    CallFunc MakeButton
    Push 11
    NewString "btn"
    NewString "つづきから Continue"
    Push f:480.0
    Push f:440.0
    CallFunc MakeButton
    Push 12
    NewString "btn"
    NewString "おわる Quit"
    Push f:480.0
    Push f:520.0
    CallFunc MakeButton
    Push 11
    CallFunc LoadSlot
    CallHll PartsEngine, Button_SetEnabled, 0
    Push 13
    Push 1
    NewString "音楽 Music"
    Push f:1000.0
    Push f:630.0
    CallFunc Slider
    Push 14
    Push 2
    NewString "効果音 Effects"
    Push f:1000.0
    Push f:670.0
    CallFunc Slider
    CallFunc Wipe
title_loop:
    CallFunc Frame
    Push 13
    Push 1
    CallFunc ApplyVolume
    Push 14
    Push 2
    CallFunc ApplyVolume
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Push 10
    IntGreaterEqual
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Push 12
    IntLessEqual
    IntBitAnd
    JumpIfZero title_loop
    PushLocalPage
    Push 0
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Assign 1
    Pop
    Push 1
    CallFunc Hide
    Push 2
    CallFunc Hide
    Push 3
    CallFunc Hide
    Push 10
    CallFunc Hide
    Push 11
    CallFunc Hide
    Push 12
    CallFunc Hide
    Push 13
    CallFunc Hide
    Push 14
    CallFunc Hide
    Push 23
    CallFunc Hide
    Push 24
    CallFunc Hide
    PushLocal 0
    Return
    FunctionEnd Title

;; The scene from `page` (1..3 in the park, 4 the evening after the answer) to its end.
.function void Scene at=scene_body
    .local int alpha                ; 0
    FunctionStart Scene
scene_body:
    PushGlobalPage                  ; the park, or the evening when resuming its page
    Push 5                          ; page
    Ref 1
    Push 4
    IntLess
    JumpIfZero scene_evening
    Push 20
    NewString "bg\\garden"
    Push f:0.0
    Push f:0.0
    Push 0
    CallFunc Picture
    Jump scene_bg_done
scene_evening:
    Push 20
    NewString "bg\\evening"
    Push f:0.0
    Push f:0.0
    Push 0
    CallFunc Picture
scene_bg_done:
    CallFunc MakeWindow
    Push 33
    NewString "small"
    NewString "セーブ Save"
    Push f:1040.0
    Push f:448.0
    CallFunc MakeButton
    Push 21                         ; the character, faded in after the wipe
    NewString "chara\\girl"
    Push f:420.0
    Push f:60.0
    Push 10
    CallFunc Picture
    Push 21
    Push 0
    CallHll PartsEngine, SetPartsAlpha, 0
    CallFunc Wipe
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
fade_in:
    PushLocalPage
    Push 0
    Push 17
    IntPlusAssign
    Pop
    Push 21
    PushLocal 0
    CallHll PartsEngine, SetPartsAlpha, 0
    CallFunc Frame
    PushLocal 0
    Push 255
    IntLess
    JumpIfNotZero fade_in
pages:
    PushGlobalPage                  ; pages 1 to 3
    Push 5                          ; page
    Ref 1
    Push 1
    IntEqualTo
    JumpIfZero not_page1
    Push 0
    NewString "やっと着いたね。ここが話していた公園だよ。\n“We made it. This is the park I told you about.”"
    CallFunc ShowPage
    PushGlobalPage
    Push 5                          ; page
    Push 2
    Assign 1
    Pop
not_page1:
    PushGlobalPage
    Push 5                          ; page
    Ref 1
    Push 2
    IntEqualTo
    JumpIfZero not_page2
    Push 1
    NewString "風が気持ちいいね……。少し歩いてみようか？\n“The breeze feels lovely... shall we walk a little?”"
    CallFunc ShowPage
    PushGlobalPage
    Push 5                          ; page
    Push 3
    Assign 1
    Pop
not_page2:
    PushGlobalPage
    Push 5                          ; page
    Ref 1
    Push 3
    IntEqualTo
    JumpIfZero not_page3
    Push 2
    NewString "ねえ、このあと何をしたい？\n“So, what would you like to do next?”"
    CallFunc ShowPage
    CallFunc Choose
    CallFunc ToEvening
    PushGlobalPage
    Push 5                          ; page
    Push 4
    Assign 1
    Pop
not_page3:
    PushGlobalPage                  ; page 4: the answer's
    Push 6                          ; answer
    Ref 1
    Push 1
    IntEqualTo
    JumpIfZero page4b
    Push 3
    NewString "夕焼けの桜もきれいだね。また一緒に来よう。\n“The cherry trees glow at sunset. Let's come again.”"
    CallFunc ShowPage
    Jump scene_end
page4b:
    Push 4
    NewString "ゆっくりできたね。ほら、空がもう夕焼け色だよ。\n“That was restful. Look, the sky has turned orange.”"
    CallFunc ShowPage
scene_end:
    Push 20
    CallFunc Hide
    Push 21
    CallFunc Hide
    Push 30
    CallFunc Hide
    Push 33
    CallFunc Hide
    Push 34
    CallFunc Hide
    Return
    FunctionEnd Scene

;; One page: the message window types `text` (message `number`) until a click, Enter or Space
;; shows it whole, and the next one turns the page. Ctrl held shows a page already read whole
;; and turns it at once. The Save button saves the page.
.function void ShowPage at=page_body
    .param int number               ; 0
    .param string text              ; 1
    FunctionStart ShowPage
page_body:
    Push 34
    CallFunc Hide
    Push 30
    PushLocal 1
    PageCopy
    PushLocal 0
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
page_loop:
    CallFunc Frame
    PushGlobalPage                  ; the Save button
    Push 2                          ; clicked
    Ref 1
    Push 33
    IntEqualTo
    JumpIfZero page_not_saved
    CallFunc SaveSlot
page_not_saved:
    Push 17                         ; Ctrl over a page read before
    CallHll SuvoInputEngine, IsKeyDown, 0
    PushLocal 0
    CallHll MsgSkip, IsRead, 0
    IntBitAnd
    JumpIfZero page_no_skip
    Push 30
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
    CallFunc Frame
    Jump page_done
page_no_skip:
    PushGlobalPage
    Push 3                          ; advance
    Ref 1
    JumpIfZero page_loop
    Push 30
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    JumpIfNotZero page_done
    Push 30
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
    Jump page_loop
page_done:
    PushLocal 0
    CallHll MsgSkip, SetRead, 0
    Return
    FunctionEnd ShowPage

;; Writes the slot: this page and the answer; says so left of the button, each text ending 20
;; pixels before it.
.function void SaveSlot at=save_body
    FunctionStart SaveSlot
save_body:
    PushGlobalPage
    Push 0                          ; savedPage
    PushGlobalPage
    Push 5                          ; page
    Ref 1
    Assign 1
    Pop
    PushGlobalPage
    Push 1                          ; savedChoice
    PushGlobalPage
    Push 6                          ; answer
    Ref 1
    Assign 1
    Pop
    NewString "demo"
    NewString "slot.sav"
    NewString "Slot"
    PushGlobalPage
    Push 7                          ; count
    CallHll system, SaveGlobalGroup, 0
    JumpIfZero save_failed
    Push 34
    NewString "セーブしました  Saved"
    Push 20
    Push f:728.0
    Push f:462.0
    Push 50
    CallFunc Label
    Return
save_failed:
    Push 34
    NewString "セーブできません  Could not save"
    Push 20
    Push f:556.0
    Push f:462.0
    Push 50
    CallFunc Label
    Return
    FunctionEnd SaveSlot

;; The choice: two answers over the scene; answer = 1 or 2.
.function void Choose at=choose_body
    FunctionStart Choose
choose_body:
    Push 33
    CallFunc Hide
    Push 34
    CallFunc Hide
    Push 31
    NewString "wide"
    NewString "桜並木を歩く  Walk the cherry lane"
    Push f:320.0
    Push f:200.0
    CallFunc MakeButton
    Push 32
    NewString "wide"
    NewString "ベンチで休む  Rest on the bench"
    Push f:320.0
    Push f:290.0
    CallFunc MakeButton
choose_loop:
    CallFunc Frame
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Push 31
    IntEqualTo
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Push 32
    IntEqualTo
    IntBitOr
    JumpIfZero choose_loop
    PushGlobalPage
    Push 6                          ; answer
    PushGlobalPage
    Push 2                          ; clicked
    Ref 1
    Push 30
    IntMinus
    Assign 1
    Pop
    Push 31
    CallFunc Hide
    Push 32
    CallFunc Hide
    Push 33
    Push f:1040.0
    Push f:448.0
    Push 50
    CallFunc Place
    Return
    FunctionEnd Choose

;; To the evening: the chime, the window emptied, the wipe to the evening park.
.function void ToEvening at=evening_body
    FunctionStart ToEvening
evening_body:
    Push 2
    NewString "chime"
    NewString ""
    Push 0
    CallHll FennoSoundEngine, LoadChannel, 0
    Pop
    Push 2
    CallHll FennoSoundEngine, Play, 0
    Pop
    Push 30
    NewString ""
    Push -1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    Push 20
    NewString "bg\\evening"
    Push f:0.0
    Push f:0.0
    Push 0
    CallFunc Picture
    CallFunc Wipe
    Return
    FunctionEnd ToEvening

;; The message callbacks: text at the window's own speed; read text keeps its colour.
.function void message at=callbacks_message
    .param int number
    .param int count
    .param string text
    FunctionStart message
callbacks_message:
    Return
    FunctionEnd message

.function float "message::detail::GetMessageSpeedRate" at=callbacks_rate
    FunctionStart "message::detail::GetMessageSpeedRate"
callbacks_rate:
    Push f:1.0
    Return
    FunctionEnd "message::detail::GetMessageSpeedRate"

.function void "message::detail::GetReadMessageTextColor" at=callbacks_colour
    .param ref int red
    .param void red.index
    .param ref int green
    .param void green.index
    .param ref int blue
    .param void blue.index
    FunctionStart "message::detail::GetReadMessageTextColor"
callbacks_colour:
    Return
    FunctionEnd "message::detail::GetReadMessageTextColor"
