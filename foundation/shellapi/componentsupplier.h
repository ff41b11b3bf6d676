// The component supplier: hands engines to the extension modules (their export
// "SetComponentSupplier" receives it) and to the 3-D engine's application object.
#pragma once

#include "foundation/common/interface.h"

class IMainSystem;

class IComponentSupplier : public IInterface {
public:
    // The process-wide main system; no reference added.
    virtual IMainSystem* GetMainSystem() = 0;
    // The component of that GUID (guids.h, iid::component), or null. Most answers carry a new
    // reference for the caller; the Dravin model engine's does not.
    virtual IInterface* GetComponent(const common::GUID* iid) = 0;

protected:
    ~IComponentSupplier() = default;
};
