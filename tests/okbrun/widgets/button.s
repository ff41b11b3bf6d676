;; The button functions end to end: a fresh number becomes a button with the defaults, setters
;; read back (the text position keeps its low byte, colours are not clamped, the empty CG name),
;; and part numbers below 1 answer the defaults. Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    NewString "fresh-enabled="
    Push 20
    CallHll PartsEngine, Button_IsEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-r="
    Push 20
    CallHll PartsEngine, Button_GetColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-b="
    Push 20
    CallHll PartsEngine, Button_GetColourB, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-position="
    Push 20
    CallHll PartsEngine, Button_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-cg="
    Push 20
    CallHll PartsEngine, Button_GetCGName, 0
    StringPlus
    TraceLine
    NewString "fresh-kind="
    Push 20
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 261
    CallHll PartsEngine, Button_SetTextPosition, 0
    NewString "position-261="
    Push 20
    CallHll PartsEngine, Button_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push -1
    CallHll PartsEngine, Button_SetTextPosition, 0
    NewString "position-minus-1="
    Push 20
    CallHll PartsEngine, Button_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 300
    Push -5
    Push 7
    CallHll PartsEngine, Button_SetColour, 0
    NewString "colour-r="
    Push 20
    CallHll PartsEngine, Button_GetColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "colour-g="
    Push 20
    CallHll PartsEngine, Button_GetColourG, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 0
    CallHll PartsEngine, Button_SetEnabled, 0
    NewString "disabled="
    Push 20
    CallHll PartsEngine, Button_IsEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    NewString "face"
    CallHll PartsEngine, Button_SetCGName, 0
    NewString "cg="
    Push 20
    CallHll PartsEngine, Button_GetCGName, 0
    StringPlus
    TraceLine
    Push 20
    NewString ""
    CallHll PartsEngine, Button_SetCGName, 0
    NewString "cg-emptied="
    Push 20
    CallHll PartsEngine, Button_GetCGName, 0
    StringPlus
    TraceLine
    Push 20
    NewString "anim"
    CallHll PartsEngine, Button_SetFlatName, 0
    NewString "flat="
    Push 20
    CallHll PartsEngine, Button_GetFlatName, 0
    StringPlus
    TraceLine
    Push 20
    NewString "OK"
    CallHll PartsEngine, Button_SetText, 0
    NewString "text="
    Push 20
    CallHll PartsEngine, Button_GetText, 0
    StringPlus
    TraceLine
    Push 20
    Push -3
    CallHll PartsEngine, Button_SetCharSpace, 0
    NewString "char-space="
    Push 20
    CallHll PartsEngine, Button_GetCharSpace, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 9
    CallHll PartsEngine, Button_SetLineSpace, 0
    NewString "line-space="
    Push 20
    CallHll PartsEngine, Button_GetLineSpace, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    Push 256
    Push 20
    Push 300
    Push -5
    Push 9
    Push f:1.5
    Push 1
    Push 2
    Push 3
    Push f:2.0
    CallHll PartsEngine, Button_SetTextProperty, 0
    Push 0
    NewString "x"
    CallHll PartsEngine, Button_SetText, 0
    Push -3
    Push 1
    Push 2
    Push 3
    CallHll PartsEngine, Button_SetColour, 0
    NewString "part-0-enabled="
    Push 0
    CallHll PartsEngine, Button_IsEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-minus-3-r="
    Push -3
    CallHll PartsEngine, Button_GetColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-text="
    Push 0
    CallHll PartsEngine, Button_GetText, 0
    StringPlus
    TraceLine
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    Push 16
    Push 16
    Push 0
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
