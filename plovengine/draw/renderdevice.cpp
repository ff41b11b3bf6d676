/*
 * Prepares the graphics engine for one draw at a time: the shader switches are derived from the
 * two blocks, the engine gets the shader with both blocks, then the textures are bound, and the Z
 * map comes last. A failing step ends the sequence, and what the earlier steps set stays set.
 */
#include "plovengine/draw/renderdevice.h"

namespace plovengine {

namespace {

// Covers just the textures named in kStageTextures; another number gives null, which
// BindDrawParamTextures skips, so a new entry in that table needs a case here and in
// StageAddressMode.
ITexture* StageTexture(const IDrawParam& draw, int32_t texture) {
    switch (texture) {
    case 0: return draw.GetTexture0();
    case 1: return draw.GetTexture1();
    case 2: return draw.GetTexture2();
    case 3: return draw.GetTexture3();
    case 6: return draw.GetTexture6();
    default: return nullptr;
    }
}

uint8_t StageAddressMode(const IDrawParam& draw, int32_t texture) {
    switch (texture) {
    case 0: return draw.GetAddressMode0();
    case 1: return draw.GetAddressMode1();
    case 2: return draw.GetAddressMode2();
    case 3: return draw.GetAddressMode3();
    case 6: return draw.GetAddressMode6();
    default: return 0;
    }
}

}  // namespace

CRenderDevice::CRenderDevice(common::CInterfacePtr<IGraphEngine> engine) : m_engine(std::move(engine)) {
    if (IGraphEngine* e = m_engine.Get()) {
        m_capabilityLevel = e->GetCapabilityLevel() ? 1 : 0;
        e->ResetShaderBuilder();
    }
}

CRenderDevice::~CRenderDevice() {
    if (IGraphEngine* e = m_engine.Get()) e->ResetShaderBuilder();
}

// The steps run from the highest level down so that one request can fall through several: level 4
// with a maximum of 8 becomes 3 and stays there, while with a maximum of 2 it goes 4, 3, 2, 1.
// Levels 0 and 1 pass unchanged.
uint32_t CRenderDevice::ClampFilterLevel(int32_t level, bool anisotropic, uint32_t maxAnisotropy) {
    if (level >= 2 && !anisotropic) return 1;
    if (level == 4 && maxAnisotropy < 16) level = 3;
    if (level == 3 && maxAnisotropy < 8) level = 2;
    if (level == 2 && maxAnisotropy < 4) level = 1;
    return static_cast<uint32_t>(level);
}

bool CRenderDevice::BindDrawParamTextures(const IDrawParam& draw, const IRenderParam& render) {
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    const bool anisotropic = e->SupportsAnisotropicFiltering();
    const uint32_t maxAnisotropy = e->GetMaxAnisotropy();
    const uint32_t level = ClampFilterLevel(render.GetTextureFilterLevel(), anisotropic, maxAnisotropy);
    for (uint32_t stage = 0; stage < 5; ++stage) {
        const int32_t texture = kStageTextures[stage];
        // A null texture is skipped without a call, so this function leaves that stage as it was.
        ITexture* t = StageTexture(draw, texture);
        if (t && !t->SetToSlot(stage, level, 1, StageAddressMode(draw, texture) != 0)) return false;
    }
    return true;
}

bool CRenderDevice::ApplyDrawParam(const IDrawParam& draw, const IRenderParam& render,
                                   const graphengine::SCapabilityRecord& capabilities) {
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    graphengine::CShaderParam shader;
    if (!shader.Setup(draw, render, capabilities, m_capabilityLevel != 0)) return false;
    // The blocks are read-only through their interfaces; the engine takes them as they come.
    if (!e->SetModelShader(const_cast<IRenderParam*>(&render), const_cast<IDrawParam*>(&draw), &shader)) return false;
    if (!BindDrawParamTextures(draw, render)) return false;
    // Setup has decided this switch from the blocks; once it is on, a pass without a Z map fails
    // the draw.
    if (shader.GetSoftFogEdge()) {
        ITexture* zMap = render.GetZMapTexture();
        if (!zMap || !zMap->SetToSlot(kZMapStage, 0, 0, true)) return false;
    }
    return true;
}

}  // namespace plovengine
