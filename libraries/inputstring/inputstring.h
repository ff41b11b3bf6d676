// The built-in script library "InputString": text typed through the input method, and the input
// method's place, font and open state, through the main window's IInputString. The parts
// engine's text boxes use the same functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shellapi/windowservices.h"
#include "vm/hllvalue.h"

namespace inputstring {

// Function numbers, as the script declares the library:
//   0 SetFont(int size, string face, int weight)   1 SetCompositionPos(int x, int y)
//   2 Begin()   3 End()   4 OpenIME()   5 CloseIME()   6 IsIMEOpen() -> bool
//   7 GetText() -> string   8 Clear()   9 IsComposing() -> bool   10 HasCandidates() -> bool
// Without the window's service the void functions do nothing and the others answer false or "";
// an unknown number gives the invalid result.
enum EFunction : uint32_t {
    kSetFont = 0,
    kSetCompositionPos = 1,
    kBegin = 2,
    kEnd = 3,
    kOpenIME = 4,
    kCloseIME = 5,
    kIsIMEOpen = 6,
    kGetText = 7,
    kClear = 8,
    kIsComposing = 9,
    kHasCandidates = 10,
};

// The library's object: finds the service through the process-wide main system on the first
// call that needs it, and again on every later call while it is missing.
class CApp {
public:
    virtual ~CApp() = default;
    IInputString* Service();

private:
    IInputString* m_service = nullptr;
};

// The component registry's steps: a new object replaces (and deletes) any previous one.
bool CreateApp();
void DestroyApp();
CApp* GetApp();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

}  // namespace inputstring
