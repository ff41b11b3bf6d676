// The machine as its holders see it: the shell runs it, the debugger asks it for views and
// traces it. Kept apart from vm.h so that holders never include the machine itself.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

class IMainSystem;
class IInitMainSystem;

namespace vormelvm {

// The machine as the runtime shell holds it.
class IVM : public IInterface {
public:
    // Loads the script named by the start-up ini, starts the engines, makes the globals, runs
    // the global constructor and enters the main function. False after its messages.
    virtual bool Init(IMainSystem* mainSystem, IInitMainSystem* starter) = 0;
    // The main loop; returns (true) once the run state is 2.
    virtual bool Run() = 0;
    // Runs until the first call of library 0, function 2 (not executed) or until the state leaves 0.
    virtual bool RunUntil() = 0;
    // The interface of that GUID or null; no reference is added.
    virtual void* QueryInterface(const common::GUID* iid) = 0;

protected:
    ~IVM() = default;
};

// Receives the code offset after every instruction while registered (debugger trace).
class IVMTraceCallback {
public:
    virtual bool OnTrace(int32_t codeOffset) = 0;

protected:
    ~IVMTraceCallback() = default;
};

}  // namespace vormelvm
