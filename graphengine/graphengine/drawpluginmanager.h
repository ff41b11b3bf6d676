// How a drawing plug-in (the 3-D engine's scenes) puts its output where a part is: bound to the
// engine sprite of a 3-D layer part of the parts engine's main scene, it is drawn in that sprite's
// place. The parts engine implements it inside its GUI engine and hands it out through the
// component supplier (the parts engine's GUID); it counts no references.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "graphengine/graphengine/graphengine.h"

class IDrawD3DPluginManager : public IInterface {
public:
    // False for a part number the main scene does not have; true without doing anything for a
    // part that is no 3-D layer; else the binding's own result.
    virtual bool BindDrawPlugin(int32_t partsNumber, IGraphPlugin* plugin) = 0;
    virtual bool UnbindDrawPlugin(int32_t partsNumber) = 0;
    // Every 3-D layer part holding that very plug-in lets go of it; true when any 3-D layer part
    // with an engine sprite was met.
    virtual bool RemoveDrawPlugin(IGraphPlugin* plugin) = 0;

protected:
    ~IDrawD3DPluginManager() = default;
};
