#include "graphengine/graphengine/shaderparam.h"

#include <atomic>
#include <tuple>

#include "foundation/common/trace.h"

namespace graphengine {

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

auto Fields(const CShaderParam& p) {
    return std::tie(p.m_kind, p.m_subKind, p.nShadowMode, p.nBumpMode, p.nFog, p.nLightMap, p.nZ, p.nLighting,
                    p.nSoftFogEdge, p.TextureLapping, p.nTexture, p.nDebug, p.nVertexOperation, p.nEnvMapping,
                    p.nSpecularMode, p.SkyDome, p.ZOffset, p.Grayscale, p.Edge, p.ALPHATEST, p.DRAWINSTANCING,
                    p.m_shadeOffG, p.m_shadeOffW, p.m_shadeOffWidth);
}

}  // namespace

bool CShaderParam::operator==(const CShaderParam& other) const { return Fields(*this) == Fields(other); }

bool CShaderParam::Setup(const IDrawParam&, const IRenderParam&, const SCapabilityRecord&, bool) {
    static std::atomic<bool> traced{false};
    if (!traced.exchange(true))
        common::TraceOutputLine("CShaderParam::Setup: the 3-D shader switches (not built yet); no 3-D draw is made");
    *this = CShaderParam();
    return false;
}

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
