;; The message window functions end to end: a fresh window's values, part numbers below 1, the
;; text not complete before ShowAllText, the same text and number set twice (nothing restarts),
;; the flat check frame, and the getters with references (an argument that is not a reference is
;; skipped, the others written). The script defines the two message callbacks itself and has
;; ten messages. Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.message "m0"
.message "m1"
.message "m2"
.message "m3"
.message "m4"
.message "m5"
.message "m6"
.message "m7"
.message "m8"
.message "m9"

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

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
    .local int x                ; 0
    .local int y                ; 1
    .local int w                ; 2
    .local int h                ; 3
    .local string s             ; 4
    .local int a                ; 5
    .local int b                ; 6
    .local float f              ; 7
    FunctionStart main
body:
    PushLocalPage
    Push 4
    NewString ""
    Assign 1
    Pop
    NewString "fresh-inactive-r="
    Push 10
    CallHll PartsEngine, MessageWindow_GetInactiveMulColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-speed="
    Push 10
    CallHll PartsEngine, MessageWindow_GetCharSpeed, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-position="
    Push 10
    CallHll PartsEngine, MessageWindow_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-text="
    Push 10
    CallHll PartsEngine, MessageWindow_GetText, 0
    StringPlus
    TraceLine
    NewString "fresh-mark-shown="
    Push 10
    CallHll PartsEngine, MessageWindow_IsKeyWaitMarkShown, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-past-check="
    Push 10
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-kind="
    Push 10
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    PushLocalPage
    Push 0
    PushLocalPage
    Push 1
    PushLocalPage
    Push 2
    PushLocalPage
    Push 3
    PushLocalPage
    Push 5
    PushLocalPage
    Push 7
    PushLocalPage
    Push 6
    PushLocalPage
    Push 6
    PushLocalPage
    Push 6
    PushLocalPage
    Push 7
    CallHll PartsEngine, MessageWindow_GetTextProperty, 0
    NewString "fresh-font-size="
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-font-r="
    PushLocalPage
    Push 2
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-font-b="
    PushLocalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-edge-b="
    PushLocalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-past-check="
    Push 0
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-speed="
    Push 0
    CallHll PartsEngine, MessageWindow_GetCharSpeed, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-minus-2-inactive-r="
    Push -2
    CallHll PartsEngine, MessageWindow_GetInactiveMulColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-start="
    Push 0
    CallHll PartsEngine, MessageWindow_StartFlat, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-complete="
    Push 0
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    NewString "x"
    Push 3
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    NewString "part-0-text="
    Push 0
    CallHll PartsEngine, MessageWindow_GetText, 0
    StringPlus
    TraceLine
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "abcd"
    Push 1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    NewString "complete-after-set="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 0
    Push 0
    Push 1
    Push f:1.0
    Push f:1.0
    CallHll PartsEngine, UpdateParts, 0
    NewString "complete-after-frame="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
    NewString "complete-show-all="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "abcd"
    Push 1
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    NewString "complete-same-again="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "efgh"
    Push 2
    NewString ""
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetText, 0
    NewString "complete-new="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "text="
    Push 10
    CallHll PartsEngine, MessageWindow_GetText, 0
    StringPlus
    TraceLine
    Push 10
    CallHll PartsEngine, MessageWindow_ShowAllText, 0
    NewString "complete-show-all-new="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 3
    CallHll PartsEngine, MessageWindow_SetFlatCheckFrame, 0
    NewString "check-frame="
    Push 10
    CallHll PartsEngine, MessageWindow_GetFlatCheckFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "past-check-3="
    Push 10
    CallHll PartsEngine, MessageWindow_IsFlatPastCheckFrame, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "complete-after-check="
    Push 10
    CallHll PartsEngine, MessageWindow_IsTextShownCompletely, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "seek-without-flat="
    Push 10
    CallHll PartsEngine, MessageWindow_SeekFlatToEnd, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "start-flat="
    Push 10
    CallHll PartsEngine, MessageWindow_StartFlat, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 2
    Push 5
    CallHll PartsEngine, MessageWindow_SetSpacing, 0
    Push 10
    PushLocalPage
    Push 5
    PushLocalPage
    Push 6
    CallHll PartsEngine, MessageWindow_GetSpacing, 0
    NewString "char-space="
    PushLocalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "line-space="
    PushLocalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 1
    Push 2
    Push 3
    Push 4
    CallHll PartsEngine, MessageWindow_SetTextArea, 0
    PushLocalPage
    Push 0
    Push -1
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push -1
    Assign 1
    Pop
    PushLocalPage
    Push 2
    Push -1
    Assign 1
    Pop
    PushLocalPage
    Push 3
    Push -1
    Assign 1
    Pop
    Push 10
    PushLocalPage
    Push 0
    PushLocalPage
    Push 1
    Push -1
    Push 0
    PushLocalPage
    Push 3
    CallHll PartsEngine, MessageWindow_GetTextArea, 0
    NewString "area-x="
    PushLocalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "area-y="
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "area-w="
    PushLocalPage
    Push 2
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "area-h="
    PushLocalPage
    Push 3
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "mark"
    Push 3
    Push 0
    Push 0
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkCG, 0
    Push 10
    PushLocalPage
    Push 4
    Ref 1
    PushLocalPage
    Push 5
    PushLocalPage
    Push 6
    PushLocalPage
    Push 2
    CallHll PartsEngine, MessageWindow_GetKeyWaitMarkCG, 0
    NewString "mark-cg="
    PushLocalPage
    Push 4
    Ref 1
    PageCopy
    StringPlus
    TraceLine
    NewString "mark-start="
    PushLocalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "mark-count="
    PushLocalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "markflat"
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkFlatName, 0
    NewString "mark-flat="
    Push 10
    CallHll PartsEngine, MessageWindow_GetKeyWaitMarkFlatName, 0
    StringPlus
    TraceLine
    Push 10
    Push 5
    Push 6
    Push -7
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkPos, 0
    NewString "mark-x="
    Push 10
    CallHll PartsEngine, MessageWindow_GetKeyWaitMarkX, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "mark-z="
    Push 10
    CallHll PartsEngine, MessageWindow_GetKeyWaitMarkZ, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 1
    CallHll PartsEngine, MessageWindow_SetKeyWaitMarkShown, 0
    NewString "mark-shown="
    Push 10
    CallHll PartsEngine, MessageWindow_IsKeyWaitMarkShown, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 300
    Push -5
    Push 7
    CallHll PartsEngine, MessageWindow_SetInactiveMulColour, 0
    NewString "inactive-r="
    Push 10
    CallHll PartsEngine, MessageWindow_GetInactiveMulColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "inactive-g="
    Push 10
    CallHll PartsEngine, MessageWindow_GetInactiveMulColourG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "inactive-b="
    Push 10
    CallHll PartsEngine, MessageWindow_GetInactiveMulColourB, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    NewString "window"
    CallHll PartsEngine, MessageWindow_SetCGName, 0
    NewString "cg="
    Push 10
    CallHll PartsEngine, MessageWindow_GetCGName, 0
    StringPlus
    TraceLine
    Push 10
    NewString "anim"
    CallHll PartsEngine, MessageWindow_SetFlatName, 0
    NewString "flat="
    Push 10
    CallHll PartsEngine, MessageWindow_GetFlatName, 0
    StringPlus
    TraceLine
    Push 10
    Push 261
    CallHll PartsEngine, MessageWindow_SetTextPosition, 0
    NewString "position-261="
    Push 10
    CallHll PartsEngine, MessageWindow_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 40
    CallHll PartsEngine, MessageWindow_SetCharSpeed, 0
    NewString "speed="
    Push 10
    CallHll PartsEngine, MessageWindow_GetCharSpeed, 0
    ToString 10
    StringPlus
    TraceLine
    Push 10
    Push 256
    Push 24
    Push 300
    Push -5
    Push 9
    Push f:1.5
    Push 1
    Push 2
    Push 3
    Push f:2.0
    CallHll PartsEngine, MessageWindow_SetTextProperty, 0
    Push 10
    PushLocalPage
    Push 0
    PushLocalPage
    Push 1
    PushLocalPage
    Push 2
    PushLocalPage
    Push 3
    PushLocalPage
    Push 5
    PushLocalPage
    Push 7
    PushLocalPage
    Push 6
    Push -1
    Push 0
    PushLocalPage
    Push 6
    PushLocalPage
    Push 7
    CallHll PartsEngine, MessageWindow_GetTextProperty, 0
    NewString "font-type="
    PushLocalPage
    Push 0
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "font-size="
    PushLocalPage
    Push 1
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "font-r="
    PushLocalPage
    Push 2
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "font-g="
    PushLocalPage
    Push 3
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "font-b="
    PushLocalPage
    Push 5
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "edge-b="
    PushLocalPage
    Push 6
    Ref 1
    ToString 10
    StringPlus
    TraceLine
    NewString "edge-weight="
    PushLocalPage
    Push 7
    Ref 1
    ToString 11
    StringPlus
    TraceLine
    NewString "done"
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main
