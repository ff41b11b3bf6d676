// What the renderer draws besides its passes: the shadow maps, the colour target and the
// depth-of-field set, the Z map and the ambient-occlusion set. The renderer keeps one, follows the
// scene's options with it every view build and calls its steps from the frame draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "foundation/common/values.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/graphengine.h"
#include "plovengine/scene/drawinstance.h"
#include "plovengine/scene/rendertargets.h"
#include "plovengine/scene/shadowmap.h"

namespace plovengine {

class CProjection;
struct SSceneSettings;

class CRenderEffects {
public:
    // Target formats the engine can make, read once per engine.
    void Init(IGraphEngine* engine);
    void Reset();
    // Makes, remakes or drops each target as the options, the render level and the view ask; a
    // failure is reported and fails the view build (the next build tries again).
    bool Update(IGraphEngine* engine, int32_t level, const SSceneSettings& settings, const common::CRect& view);

    // The shadow pass: every map fitted and drawn with the casters of the frame's draw lists.
    bool DrawShadowMaps(IGraphEngine* engine, const SSceneSettings& settings, const SShadowCamera& camera,
                        std::span<const CSphereVolume> casters, std::span<const std::span<CMesh* const>> groups,
                        std::span<IDrawInstance* const> singles);
    // The Z map and the shadow-map flag of the frame's render block.
    void FillRenderParam(CRenderParam& render) const;
    // The Z map (pass 3 through drawPass), then the occlusion pass.
    bool DrawZMapAndOcclusion(IGraphEngine* engine, const std::function<bool(int32_t)>& drawPass,
                              const SSceneSettings& settings, const CProjection& projection);
    // Whether the main passes draw into the colour target for the depth-of-field composite.
    bool DepthOfFieldOn(const SSceneSettings& settings) const;
    bool BeginColourTarget(IGraphEngine* engine);
    bool EndColourTarget() { return m_colour.End(); }
    // Binds the first map's blurred result to unit 5 and fills the block's shadow part.
    bool SetShadowParam(CRenderParam& render, const SSceneSettings& settings);
    bool CompositeOcclusion(IGraphEngine* engine, const SSceneSettings& settings);
    // The shadow maps' debug quads when the scene asks for them.
    bool DrawOverlays(IGraphEngine* engine, const SSceneSettings& settings);
    bool CompositeDepthOfField(IGraphEngine* engine, const SSceneSettings& settings, float farValue);

    bool ShadowMapsActive() const { return m_shadowsActive; }
    const CShadowMapList& ShadowMaps() const { return m_shadowMaps; }
    const CRenderTargetHolder& ColourTarget() const { return m_colour; }
    const CRenderTargetHolder& ZMap() const { return m_zMap; }
    bool HasDepthOfField() const { return m_depthOfField.IsCreated(); }
    bool HasOcclusion() const { return m_occlusion.IsCreated(); }

private:
    bool UpdateShadowMaps(IGraphEngine* engine, int32_t level, const SSceneSettings& settings);

    bool m_rgba16 = false, m_rg16 = false;
    bool m_shadowsActive = false;
    CShadowMapList m_shadowMaps;
    CRenderTargetHolder m_colour;
    CDepthOfField m_depthOfField;
    CRenderTargetHolder m_zMap;
    CAmbientOcclusion m_occlusion;
};

}  // namespace plovengine
