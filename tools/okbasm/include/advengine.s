; The ADVEngine library; its functions are called by their position in this list. Scenario functions
; loaded by name and read line by line (kinds 1 call, 2 message, 3 condition, 4 "{", 5 "}").
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library ADVEngine
    .hllfunc void ListFunctions(string path, ref array<string> names)
    .hllfunc bool Load(string name)
    .hllfunc bool LoadFromFile(string path, string name)
    .hllfunc void Unload()
    .hllfunc bool HasLowerCaseIF()
    .hllfunc int GetLineCount()
    .hllfunc string GetLineText(int line)
    .hllfunc void OpenLineInEditor(int line)
    .hllfunc int GetLineKind(int line)
    .hllfunc string GetMessageText(int line)
    .hllfunc bool AlwaysTrue(int line)
    .hllfunc string GetCallFunctionName(int line)
    .hllfunc int GetCallArgTypeCode(int line)
    .hllfunc bool GetCallArgInt(ref int value, int line, int arg)
    .hllfunc bool GetCallArgFloat(ref float value, int line, int arg)
    .hllfunc bool GetCallArgBool(ref bool value, int line, int arg)
    .hllfunc bool GetCallArgString(ref string value, int line, int arg)
    .hllfunc string GetIFFunctionName(int line)
    .hllfunc string GetIFArgument(int line)
    .hllfunc int GetIFValue(int line)
    .hllfunc bool IsIFLowerCase(int line)
    .hllfunc string GetAttribute(string key)
