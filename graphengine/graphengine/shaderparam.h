// The shader-switch record that selects a shader variant: the 3-D renderer fills one per draw,
// the filters use fixed presets, and the shader builder compares it with the last one it used.
#pragma once

#include <cstdint>

class IDrawParam;
class IRenderParam;

class IShaderParam {
public:
    virtual int32_t GetKind() = 0;
    virtual int32_t GetSubKind() = 0;
    virtual bool IsShadowMapPass() = 0;     // sub-kind 1
    virtual bool IsShadeOff() = 0;          // sub-kind 2
    virtual bool IsDepthOfField() = 0;      // sub-kind 3
    virtual bool IsAmbientOcclusion() = 0;  // sub-kind 4
    virtual bool IsBicubic() = 0;           // sub-kind 5
    virtual uint8_t GetShadowMode() = 0;
    virtual int32_t GetBumpMode() = 0;
    virtual uint8_t GetFog() = 0;
    virtual uint8_t GetLightMap() = 0;
    virtual uint8_t GetZ() = 0;
    virtual uint8_t GetLighting() = 0;
    virtual uint8_t GetSoftFogEdge() = 0;
    virtual int32_t GetTextureLapping() = 0;
    virtual uint8_t GetTexture() = 0;
    virtual int32_t GetDebug() = 0;
    virtual uint8_t GetVertexOperation() = 0;
    virtual uint8_t GetEnvMapping() = 0;
    virtual uint8_t GetSpecularMode() = 0;
    virtual uint8_t GetSkyDome() = 0;
    virtual uint8_t GetZOffset() = 0;
    virtual uint8_t GetGrayscale() = 0;
    virtual uint8_t GetEdge() = 0;
    virtual uint8_t GetDrawInstancing() = 0;
    virtual uint8_t GetShadeOffG() = 0;
    virtual uint8_t GetShadeOffW() = 0;
    virtual int32_t GetShadeOffWidth() = 0;
    virtual ~IShaderParam() = default;
};

namespace graphengine {

// What the 3-D render context knows of the device and the options: the render level it runs at
// (1 to 3) and the normal-map mode (option value 0).
struct SCapabilityRecord {
    int32_t renderLevel = 1;
    int32_t normalMapMode = 0;
};

class CShaderParam : public IShaderParam {
public:
    CShaderParam() = default;
    // Getters 0, 1 and 7 to 27 of `other`; `alphaTest` is kept beside them.
    CShaderParam(IShaderParam& other, uint8_t alphaTest);
    CShaderParam(const CShaderParam&) = default;
    CShaderParam& operator=(const CShaderParam&) = default;
    bool operator==(const CShaderParam& other) const;
    bool operator!=(const CShaderParam& other) const { return !(*this == other); }

    // The switches of one 3-D draw from its draw and render blocks, the capability record and the
    // device's level-3 support; false when the render level is neither 2 nor 3 (no 3-D draw then).
    bool Setup(const IDrawParam& draw, const IRenderParam& render, const SCapabilityRecord& capabilities,
               bool level3Support);
    // A shadow-caster draw: level 20, draw mode 1, only skinning and instancing switched; true.
    bool SetupCaster(bool skinned, bool instanced);
    void SetShadeOff(uint8_t g, uint8_t w, int32_t width);
    void SetDepthOfField();
    void SetAmbientOcclusion();
    void SetBicubic();

    int32_t GetKind() override { return m_kind; }
    int32_t GetSubKind() override { return m_subKind; }
    bool IsShadowMapPass() override { return m_subKind == 1; }
    bool IsShadeOff() override { return m_subKind == 2; }
    bool IsDepthOfField() override { return m_subKind == 3; }
    bool IsAmbientOcclusion() override { return m_subKind == 4; }
    bool IsBicubic() override { return m_subKind == 5; }
    uint8_t GetShadowMode() override { return nShadowMode; }
    int32_t GetBumpMode() override { return nBumpMode; }
    uint8_t GetFog() override { return nFog; }
    uint8_t GetLightMap() override { return nLightMap; }
    uint8_t GetZ() override { return nZ; }
    uint8_t GetLighting() override { return nLighting; }
    uint8_t GetSoftFogEdge() override { return nSoftFogEdge; }
    int32_t GetTextureLapping() override { return TextureLapping; }
    uint8_t GetTexture() override { return nTexture; }
    int32_t GetDebug() override { return nDebug; }
    uint8_t GetVertexOperation() override { return nVertexOperation; }
    uint8_t GetEnvMapping() override { return nEnvMapping; }
    uint8_t GetSpecularMode() override { return nSpecularMode; }
    uint8_t GetSkyDome() override { return SkyDome; }
    uint8_t GetZOffset() override { return ZOffset; }
    uint8_t GetGrayscale() override { return Grayscale; }
    uint8_t GetEdge() override { return Edge; }
    uint8_t GetDrawInstancing() override { return DRAWINSTANCING; }
    uint8_t GetShadeOffG() override { return m_shadeOffG; }
    uint8_t GetShadeOffW() override { return m_shadeOffW; }
    int32_t GetShadeOffWidth() override { return m_shadeOffWidth; }
    uint8_t GetAlphaTest() const { return ALPHATEST; }

    // Named as the shader defines they become.
    int32_t m_kind = 0;
    int32_t m_subKind = 0;
    uint8_t nShadowMode = 0;
    int32_t nBumpMode = 0;
    uint8_t nFog = 0;
    uint8_t nLightMap = 0;
    uint8_t nZ = 0;
    uint8_t nLighting = 0;
    uint8_t nSoftFogEdge = 0;
    int32_t TextureLapping = 0;
    uint8_t nTexture = 0;
    int32_t nDebug = 0;
    uint8_t nVertexOperation = 0;
    uint8_t nEnvMapping = 0;
    uint8_t nSpecularMode = 0;
    uint8_t SkyDome = 0;
    uint8_t ZOffset = 0;
    uint8_t Grayscale = 0;
    uint8_t Edge = 0;
    uint8_t ALPHATEST = 0;
    uint8_t DRAWINSTANCING = 0;
    uint8_t m_shadeOffG = 0;
    uint8_t m_shadeOffW = 0;
    int32_t m_shadeOffWidth = 0;
};

}  // namespace graphengine
