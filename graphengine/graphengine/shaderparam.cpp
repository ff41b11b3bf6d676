/*
 * Fills and compares the record of switches that selects a shader variant. The filling methods
 * reset the record first, so no switch from an earlier draw survives. Setup gathers the raw
 * switches from the draw and render blocks, then clears those that another switch rules out, and
 * picks the kind last from what is left. The clearing steps depend on their order, since later
 * ones test what earlier ones wrote. The filter presets set a fixed kind and sub-kind instead.
 */
#include "graphengine/graphengine/shaderparam.h"

#include <tuple>

#include "graphengine/graphengine/drawparams.h"
#include "graphengine/graphengine/graphengine.h"

namespace graphengine {

// The alpha test comes as an argument because IShaderParam has no getter for it.
CShaderParam::CShaderParam(IShaderParam& o, uint8_t alphaTest)
    : m_kind(o.GetKind()),
      m_subKind(o.GetSubKind()),
      nShadowMode(o.GetShadowMode()),
      nBumpMode(o.GetBumpMode()),
      nFog(o.GetFog()),
      nLightMap(o.GetLightMap()),
      nZ(o.GetZ()),
      nLighting(o.GetLighting()),
      nSoftFogEdge(o.GetSoftFogEdge()),
      TextureLapping(o.GetTextureLapping()),
      nTexture(o.GetTexture()),
      nDebug(o.GetDebug()),
      nVertexOperation(o.GetVertexOperation()),
      nEnvMapping(o.GetEnvMapping()),
      nSpecularMode(o.GetSpecularMode()),
      SkyDome(o.GetSkyDome()),
      ZOffset(o.GetZOffset()),
      Grayscale(o.GetGrayscale()),
      Edge(o.GetEdge()),
      ALPHATEST(alphaTest),
      DRAWINSTANCING(o.GetDrawInstancing()),
      m_shadeOffG(o.GetShadeOffG()),
      m_shadeOffW(o.GetShadeOffW()),
      m_shadeOffWidth(o.GetShadeOffWidth()) {}

namespace {

// Ties references, so the result must not outlive `p`. A field left out here would make two
// records that differ only in it compare equal.
auto Fields(const CShaderParam& p) {
    return std::tie(p.m_kind, p.m_subKind, p.nShadowMode, p.nBumpMode, p.nFog, p.nLightMap, p.nZ, p.nLighting,
                    p.nSoftFogEdge, p.TextureLapping, p.nTexture, p.nDebug, p.nVertexOperation, p.nEnvMapping,
                    p.nSpecularMode, p.SkyDome, p.ZOffset, p.Grayscale, p.Edge, p.ALPHATEST, p.DRAWINSTANCING,
                    p.m_shadeOffG, p.m_shadeOffW, p.m_shadeOffWidth);
}

}  // namespace

bool CShaderParam::operator==(const CShaderParam& other) const { return Fields(*this) == Fields(other); }

bool CShaderParam::Setup(const IDrawParam& dp, const IRenderParam& rp, const SCapabilityRecord& capabilities,
                         bool level3Support) {
    *this = CShaderParam();
    nShadowMode = rp.AreShadowMapsActive() && dp.ReceivesShadows();
    if (dp.HasNormalMap()) {
        nBumpMode = capabilities.normalMapMode;
        // The parallax modes read the height from the normal map's alpha.
        if (nBumpMode == 2 || nBumpMode == 3) {
            ITexture* map = dp.GetTexture2();
            // Without alpha there is no height to read, so modes 2 and 3 drop to 1.
            if (!map || !map->HasAlpha()) nBumpMode = 1;
        }
    }
    nFog = rp.GetFogValue() > 0;
    nLightMap = rp.GetLightMapSwitch() > 0 && dp.GetTexture6() != nullptr;
    nZ = dp.IsDepthOnly();
    nLighting = rp.GetLightingSwitch() > 0 && dp.IsLit();
    nSoftFogEdge = rp.GetSoftFogEdgeSwitch() > 0 && rp.GetSoftFogEdgeValue() != 0.0f && dp.HasSoftFogEdge();
    const bool one = dp.GetTexture1() != nullptr, three = dp.GetTexture3() != nullptr;
    // Textures 1 and 3 together give 2, texture 1 alone 1, texture 3 alone 3, neither 0.
    TextureLapping = one && three ? 2 : one ? 1 : three ? 3 : 0;
    nTexture = dp.HasTexture0();
    nDebug = rp.GetDebugDisplayMode();
    nVertexOperation = dp.IsSkinned();
    nEnvMapping = dp.HasEnvironmentMapping();
    nSpecularMode = rp.GetSpecularSwitch() > 0 && dp.GetSpecularValue() > 0.0f;
    SkyDome = dp.IsSkyDome();
    ZOffset = dp.HasZOffset();
    Grayscale = dp.IsGrayscale() && dp.GetGrayscaleAmount() > 0.0f;
    Edge = rp.IsEdgePass() && dp.IsEdge();
    DRAWINSTANCING = dp.GetInstanceCount() > 0;

    // Clearing lighting and texture here also takes fog, bump, specular and the light map away in
    // the last two steps below.
    if (SkyDome) nLighting = nTexture = nVertexOperation = nEnvMapping = Edge = 0;
    // Runs before the debug steps, so bump stays off even when a debug mode then clears the soft
    // fog edge.
    if (nSoftFogEdge) nBumpMode = 0;
    if (Edge) nLighting = nTexture = 0;
    if (nZ) {
        nLighting = nTexture = 0;
        // Cleared before the debug tests, so a depth-only draw skips them.
        nDebug = 0;
    }
    if (nDebug == 2) {
        nBumpMode = 0;
        nFog = nTexture = nEnvMapping = nSpecularMode = nSoftFogEdge = Edge = 0;
    }
    if (nDebug == 3 || nDebug == 4) nFog = nLightMap = nEnvMapping = nSpecularMode = nSoftFogEdge = Edge = 0;
    if (!nLighting) {
        nFog = nSpecularMode = 0;
        nBumpMode = 0;
    }
    if (!nTexture) {
        nLightMap = nEnvMapping = 0;
        TextureLapping = nBumpMode = 0;
    }

    // The record is already reset and partly filled here, but its kind is still 0.
    if (capabilities.renderLevel != 2 && capabilities.renderLevel != 3) return false;
    // Tests the switches after the clearing, so an effect ruled out above no longer asks for kind
    // 30. In kind 20 the three are zeroed, and draws differing only in them share one variant.
    if (level3Support && (nBumpMode >= 1 || nSpecularMode || nSoftFogEdge)) {
        m_kind = 30;
    } else {
        m_kind = 20;
        nBumpMode = 0;
        nSpecularMode = nSoftFogEdge = 0;
    }
    return true;
}

bool CShaderParam::SetupCaster(bool skinned, bool instanced) {
    *this = CShaderParam();
    nVertexOperation = skinned;
    DRAWINSTANCING = instanced;
    m_kind = 20;
    m_subKind = 1;
    return true;
}

// SetBlurShader passes its tap count as `width`, so different counts compare as different
// variants.
void CShaderParam::SetShadeOff(uint8_t g, uint8_t w, int32_t width) {
    *this = CShaderParam();
    m_kind = 20;
    m_subKind = 2;
    m_shadeOffG = g;
    m_shadeOffW = w;
    m_shadeOffWidth = width;
}

void CShaderParam::SetDepthOfField() {
    *this = CShaderParam();
    m_kind = 20;
    m_subKind = 3;
}

void CShaderParam::SetAmbientOcclusion() {
    *this = CShaderParam();
    m_kind = 20;
    m_subKind = 4;
}

void CShaderParam::SetBicubic() {
    *this = CShaderParam();
    m_kind = 30;
    m_subKind = 5;
}

}  // namespace graphengine
