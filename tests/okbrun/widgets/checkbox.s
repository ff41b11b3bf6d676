;; The check-box functions end to end: a fresh number becomes a check box with the defaults; the
;; width follows the "／通常" CG of the CG name (an override alone is not used); a disabled box
;; cannot be checked, and once enabled one check sends one ChangedFlg message; the text position
;; keeps its low byte; a button function on a check box makes a fresh button and back; part
;; numbers below 1 answer the defaults. Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    CallHll PartsEngine, ClearMessages, 0
    NewString "fresh-width="
    Push 20
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-height="
    Push 20
    CallHll PartsEngine, CheckBox_GetHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-enabled="
    Push 20
    CallHll PartsEngine, CheckBox_IsEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-checked="
    Push 20
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-r="
    Push 20
    CallHll PartsEngine, CheckBox_GetColourG, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "fresh-position="
    Push 20
    CallHll PartsEngine, CheckBox_GetTextPosition, 0
    ToString 10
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
    NewString "box"
    CallHll PartsEngine, CheckBox_SetOverrideCGName, 0
    NewString "override-alone-width="
    Push 20
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    Push 20
    NewString ""
    CallHll PartsEngine, CheckBox_SetOverrideCGName, 0
    Push 20
    NewString "box"
    CallHll PartsEngine, CheckBox_SetCGName, 0
    NewString "cg-width="
    Push 20
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "cg-height="
    Push 20
    CallHll PartsEngine, CheckBox_GetHeight, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "cg-name="
    Push 20
    CallHll PartsEngine, CheckBox_GetCGName, 0
    StringPlus
    TraceLine
    Push 20
    NewString "other"
    CallHll PartsEngine, CheckBox_SetOverrideCGName, 0
    NewString "override-width="
    Push 20
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push 0
    CallHll PartsEngine, CheckBox_SetEnabled, 0
    Push 21
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "disabled-checked="
    Push 21
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "disabled-messages="
    CallHll PartsEngine, GetMessageType, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push 1
    CallHll PartsEngine, CheckBox_SetEnabled, 0
    Push 21
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    Push 21
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "enabled-checked="
    Push 21
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "checked-msg="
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
    CallHll PartsEngine, GetMessageArgBool, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    NewString "checked-msg="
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
    CallHll PartsEngine, GetMessageArgBool, 0
    ToString 10
    StringPlus
    TraceLine
    CallHll PartsEngine, PopMessage, 0
    Push 21
    Push 260
    CallHll PartsEngine, CheckBox_SetTextPosition, 0
    NewString "position-260="
    Push 21
    CallHll PartsEngine, CheckBox_GetTextPosition, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push 300
    Push -5
    Push 7
    CallHll PartsEngine, CheckBox_SetColour, 0
    NewString "colour-r="
    Push 21
    CallHll PartsEngine, CheckBox_GetColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "colour-g="
    Push 21
    CallHll PartsEngine, CheckBox_GetColourG, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    NewString "hi"
    CallHll PartsEngine, CheckBox_SetText, 0
    NewString "Text="
    Push 21
    CallHll PartsEngine, CheckBox_GetText, 0
    StringPlus
    TraceLine
    Push 21
    NewString "oc"
    CallHll PartsEngine, CheckBox_SetOverrideCheckCGName, 0
    NewString "OverrideCheckCGName="
    Push 21
    CallHll PartsEngine, CheckBox_GetOverrideCheckCGName, 0
    StringPlus
    TraceLine
    Push 21
    NewString "fl"
    CallHll PartsEngine, CheckBox_SetFlatName, 0
    NewString "FlatName="
    Push 21
    CallHll PartsEngine, CheckBox_GetFlatName, 0
    StringPlus
    TraceLine
    Push 21
    NewString "of"
    CallHll PartsEngine, CheckBox_SetOverrideFlatName, 0
    NewString "OverrideFlatName="
    Push 21
    CallHll PartsEngine, CheckBox_GetOverrideFlatName, 0
    StringPlus
    TraceLine
    Push 21
    NewString "ocf"
    CallHll PartsEngine, CheckBox_SetOverrideCheckFlatName, 0
    NewString "OverrideCheckFlatName="
    Push 21
    CallHll PartsEngine, CheckBox_GetOverrideCheckFlatName, 0
    StringPlus
    TraceLine
    Push 21
    Push 1
    CallHll PartsEngine, CheckBox_SetButtonMode, 0
    NewString "button-mode="
    Push 21
    CallHll PartsEngine, CheckBox_IsButtonMode, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push -3
    CallHll PartsEngine, CheckBox_SetCharSpace, 0
    NewString "char-space="
    Push 21
    CallHll PartsEngine, CheckBox_GetCharSpace, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push 9
    CallHll PartsEngine, CheckBox_SetLineSpace, 0
    NewString "line-space="
    Push 21
    CallHll PartsEngine, CheckBox_GetLineSpace, 0
    ToString 10
    StringPlus
    TraceLine
    Push 21
    Push 40
    Push 12
    CallHll PartsEngine, CheckBox_SetSize, 0
    NewString "size-width="
    Push 21
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "as-button-r="
    Push 21
    CallHll PartsEngine, Button_GetColourR, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "as-button-kind="
    Push 21
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "back-checked="
    Push 21
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "back-kind="
    Push 21
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-width="
    Push 0
    CallHll PartsEngine, CheckBox_GetWidth, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-minus-2-enabled="
    Push -2
    CallHll PartsEngine, CheckBox_IsEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-text="
    Push 0
    CallHll PartsEngine, CheckBox_GetText, 0
    StringPlus
    TraceLine
    Push 0
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "part-0-exists="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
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
