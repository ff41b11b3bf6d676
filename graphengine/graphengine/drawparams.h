// The 3-D engine's per-draw and per-pass parameter blocks as the graphics engine reads them when it
// fills a 3-D draw's shader constants. Getters only, no reference counting; the 3-D engine owns
// the blocks and keeps every object they point to alive until the draw call returns. The order of
// the operations is the blocks' contract: the set-ups name values by their position in it.
#pragma once

#include <cstdint>

#include "foundation/math3d/math3d.h"

class ITexture;

// The matrices of a skeleton, by bone number.
class IBoneMatrixSource {
public:
    virtual int32_t GetMatrixCount() const = 0;
    // Bone `bone` (0 .. count - 1).
    virtual const math3d::SMatrix* GetMatrix(int32_t bone) const = 0;
    virtual ~IBoneMatrixSource() = default;
};

// The bone numbers a mesh uses, in the order its vertices index them.
class IBoneIndexList {
public:
    virtual int32_t GetEntryCount() const = 0;
    virtual int32_t GetBoneNumber(int32_t entry) const = 0;
    virtual ~IBoneIndexList() = default;
};

// Per draw (57 operations).
class IDrawParam {
public:
    virtual const math3d::SMatrix* GetWorldMatrix() const = 0;  // 0
    virtual const IBoneMatrixSource* GetBoneMatrices() const = 0;
    virtual const IBoneIndexList* GetBoneIndices() const = 0;
    virtual bool IsSkinned() const = 0;
    virtual bool IsLit() const = 0;
    virtual bool ReceivesShadows() const = 0;  // 5
    virtual float GetShadowFactor() const = 0;
    virtual bool IsDepthOnly() const = 0;
    virtual float GetMultiplyR() const = 0;  // 8
    virtual float GetMultiplyG() const = 0;
    virtual float GetMultiplyB() const = 0;
    virtual float GetMultiplyA() const = 0;
    virtual float GetAddR() const = 0;  // 12
    virtual float GetAddG() const = 0;
    virtual float GetAddB() const = 0;
    virtual float GetAddA() const = 0;
    virtual float GetColourFactor() const = 0;  // 16
    virtual bool IsSkyDome() const = 0;
    virtual ITexture* GetTexture0() const = 0;  // 18
    virtual ITexture* GetTexture1() const = 0;
    virtual ITexture* GetTexture2() const = 0;
    virtual ITexture* GetTexture3() const = 0;
    virtual ITexture* GetTexture4() const = 0;
    virtual ITexture* GetTexture5() const = 0;
    virtual ITexture* GetTexture6() const = 0;
    virtual uint8_t GetAddressMode0() const = 0;  // 25
    virtual uint8_t GetAddressMode1() const = 0;
    virtual uint8_t GetAddressMode2() const = 0;
    virtual uint8_t GetAddressMode3() const = 0;
    virtual uint8_t GetAddressMode4() const = 0;
    virtual uint8_t GetAddressMode5() const = 0;
    virtual uint8_t GetAddressMode6() const = 0;
    virtual bool HasTexture0() const = 0;  // 32
    virtual bool HasNormalMap() const = 0;
    virtual float GetMaterialFactorA() const = 0;  // 34
    virtual float GetMaterialFactorB() const = 0;
    virtual bool HasEnvironmentMapping() const = 0;
    virtual float GetVertexFactor1() const = 0;  // 37
    virtual float GetVertexFactor2() const = 0;
    virtual float GetMaterialColour1R() const = 0;  // 39
    virtual float GetMaterialColour1G() const = 0;
    virtual float GetMaterialColour1B() const = 0;
    virtual float GetMaterialColour1A() const = 0;
    virtual float GetMaterialColour2R() const = 0;  // 43
    virtual float GetMaterialColour2G() const = 0;
    virtual float GetMaterialColour2B() const = 0;
    virtual float GetMaterialColour2A() const = 0;
    virtual float GetSpecularValue() const = 0;  // 47
    virtual bool HasSoftFogEdge() const = 0;
    virtual bool IsEdge() const = 0;
    virtual bool HasZOffset() const = 0;
    virtual float GetGrayscaleAmount() const = 0;  // 51
    virtual bool IsGrayscale() const = 0;
    virtual bool GetMaterialSwitch() const = 0;  // 53
    virtual int32_t GetInstanceCount() const = 0;
    // Instance `index` (0 .. count - 1).
    virtual const math3d::SMatrix* GetInstanceMatrix(int32_t index) const = 0;  // 55
    virtual ~IDrawParam() = default;
};

// The shadow part of a render pass (7 operations).
class IRenderShadowParam {
public:
    virtual const math3d::SMatrix* GetShadowMatrix() const = 0;
    virtual float GetDepthBias() const = 0;
    virtual float GetLightDirectionX() const = 0;
    virtual float GetLightDirectionY() const = 0;
    virtual float GetLightDirectionZ() const = 0;
    virtual float GetFirstSplit() const = 0;
    virtual ~IRenderShadowParam() = default;
};

// Per render pass (31 operations).
class IRenderParam {
public:
    virtual float GetCameraX() const = 0;  // 0
    virtual float GetCameraY() const = 0;
    virtual float GetCameraZ() const = 0;
    virtual const math3d::SMatrix* GetViewMatrix() const = 0;  // 3
    virtual float GetNear() const = 0;
    virtual float GetFar() const = 0;                                // 5
    virtual const math3d::SMatrix* GetProjectionMatrix() const = 0;  // 6
    virtual int32_t GetTextureFilterLevel() const = 0;
    virtual const IRenderShadowParam* GetShadowParam() const = 0;  // 8
    virtual int32_t GetFogValue() const = 0;
    virtual int32_t GetZMapWidth() const = 0;  // 10
    virtual int32_t GetZMapHeight() const = 0;
    virtual ITexture* GetZMapTexture() const = 0;
    virtual int32_t GetLightingSwitch() const = 0;
    virtual int32_t GetLightMapSwitch() const = 0;
    virtual int32_t GetSpecularSwitch() const = 0;  // 15
    virtual int32_t GetSoftFogEdgeSwitch() const = 0;
    virtual float GetSoftFogEdgeValue() const = 0;  // 17
    virtual bool IsEdgePass() const = 0;
    virtual float GetShadingValue0() const = 0;  // 19
    virtual float GetShadingValue1() const = 0;
    virtual float GetShadingValue2() const = 0;  // 21
    virtual float GetShadingValue3() const = 0;
    virtual float GetShadingValue4() const = 0;
    virtual int32_t GetViewWidth() const = 0;  // 24
    virtual int32_t GetViewHeight() const = 0;
    // Light parameter `index` (0 .. 40); 0 for any other index or without a list.
    virtual float GetLightValue(int32_t index) const = 0;  // 26
    virtual bool AreShadowMapsActive() const = 0;
    virtual float GetShadowStrength() const = 0;  // 28
    virtual int32_t GetDebugDisplayMode() const = 0;
    virtual ~IRenderParam() = default;
};
