;; Radio box 30 groups check boxes 5 and 31; 31 then becomes radio box 31, which groups 5 as
;; well. Checking 5 tells both radio boxes; 30 turns its listed part 31 back into a check box,
;; ending radio box 31 while 5 is still telling its observers.
.macro Setup
    Push 5
    CallHll PartsEngine, CheckBox_IsChecked, 0
    Pop
    Push 31
    CallHll PartsEngine, CheckBox_IsChecked, 0
    Pop
    Push 30
    Push 5
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 30
    Push 31
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    Push 31
    Push 5
    CallHll PartsEngine, RadioBox_AddCheckBox, 0
    TraceKind kind-31-before, 31
.endm
.macro Trigger
    Push 5
    Push 1
    CallHll PartsEngine, CheckBox_SetChecked, 0
.endm
.macro Action
.endm
.macro Check
    TraceKind kind-31, 31
    NewString "checked-5="
    Push 5
    CallHll PartsEngine, CheckBox_IsChecked, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "count-30="
    Push 30
    CallHll PartsEngine, RadioBox_GetCount, 0
    ToString 10
    StringPlus
    TraceLine
    Frame
.endm
.include "harness.s"
