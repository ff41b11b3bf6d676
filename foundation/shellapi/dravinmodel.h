// The Dravin model engine: the registry of 3-D model engines that the script lets build their
// frame once per frame (the DravinModelEngine library). The 3-D engine registers its model face
// when it starts and finds the registry through the component supplier
// (iid::component::DravinModelEngine).
#pragma once

#include "foundation/common/interface.h"

// A model engine's per-frame update: builds its model data for the frame; false on a failure.
class IDravinModel {
public:
    virtual bool UpdateModels() = 0;

protected:
    ~IDravinModel() = default;
};

// Not counted: one process-wide registry, owned by its component start-up. AddRef and Release
// only answer 1, so a holder that releases what the supplier gave does no harm.
class IDravinModelEngine : public IInterface {
public:
    // Moves a model that is listed already to the end, else appends it; true.
    virtual bool Register(IDravinModel* model) = 0;
    // Removes the model, keeping the order of the others; false when it is not listed.
    virtual bool Unregister(IDravinModel* model) = 0;

protected:
    ~IDravinModelEngine() = default;
};
