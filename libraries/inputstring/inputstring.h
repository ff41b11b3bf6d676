// The built-in script library "InputString": text typed through the input method, and the input
// method's place, font and open state, through the main window's IInputString. The parts
// engine's text boxes use the same functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shellapi/windowservices.h"
#include "libraries/inputstring/inputstringtable.h"
#include "vm/hllvalue.h"

namespace inputstring {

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
