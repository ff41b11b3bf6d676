;; PartsEngine argument conversions through setters and getters: a script declaring an argument
;; with another type than the library reads it as; each result traced as "label=value".
.include "../../../tools/okbasm/include/macros.s"
.main main

.include "../../../tools/okbasm/include/system.s"
;; The library's first 68 functions, three of them declared with other argument types so that
;; the library converts what the script passes (okbasm warns about each).
.library PartsEngine
    .hllfunc void DeleteParts(int part)
    .hllfunc int CreatePartsNumber()
    .hllfunc bool ExistsParts(int part)
    .hllfunc int PushLayer(int part)
    .hllfunc void PopLayer(array<int> values, int part)
    .hllfunc void SetCurrentLayer(int part)
    .hllfunc int GetCurrentLayer()
    .hllfunc void MoveLayer(int part, int index)
    .hllfunc int GetLayerIndex(int part)
    .hllfunc int GetLayerAt(int index)
    .hllfunc int GetLayerCount()
    .hllfunc int GetBaseLayer()
    .hllfunc void UpdateParts(int elapsedMs, int speedUpMs, bool messageWindowShown, float effect1, float effect2)
    .hllfunc void RefreshParts(bool messageWindowShown, float effect1, float effect2)
    .hllfunc void BeginInput()
    .hllfunc void EndInput()
    .hllfunc void SetInputEnabled(string enabled)
    .hllfunc bool IsInputEnabled()
    .hllfunc int GetFocusParts()
    .hllfunc bool CaptureThumbnail(string cgName, int width)
    .hllfunc void SetLayerText(bool text)
    .hllfunc string GetLayerText()
    .hllfunc int GetCursorParts()
    .hllfunc void ReleasePartsSounds()
    .hllfunc bool ExistsActivity(string name)
    .hllfunc bool AddActivity(string name)
    .hllfunc bool DeleteActivity(string name, array<int> values)
    .hllfunc bool GetActivityText(ref string text, string name)
    .hllfunc bool LoadActivityText(string name, string exText, bool withHiddenParts)
    .hllfunc bool LoadActivity(string name, string fileName, bool withHiddenParts)
    .hllfunc bool SaveActivity(string name, string fileName)
    .hllfunc bool ExistsActivityFile(string fileName)
    .hllfunc bool AddActivityParts(string name, string partName, int part)
    .hllfunc bool RemoveActivityParts(string name, string partName)
    .hllfunc bool ClearActivityParts(string name)
    .hllfunc int GetActivityPartsCount(string name)
    .hllfunc bool GetActivityPartsAt(int index, string name, ref string partName, ref int part)
    .hllfunc bool ExistsActivityPartsName(string name, string partName)
    .hllfunc bool ExistsActivityPartsNumber(string name, int part)
    .hllfunc int GetActivityPartsNumber(string name, string partName)
    .hllfunc string GetActivityPartsName(string name, int part)
    .hllfunc int GetActivityExtensionId(string name)
    .hllfunc void SetActivityExtension(string name, string exText)
    .hllfunc string GetActivityExtension(string name)
    .hllfunc void SetActivityBackground(string name, string image)
    .hllfunc string GetActivityBackground(string name)
    .hllfunc void AddActivityClosedName(string name, string partName)
    .hllfunc bool IsActivityClosedName(string name, string partName)
    .hllfunc void AddActivityLockedName(string name, string partName)
    .hllfunc bool IsActivityLockedName(string name, string partName)
    .hllfunc void AddActivityEndKey(string name, int key)
    .hllfunc void RemoveActivityEndKey(string name, int key)
    .hllfunc bool ExistsActivityEndKey(string name, int key)
    .hllfunc int GetActivityEndKeyCount(string name)
    .hllfunc int GetActivityEndKeyAt(string name, int index)
    .hllfunc void ClearMessages()
    .hllfunc void PopMessage()
    .hllfunc void RaiseMessagesOfParts(int part)
    .hllfunc int GetMessageParts()
    .hllfunc int GetMessageUserValue()
    .hllfunc int GetMessageUserSubValue()
    .hllfunc int GetMessageType()
    .hllfunc int GetMessageArgInt(int index)
    .hllfunc float GetMessageArgFloat(int index)
    .hllfunc bool GetMessageArgBool(int index)
    .hllfunc string GetMessageArgString(int index)
    .hllfunc void SetPartsUserValues(string part, float value, int subValue)
    .hllfunc int GetPartsUserValue(int part)

.function void main at=body
    FunctionStart main
body:
    ; string to int: the leading number, else 0; float to int: toward zero
    NewString "12ab"
    Push f:2.9
    Push 0
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "leading-digits-and-2.9="
    Push 12
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "12ab"
    Push f:-2.9
    Push 0
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "minus-2.9="
    Push 12
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "x"
    Push f:5.0
    Push 0
    CallHll PartsEngine, SetPartsUserValues, 0
    NewString "no-number-is-part-0="
    Push 0
    CallHll PartsEngine, ExistsParts, 0
    ToString 10
    StringPlus
    TraceLine
    NewString "part-12-unchanged="
    Push 12
    CallHll PartsEngine, GetPartsUserValue, 0
    ToString 10
    StringPlus
    TraceLine
    ; string to bool: any text is true, "0" too; the empty text is false
    NewString "0"
    CallHll PartsEngine, SetInputEnabled, 0
    NewString "text-0="
    CallHll PartsEngine, IsInputEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    NewString ""
    CallHll PartsEngine, SetInputEnabled, 0
    NewString "empty-text="
    CallHll PartsEngine, IsInputEnabled, 0
    ToString 10
    StringPlus
    TraceLine
    ; bool to string: "1" or the empty text
    Push 1
    CallHll PartsEngine, SetLayerText, 0
    NewString "true-text="
    CallHll PartsEngine, GetLayerText, 0
    NewString ";"
    StringPlus
    StringPlus
    TraceLine
    Push 0
    CallHll PartsEngine, SetLayerText, 0
    NewString "false-text="
    CallHll PartsEngine, GetLayerText, 0
    NewString ";"
    StringPlus
    StringPlus
    TraceLine
    Push 0
    CallHll system, EndGame, 0
    Return
    FunctionEnd main

.include "../../../tools/okbasm/include/callbacks.s"
