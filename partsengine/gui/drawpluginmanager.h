// How a drawing plug-in (the 3-D engine's scenes) puts its output where a part is: bound to the
// engine sprite of a 3-D layer part (kind 27) of the main scene, it is drawn in that sprite's
// place. Other engines get the manager from the component supplier (the parts engine's GUID); it
// lives inside the GUI engine and counts no references.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "graphengine/graphengine/graphengine.h"

namespace partsengine {

class CGUIEngine;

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

class CDrawD3DPluginManager final : public IDrawD3DPluginManager {
public:
    explicit CDrawD3DPluginManager(CGUIEngine* engine) : m_engine(engine) {}
    virtual ~CDrawD3DPluginManager() = default;
    CDrawD3DPluginManager(const CDrawD3DPluginManager&) = delete;
    CDrawD3DPluginManager& operator=(const CDrawD3DPluginManager&) = delete;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool BindDrawPlugin(int32_t partsNumber, IGraphPlugin* plugin) override;
    bool UnbindDrawPlugin(int32_t partsNumber) override;
    bool RemoveDrawPlugin(IGraphPlugin* plugin) override;

private:
    CGUIEngine* m_engine;
};

}  // namespace partsengine
