;; The radio-box functions end to end: only check boxes join (not a button, not the box's own
;; number, not a missing part); the same box twice keeps one entry, at the end; indexes outside
;; the list give 0; checking one box unchecks the others; Clear empties the list and keeps the
;; boxes with their states; removing a part of another kind makes it a check box; part numbers
;; below 1 answer the defaults. Each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/partsengine.s"

.function void main at=body
    FunctionStart main
body:
    Push 5
    CallHll PartsEngine, CheckBox_IsChecked, 0
    Pop
    Push 6
    CallHll PartsEngine, CheckBox_IsChecked, 0
    Pop
    Push 7
    CallHll PartsEngine, CheckBox_IsChecked, 0
    Pop
    Push 8
    CallHll PartsEngine, Button_IsEnabled, 0
    Pop
    Push 30
    Push 8
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 30
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 99
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    NewString "refused-count="
    Push 30
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "button-kind="
    Push 8
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    Push 30
    Push 5
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 6
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 7
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 5
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    NewString "count="
    Push 30
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at-1="
    Push 30
    Push -1
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at0="
    Push 30
    Push 0
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at1="
    Push 30
    Push 1
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at2="
    Push 30
    Push 2
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "at3="
    Push 30
    Push 3
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "contains-6="
    Push 30
    Push 6
    CallHll PartsEngine, RadioBox_Contains, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "contains-8="
    Push 30
    Push 8
    CallHll PartsEngine, RadioBox_Contains, 0
    ToString 10
    StringPlus
    TraceLine
    Push 6
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    Push 7
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "checked-6="
    Push 6
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "checked-7="
    Push 7
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    Push 7
    Push 0
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "kept-7="
    Push 7
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    Push 6
    CallHll PartsEngine, Button_IsEnabled, 0
    Pop
    Push 30
    Push 6
    CallHll PartsEngine, RadioBox_RemoveCheckBox, 0
    NewString "removed-kind="
    Push 6
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "removed-count="
    Push 30
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    Push 30
    CallHll PartsEngine, RadioBox_Clear, 0
    NewString "cleared-count="
    Push 30
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "cleared-kept-7="
    Push 7
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    Push 5
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
    NewString "free-7="
    Push 7
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "radio-kind="
    Push 30
    Push 1
    CallHll PartsEngine, GetPartsKind, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-count="
    Push 0
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-at="
    Push 0
    Push 0
    CallHll PartsEngine, RadioBox_GetCheckBoxAt, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-0-contains="
    Push -1
    Push 5
    CallHll PartsEngine, RadioBox_Contains, 0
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
