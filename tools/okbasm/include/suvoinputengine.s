; The SuvoInputEngine library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library SuvoInputEngine
    .hllfunc bool GetCursorPos(ref int x, ref int y)
    .hllfunc bool SetCursorPos(int x, int y)
    .hllfunc bool HideCursorByGame(bool hide)
    .hllfunc bool IsCursorHiddenByGame()
    .hllfunc void ReportKeyInput()
    .hllfunc void ResetWheel()
    .hllfunc void GetWheelCount(ref int forward, ref int backward)
    .hllfunc bool IsKeyDown(int virtualKey)
    .hllfunc void ResetJoystickPoll()
    .hllfunc int GetJoystickCount()
    .hllfunc bool IsJoystickButtonDown(int device, int button)
    .hllfunc float GetJoystickAxis(int device, int axis)
