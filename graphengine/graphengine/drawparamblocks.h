// The 3-D engine's parameter blocks as values: one draw's block, a pass's render block with its
// shadow part. Kept beside their interfaces so that the graphics engine's own 3-D draws (screen
// transitions, shadow casters) can fill them without the 3-D engine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphengine/graphengine/drawparams.h"

namespace plovengine {

// One draw's values in public fields: a caller writes the fields or uses the setters, and the
// getters hand the values to the graphics engine through IDrawParam. Apart from the two results
// worked out from other fields (HasTexture0 and IsGrayscale), nothing here checks that fields
// agree with each other, so whoever fills the block keeps them consistent. The defaults describe a
// plain lit draw without textures, bones or instances.
class CDrawParam : public IDrawParam {
public:
    CDrawParam() = default;
    // A copy has its own matrices and instance list, but the texture and bone pointers still lead
    // to the same objects, so those must outlive the copies too.
    CDrawParam(const CDrawParam&) = default;
    CDrawParam& operator=(const CDrawParam&) = default;
    ~CDrawParam() override = default;

    // Copies the matrix, so the caller's own may change or go away afterwards.
    void SetWorldMatrix(const math3d::SMatrix& matrix) { world = matrix; }
    // Texture k (0 .. 6) and its address mode.
    void SetTexture(int32_t k, ITexture* texture, uint8_t addressMode = 0);
    // 1 and 3 both set: 2; 1 only: 1; 3 only: 3; neither: 0.
    int32_t GetTextureSetCode() const;

    // Points into this block: the pointer is good only while the block lives, and it shows any
    // later SetWorldMatrix.
    const math3d::SMatrix* GetWorldMatrix() const override { return &world; }
    // Null until set. The skinned flag is separate from this pointer and from the index list, so a
    // skinned draw has to fill all three.
    const IBoneMatrixSource* GetBoneMatrices() const override { return boneMatrices; }
    const IBoneIndexList* GetBoneIndices() const override { return boneIndices; }
    bool IsSkinned() const override { return skinned; }
    bool IsLit() const override { return lit; }
    bool ReceivesShadows() const override { return receivesShadows; }
    float GetShadowFactor() const override { return shadowFactor; }
    bool IsDepthOnly() const override { return depthOnly; }
    float GetMultiplyR() const override { return multiply[0]; }
    float GetMultiplyG() const override { return multiply[1]; }
    float GetMultiplyB() const override { return multiply[2]; }
    float GetMultiplyA() const override { return multiply[3]; }
    float GetAddR() const override { return add[0]; }
    float GetAddG() const override { return add[1]; }
    float GetAddB() const override { return add[2]; }
    float GetAddA() const override { return add[3]; }
    float GetColourFactor() const override { return colourFactor; }
    bool IsSkyDome() const override { return skyDome; }
    // The number in the getter's name is the index into the textures array, and a slot that was
    // not set gives null. The address mode getters below use the same numbering, so
    // GetAddressMode3 belongs to GetTexture3.
    ITexture* GetTexture0() const override { return textures[0]; }
    ITexture* GetTexture1() const override { return textures[1]; }
    ITexture* GetTexture2() const override { return textures[2]; }
    ITexture* GetTexture3() const override { return textures[3]; }
    ITexture* GetTexture4() const override { return textures[4]; }
    ITexture* GetTexture5() const override { return textures[5]; }
    ITexture* GetTexture6() const override { return textures[6]; }
    uint8_t GetAddressMode0() const override { return addressModes[0]; }
    uint8_t GetAddressMode1() const override { return addressModes[1]; }
    uint8_t GetAddressMode2() const override { return addressModes[2]; }
    uint8_t GetAddressMode3() const override { return addressModes[3]; }
    uint8_t GetAddressMode4() const override { return addressModes[4]; }
    uint8_t GetAddressMode5() const override { return addressModes[5]; }
    uint8_t GetAddressMode6() const override { return addressModes[6]; }
    // Worked out from slot 0, so it cannot disagree with GetTexture0.
    bool HasTexture0() const override { return textures[0] != nullptr; }
    // A stored flag, unlike HasTexture0: putting a texture in a slot directly does not turn it on.
    bool HasNormalMap() const override { return hasNormalMap; }
    float GetMaterialFactorA() const override { return materialFactors[0]; }
    float GetMaterialFactorB() const override { return materialFactors[1]; }
    bool HasEnvironmentMapping() const override { return environmentMapping; }
    float GetVertexFactor1() const override { return vertexFactors[0]; }
    float GetVertexFactor2() const override { return vertexFactors[1]; }
    float GetMaterialColour1R() const override { return materialColour1[0]; }
    float GetMaterialColour1G() const override { return materialColour1[1]; }
    float GetMaterialColour1B() const override { return materialColour1[2]; }
    float GetMaterialColour1A() const override { return materialColour1[3]; }
    float GetMaterialColour2R() const override { return materialColour2[0]; }
    float GetMaterialColour2G() const override { return materialColour2[1]; }
    float GetMaterialColour2B() const override { return materialColour2[2]; }
    float GetMaterialColour2A() const override { return materialColour2[3]; }
    float GetSpecularValue() const override { return specular; }
    bool HasSoftFogEdge() const override { return softFogEdge; }
    bool IsEdge() const override { return edge; }
    bool HasZOffset() const override { return zOffset; }
    float GetGrayscaleAmount() const override { return grayscale; }
    // Follows the amount, so there is no second flag to keep in step: 0.25 gives true, while 0 or
    // a negative amount gives false.
    bool IsGrayscale() const override { return grayscale > 0.0f; }
    bool GetMaterialSwitch() const override { return materialSwitch; }
    // 0 for a draw that was given no instance matrices.
    int32_t GetInstanceCount() const override { return static_cast<int32_t>(instances.size()); }
    // The index is not checked, so the caller must stay within 0 .. GetInstanceCount() - 1; with
    // an empty list no index is valid. The pointer leads into the vector's storage, and adding
    // matrices may move that storage, so fill the list completely before handing out pointers.
    const math3d::SMatrix* GetInstanceMatrix(int32_t index) const override {
        return &instances[static_cast<size_t>(index)];
    }

    math3d::SMatrix world;
    // Borrowed, as is the index list below: the block neither counts nor frees them.
    const IBoneMatrixSource* boneMatrices = nullptr;
    const IBoneIndexList* boneIndices = nullptr;
    bool skinned = false;
    bool lit = true;
    bool receivesShadows = false;
    float shadowFactor = 1.0f;
    bool depthOnly = false;
    // Multiplying by 1 and adding 0 leave a colour as it was, so a block that sets neither row
    // changes nothing. The order in both rows is R, G, B, A.
    std::array<float, 4> multiply{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> add{0.0f, 0.0f, 0.0f, 0.0f};
    float colourFactor = 1.0f;
    bool skyDome = false;
    // Plain pointers without a count of their own, all null at first. Destroying or copying the
    // block does not touch the textures' counts, so their owner has to keep them alive until the
    // draw call returns.
    std::array<ITexture*, 7> textures{};
    // Entry k goes with textures[k]; 0 is also the mode SetTexture takes when none is given.
    std::array<uint8_t, 7> addressModes{};
    bool hasNormalMap = false;
    std::array<float, 2> materialFactors{0.1f, 0.1f};
    bool environmentMapping = false;
    std::array<float, 2> vertexFactors{0.0f, 0.0f};
    std::array<float, 4> materialColour1{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> materialColour2{1.0f, 1.0f, 1.0f, 1.0f};
    float specular = 0.0f;
    bool softFogEdge = false;
    bool edge = false;
    bool zOffset = false;
    // Above 0 this also makes IsGrayscale true.
    float grayscale = 0.0f;
    bool materialSwitch = false;
    // Held by value, so copying a block copies every matrix in it; with many instances that is the
    // costly part of a copy.
    std::vector<math3d::SMatrix> instances;
};

// The shadow values of one pass. CRenderParam holds one of these by value, so it needs no separate
// lifetime.
class CRenderShadowParam : public IRenderShadowParam {
public:
    CRenderShadowParam() = default;
    // The argument order (bias before matrix) differs from the order of the fields. In
    // matrix(matrix) and the like, the name outside the brackets is the field and the one inside
    // is the argument.
    CRenderShadowParam(float bias, const math3d::SMatrix& matrix, const math3d::S3D& direction, float firstSplit)
        : matrix(matrix), depthBias(bias), direction(direction), firstSplit(firstSplit) {}
    ~CRenderShadowParam() override = default;

    // Points into this object, so it becomes invalid together with the render block that contains
    // it.
    const math3d::SMatrix* GetShadowMatrix() const override { return &matrix; }
    float GetDepthBias() const override { return depthBias; }
    float GetLightDirectionX() const override { return direction.x; }
    float GetLightDirectionY() const override { return direction.y; }
    float GetLightDirectionZ() const override { return direction.z; }
    float GetFirstSplit() const override { return firstSplit; }

    math3d::SMatrix matrix;
    float depthBias = 0.0f;
    // The zero vector has no direction and cannot be normalised, so a pass that uses the light
    // direction must set it first.
    math3d::S3D direction{0.0f, 0.0f, 0.0f};
    float firstSplit = 0.0f;
};

// One pass's values, shared by the draws of that pass and filled in the same way as CDrawParam.
// The shadow part and the light values are stored inside, so a copy stands alone except for the
// depth texture pointer.
class CRenderParam : public IRenderParam {
public:
    // Valid light indices are therefore 0 .. 40.
    static constexpr int32_t kLightValueCount = 41;
    using LightValues = std::array<float, kLightValueCount>;

    CRenderParam() = default;
    // The copied block's GetShadowParam returns the copy's own shadow part, because the getter
    // takes the address of its member instead of storing a pointer.
    CRenderParam(const CRenderParam&) = default;
    CRenderParam& operator=(const CRenderParam&) = default;
    ~CRenderParam() override = default;

    // A copy of the scene's light values, or none.
    void SetLightValues(const std::optional<LightValues>& values) { lightValues = values; }
    void SetShadowParam(const CRenderShadowParam& shadow);

    float GetCameraX() const override { return camera.x; }
    float GetCameraY() const override { return camera.y; }
    float GetCameraZ() const override { return camera.z; }
    const math3d::SMatrix* GetViewMatrix() const override { return &view; }
    float GetNear() const override { return nearPlane; }
    float GetFar() const override { return farPlane; }
    const math3d::SMatrix* GetProjectionMatrix() const override { return &projection; }
    int32_t GetTextureFilterLevel() const override { return textureFilterLevel; }
    // Never null, even for a pass without shadows. Whether shadow maps are in use is told by
    // AreShadowMapsActive, so testing this pointer tells a reader nothing.
    const IRenderShadowParam* GetShadowParam() const override { return &shadow; }
    int32_t GetFogValue() const override { return fogValue; }
    int32_t GetZMapWidth() const override { return zMapWidth; }
    int32_t GetZMapHeight() const override { return zMapHeight; }
    // Borrowed and null by default; a reader has to allow for a pass without it.
    ITexture* GetZMapTexture() const override { return zMap; }
    int32_t GetLightingSwitch() const override { return lightingSwitch; }
    int32_t GetLightMapSwitch() const override { return lightMapSwitch; }
    int32_t GetSpecularSwitch() const override { return specularSwitch; }
    int32_t GetSoftFogEdgeSwitch() const override { return softFogEdgeSwitch; }
    float GetSoftFogEdgeValue() const override { return softFogEdgeValue; }
    bool IsEdgePass() const override { return edgePass; }
    float GetShadingValue0() const override { return shading[0]; }
    float GetShadingValue1() const override { return shading[1]; }
    float GetShadingValue2() const override { return shading[2]; }
    float GetShadingValue3() const override { return shading[3]; }
    float GetShadingValue4() const override { return shading[4]; }
    int32_t GetViewWidth() const override { return viewWidth; }
    int32_t GetViewHeight() const override { return viewHeight; }
    float GetLightValue(int32_t index) const override;
    bool AreShadowMapsActive() const override { return shadowMapsActive; }
    float GetShadowStrength() const override { return shadowStrength; }
    int32_t GetDebugDisplayMode() const override { return debugDisplayMode; }

    math3d::S3D camera{0.0f, 0.0f, 0.0f};
    math3d::SMatrix view;
    // Both planes start at 0, so far - near is 0 until a pass sets them, and a depth formula
    // dividing by that difference needs real values first.
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    math3d::SMatrix projection;
    int32_t textureFilterLevel = 1;
    CRenderShadowParam shadow;
    int32_t fogValue = 0;
    ITexture* zMap = nullptr;
    // Starting at 1 keeps a division by the width or height finite while no texture is set. The
    // size is not taken from zMap, so set all three together.
    int32_t zMapWidth = 1;
    int32_t zMapHeight = 1;
    int32_t lightingSwitch = 1;
    int32_t lightMapSwitch = 0;
    int32_t specularSwitch = 0;
    int32_t softFogEdgeSwitch = 0;
    float softFogEdgeValue = 0.0f;
    bool edgePass = false;
    // Shading value 5 has no getter; it is kept for the shaders that are given the whole row.
    std::array<float, 6> shading{0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Unlike the zMap size, the view size starts at 0, so it must be set before anything divides
    // by it.
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    // Empty means that no list was given. GetLightValue answers 0 then, so through the interface a
    // missing list looks the same as a list of zeros.
    std::optional<LightValues> lightValues;
    // Independent of the shadow member: filling that one in does not by itself turn this on.
    bool shadowMapsActive = false;
    float shadowStrength = 0.5f;
    int32_t debugDisplayMode = 0;
};

}  // namespace plovengine
