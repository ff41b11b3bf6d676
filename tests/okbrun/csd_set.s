;; Sets CommonSystemData values and ends the game, which writes CommonSystemData.sav.
.main main

.include "../../tools/okbasm/include/system.s"

.library Int
    .hllfunc string IntFormatDecimal(ref int value, int width)

.library CommonSystemData
    .hllfunc bool LoadCommonSystemData()
    .hllfunc bool SetCommonInt(string name, int value)
    .hllfunc bool SetCommonFloat(string name, float value)
    .hllfunc bool SetCommonString(string name, string value)
    .hllfunc bool SetCommonBool(string name, bool value)
    .hllfunc bool GetCommonInt(string name, ref int value)

.function void main at=body
    FunctionStart main
body:
    CallHll CommonSystemData, LoadCommonSystemData, 0
    Pop
    NewString "okbrun"
    Push 4242
    CallHll CommonSystemData, SetCommonInt, 0
    Pop
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../tools/okbasm/include/callbacks.s"
