// The main system as the engines see it: the root that answers interface queries by GUID.
#pragma once

#include "foundation/common/interface.h"

// Not reference counted: the program's entry owns the one main system.
class IMainSystem {
public:
    // The interface registered for the GUID, or null. No reference is added.
    virtual void* QueryInterface(const common::GUID* iid) = 0;
    // The game's version text (NUL-ended, 8-bit).
    virtual const char* GetVersionString() = 0;
    // Releases every object registered to be kept alive until the end of the VM run.
    virtual void ClearCallbacks() = 0;
    // Asks for a restart; nothing when one is already pending.
    virtual void RequestRestart() = 0;
    virtual bool IsRestartRequested() = 0;
    virtual void SetRestarting(bool restarting) = 0;
    // True once the script has asked for a restart in this process; never cleared.
    virtual bool IsRestarting() = 0;
    virtual ~IMainSystem() = default;
};

// What the VM calls once the compiled script is loaded.
class IInitMainSystem {
public:
    virtual bool StartEngines() = 0;

protected:
    ~IInitMainSystem() = default;
};
