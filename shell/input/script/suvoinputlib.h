// The built-in script library "SuvoInputEngine": the cursor in view coordinates, the game's
// cursor hiding, the wheel, held keys and joysticks, through the process-wide input engine.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/hllvalue.h"

namespace suvo {

// Function numbers, as the script declares the library:
//   0 GetCursorPos(ref int x, ref int y) -> bool    1 SetCursorPos(int x, int y) -> bool
//   2 HideCursorByGame(bool hide) -> bool           3 IsCursorHiddenByGame() -> bool
//   4 ReportKeyInput()                              5 ResetWheel()
//   6 GetWheelCount(ref int forward, ref int backward)
//   7 IsKeyDown(int virtualKey) -> bool             8 ResetJoystickPoll()
//   9 GetJoystickCount() -> int                    10 IsJoystickButtonDown(int device, int button) -> bool
//  11 GetJoystickAxis(int device, int axis) -> float
// Every function but 4 and 8 first finds the window's services and answers false, 0, 0.0 or
// nothing while they are missing; an unknown number gives the invalid result.
enum ESuvoFunction : uint32_t {
    kGetCursorPos = 0,
    kSetCursorPos = 1,
    kHideCursorByGame = 2,
    kIsCursorHiddenByGame = 3,
    kReportKeyInput = 4,
    kResetWheel = 5,
    kGetWheelCount = 6,
    kIsKeyDown = 7,
    kResetJoystickPoll = 8,
    kGetJoystickCount = 9,
    kIsJoystickButtonDown = 10,
    kGetJoystickAxis = 11,
};

vormelvm::CHLLValue* DispatchSuvoInputEngine(vormelvm::CHLLValue* result, uint32_t function,
                                             std::vector<vormelvm::CHLLArg>& args);

}  // namespace suvo
