// The graphics engine as the 3-D draws use it: a draw's shader switches and constants, its
// textures bound to their stages with a filter the device can do, and the Z map for soft fog
// edges. Owned by the renderer's render context; main thread only.
#pragma once

#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/drawparams.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/shaderparam.h"

namespace plovengine {

class CRenderDevice {
public:
    // Texture stages 0 to 4 take the draw block's textures 0, 6, 2, 1 and 3 (base, light map,
    // normal map, the two layer textures); stage 6 the pass's Z map.
    static constexpr int32_t kStageTextures[5] = {0, 6, 2, 1, 3};
    static constexpr uint32_t kZMapStage = 6;

    // Keeps the engine (may be null) and its capability level, then drops the engine's 3-D shader.
    explicit CRenderDevice(common::CInterfacePtr<IGraphEngine> engine);
    // Drops the engine's 3-D shader, then the engine.
    ~CRenderDevice();
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // Shader switches from the blocks, the engine's shader and constants, the textures, and the Z
    // map when the switches ask for it; false at the first step that fails (no engine: false).
    bool ApplyDrawParam(const IDrawParam& draw, const IRenderParam& render,
                        const graphengine::SCapabilityRecord& capabilities);
    // The draw's textures on stages 0 to 4, each with its own address mode, at the pass's filter
    // level stepped down to what the device can do; false at the first bind that fails.
    bool BindDrawParamTextures(const IDrawParam& draw, const IRenderParam& render);
    // The filter level a request becomes on a device with these abilities.
    static uint32_t ClampFilterLevel(int32_t level, bool anisotropic, uint32_t maxAnisotropy);

    IGraphEngine* GetEngine() const { return m_engine.Get(); }
    uint8_t GetCapabilityLevel() const { return m_capabilityLevel; }

private:
    common::CInterfacePtr<IGraphEngine> m_engine;
    uint8_t m_capabilityLevel = 0;
};

}  // namespace plovengine
