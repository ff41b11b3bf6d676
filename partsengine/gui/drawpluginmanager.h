// The GUI engine's draw-plug-in manager: drawing plug-ins bound to the main scene's 3-D layer
// parts. It lives inside the engine and counts no references.
#pragma once

#include <cstdint>

#include "graphengine/graphengine/drawpluginmanager.h"

namespace partsengine {

class CGUIEngine;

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
