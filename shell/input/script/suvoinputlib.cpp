/*
 * Runs one numbered function of the input library for a script: the number picks the case, the
 * arguments are read, the engine's parts do the work and the answer lands in the caller's result
 * object. Numbers past the table are refused first, then come two functions that must not start
 * the engine, and the rest run only once Initialize succeeds. If it does not, Unavailable still
 * answers with the type the table declares, so a script sees false or zero instead of an error.
 */
#include "shell/input/script/suvoinputlib.h"

#include "shell/input/inputengine.h"

namespace suvo {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// The int slot behind a reference argument; null for one passed by value.
int32_t* RefInt(const CHLLArg& arg) { return arg.IsReference() ? arg.GetRefInt() : nullptr; }

// An output argument passed by value has no slot, so its value is dropped and the call still goes
// on.
void Store(int32_t* slot, int32_t value) {
    if (slot) *slot = value;
}

// What a function answers while the services are missing.
void Unavailable(CHLLValue* result, uint32_t function) {
    switch (function) {
    case kGetCursorPos:
    case kSetCursorPos:
    case kHideCursorByGame:
    case kIsCursorHiddenByGame:
    case kIsKeyDown:
    case kIsJoystickButtonDown: result->InitBool(false); break;
    case kGetJoystickCount: result->InitInt(0); break;
    case kGetJoystickAxis: result->InitFloat(0.0f); break;
    // ResetWheel and GetWheelCount end up here; nothing is stored, so the script's wheel variables
    // keep their old contents.
    default: result->InitVoid(); break;
    }
}

}  // namespace

CHLLValue* DispatchSuvoInputEngine(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (!result) return result;
    // The bound is the table's last entry, so a function added behind it is answered as invalid
    // until this line names the new last one.
    if (function > kGetJoystickAxis) {
        result->InitInvalid();
        return result;
    }
    CInputEngine* engine = GetInputEngine();
    // Handled ahead of Initialize so that neither call brings the engine up; with no engine they
    // do nothing and still answer void.
    if (function == kReportKeyInput || function == kResetJoystickPoll) {
        if (engine && function == kReportKeyInput) engine->GetMouseCursor()->OnScriptInput();
        if (engine && function == kResetJoystickPoll) engine->ResetPoll();
        result->InitVoid();
        return result;
    }
    if (!engine || !engine->Initialize()) {
        Unavailable(result, function);
        return result;
    }
    switch (function) {
    case kGetCursorPos: {
        int32_t x = 0, y = 0;
        const bool inside = engine->Device()->GetCursorPos(&x, &y);
        // Both coordinates are written even when the answer is false, so the script's variables
        // change either way.
        Store(RefInt(ArgAt(args, 0)), x);
        Store(RefInt(ArgAt(args, 1)), y);
        result->InitBool(inside);
        break;
    }
    case kSetCursorPos: {
        IMouseCursorPos* pos = engine->CursorPos();
        result->InitBool(pos && pos->SetCursorPos(ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToInt()));
        break;
    }
    case kHideCursorByGame: {
        IHideMouseCursorByGame* hide = engine->HideByGame();
        if (hide) hide->Set(ArgAt(args, 0).ToBool());
        // The answer says whether the hiding service exists, not whether the cursor is now hidden.
        result->InitBool(hide != nullptr);
        break;
    }
    case kIsCursorHiddenByGame: result->InitBool(engine->HideByGame() && engine->HideByGame()->Get()); break;
    case kResetWheel:
        if (IMouseWheel* wheel = engine->Wheel()) wheel->Reset();
        result->InitVoid();
        break;
    case kGetWheelCount: {
        IMouseWheel* wheel = engine->Wheel();
        Store(RefInt(ArgAt(args, 0)), wheel ? wheel->GetForward() : 0);
        Store(RefInt(ArgAt(args, 1)), wheel ? wheel->GetBackward() : 0);
        result->InitVoid();
        break;
    }
    case kIsKeyDown: result->InitBool(engine->IsKeyDown(ArgAt(args, 0).ToInt())); break;
    case kGetJoystickCount: result->InitInt(engine->Joystick() ? engine->Joystick()->GetDeviceCount() : 0); break;
    case kIsJoystickButtonDown: {
        const int32_t device = ArgAt(args, 0).ToInt(), button = ArgAt(args, 1).ToInt();
        // PollOnce has to stand first: Joystick() is used without a null test, and only after the
        // poll has succeeded.
        result->InitBool(engine->PollOnce() && engine->Joystick()->IsButtonDown(device, button));
        break;
    }
    case kGetJoystickAxis: {
        const int32_t device = ArgAt(args, 0).ToInt(), axis = ArgAt(args, 1).ToInt();
        result->InitFloat(engine->PollOnce() ? engine->Joystick()->GetAxis(device, axis) : 0.0f);
        break;
    }
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace suvo
