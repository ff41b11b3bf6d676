// Fakes of the 3-D engine's parameter blocks: every getter answers a value of its own (the draw
// block 1000 + position, the render block 2000 + position, light value k 3000 + k), so a constant
// read from the wrong getter shows.
#pragma once

#include <vector>

#include "graphengine/graphengine/drawparams.h"

namespace drawfakes {

// A skeleton whose matrices the test fills in directly. The count follows the vector, so an empty
// one reports 0.
class FakeSkeleton : public IBoneMatrixSource {
public:
    int32_t GetMatrixCount() const override { return static_cast<int32_t>(bones.size()); }
    // at() throws on a bad index, and a negative one becomes a huge size_t and throws too. The
    // pointer aims into the vector, so adding bones afterwards can leave it dangling.
    const math3d::SMatrix* GetMatrix(int32_t bone) const override { return &bones.at(static_cast<size_t>(bone)); }
    std::vector<math3d::SMatrix> bones;
};

// Maps an entry position to a bone number, with the same bounds check as the skeleton. The numbers
// are not checked against any skeleton, so the test must keep the two consistent.
class FakeBoneList : public IBoneIndexList {
public:
    int32_t GetEntryCount() const override { return static_cast<int32_t>(numbers.size()); }
    int32_t GetBoneNumber(int32_t entry) const override { return numbers.at(static_cast<size_t>(entry)); }
    std::vector<int32_t> numbers;
};

// The number is the getter's zero-based place in the block, so a wrong constant names its source:
// 1047 is the draw block's GetSpecularValue. The three ranges stay apart while k is between 0 and
// 999, and floats hold these whole numbers exactly.
inline float D(int k) { return 1000.0f + static_cast<float>(k); }
inline float R(int k) { return 2000.0f + static_cast<float>(k); }
inline float L(int k) { return 3000.0f + static_cast<float>(k); }

// Places are counted over all getters, including those returning flags or pointers, which explains
// the gaps: 7 is IsDepthOnly and 18 to 31 are the textures and address modes. A getter inserted in
// the middle would shift every number after it.
class FakeDraw : public IDrawParam {
public:
    const math3d::SMatrix* GetWorldMatrix() const override { return &world; }
    const IBoneMatrixSource* GetBoneMatrices() const override { return skeleton; }
    const IBoneIndexList* GetBoneIndices() const override { return boneList; }
    // Skinning follows from the skeleton pointer alone. A test that sets it should set boneList as
    // well, because GetBoneIndices otherwise answers null for a skinned draw.
    bool IsSkinned() const override { return skeleton != nullptr; }
    bool IsLit() const override { return true; }
    bool ReceivesShadows() const override { return false; }
    float GetShadowFactor() const override { return D(6); }
    bool IsDepthOnly() const override { return false; }
    float GetMultiplyR() const override { return D(8); }
    float GetMultiplyG() const override { return D(9); }
    float GetMultiplyB() const override { return D(10); }
    float GetMultiplyA() const override { return D(11); }
    float GetAddR() const override { return D(12); }
    float GetAddG() const override { return D(13); }
    float GetAddB() const override { return D(14); }
    float GetAddA() const override { return D(15); }
    float GetColourFactor() const override { return D(16); }
    bool IsSkyDome() const override { return false; }
    // No slot has a texture, which agrees with HasTexture0 answering false below.
    ITexture* GetTexture0() const override { return nullptr; }
    ITexture* GetTexture1() const override { return nullptr; }
    ITexture* GetTexture2() const override { return nullptr; }
    ITexture* GetTexture3() const override { return nullptr; }
    ITexture* GetTexture4() const override { return nullptr; }
    ITexture* GetTexture5() const override { return nullptr; }
    ITexture* GetTexture6() const override { return nullptr; }
    uint8_t GetAddressMode0() const override { return 0; }
    uint8_t GetAddressMode1() const override { return 0; }
    uint8_t GetAddressMode2() const override { return 0; }
    uint8_t GetAddressMode3() const override { return 0; }
    uint8_t GetAddressMode4() const override { return 0; }
    uint8_t GetAddressMode5() const override { return 0; }
    uint8_t GetAddressMode6() const override { return 0; }
    bool HasTexture0() const override { return false; }
    bool HasNormalMap() const override { return false; }
    float GetMaterialFactorA() const override { return D(34); }
    float GetMaterialFactorB() const override { return D(35); }
    bool HasEnvironmentMapping() const override { return false; }
    float GetVertexFactor1() const override { return D(37); }
    float GetVertexFactor2() const override { return D(38); }
    float GetMaterialColour1R() const override { return D(39); }
    float GetMaterialColour1G() const override { return D(40); }
    float GetMaterialColour1B() const override { return D(41); }
    float GetMaterialColour1A() const override { return D(42); }
    float GetMaterialColour2R() const override { return D(43); }
    float GetMaterialColour2G() const override { return D(44); }
    float GetMaterialColour2B() const override { return D(45); }
    float GetMaterialColour2A() const override { return D(46); }
    float GetSpecularValue() const override { return D(47); }
    bool HasSoftFogEdge() const override { return false; }
    bool IsEdge() const override { return false; }
    bool HasZOffset() const override { return false; }
    float GetGrayscaleAmount() const override { return D(51); }
    // Agrees with the amount above: 1051 is greater than zero, the condition under which the real
    // block reports grayscale.
    bool IsGrayscale() const override { return true; }
    bool GetMaterialSwitch() const override { return true; }
    // Instancing is off until the test adds matrices, since an empty vector reports 0.
    int32_t GetInstanceCount() const override { return static_cast<int32_t>(instances.size()); }
    const math3d::SMatrix* GetInstanceMatrix(int32_t index) const override {
        // Any index outside the vector throws. The returned pointer is good until the vector
        // reallocates.
        return &instances.at(static_cast<size_t>(index));
    }

    math3d::SMatrix world;
    // Neither pointer is owned, so the skeleton and bone list must outlive the reads made through
    // this block.
    const IBoneMatrixSource* skeleton = nullptr;
    const IBoneIndexList* boneList = nullptr;
    std::vector<math3d::SMatrix> instances;
};

// Just the matrix can be changed by a test; the bias, light direction and split are fixed at 0.
class FakeShadow : public IRenderShadowParam {
public:
    const math3d::SMatrix* GetShadowMatrix() const override { return &matrix; }
    float GetDepthBias() const override { return 0.0f; }
    float GetLightDirectionX() const override { return 0.0f; }
    float GetLightDirectionY() const override { return 0.0f; }
    float GetLightDirectionZ() const override { return 0.0f; }
    float GetFirstSplit() const override { return 0.0f; }
    math3d::SMatrix matrix;
};

// Follows the same counting as the draw block, from GetCameraX at 0 to GetDebugDisplayMode at 29.
// Switches answer plain on or off values instead, because they choose behaviour and do not serve
// as constants.
class FakeRender : public IRenderParam {
public:
    float GetCameraX() const override { return R(0); }
    float GetCameraY() const override { return R(1); }
    float GetCameraZ() const override { return R(2); }
    const math3d::SMatrix* GetViewMatrix() const override { return &view; }
    float GetNear() const override { return R(4); }
    float GetFar() const override { return R(5); }
    const math3d::SMatrix* GetProjectionMatrix() const override { return &projection; }
    // Integer getters spell their number out, since R returns a float; 2007 is still place 7.
    int32_t GetTextureFilterLevel() const override { return 2007; }
    // Points at the member below, so it is not null and stays valid as long as this object does.
    const IRenderShadowParam* GetShadowParam() const override { return &shadow; }
    int32_t GetFogValue() const override { return 2009; }
    // The depth-map size comes from fields, so a test can replace it, while the view size further
    // down is fixed at 2024 by 2025.
    int32_t GetZMapWidth() const override { return zWidth; }
    int32_t GetZMapHeight() const override { return zHeight; }
    ITexture* GetZMapTexture() const override { return nullptr; }
    // Lighting is the one feature switch left on; light map, specular, soft fog edge and the edge
    // pass are off.
    int32_t GetLightingSwitch() const override { return 1; }
    int32_t GetLightMapSwitch() const override { return 0; }
    int32_t GetSpecularSwitch() const override { return 0; }
    int32_t GetSoftFogEdgeSwitch() const override { return 0; }
    float GetSoftFogEdgeValue() const override { return R(17); }
    bool IsEdgePass() const override { return false; }
    float GetShadingValue0() const override { return R(19); }
    float GetShadingValue1() const override { return R(20); }
    float GetShadingValue2() const override { return R(21); }
    float GetShadingValue3() const override { return R(22); }
    float GetShadingValue4() const override { return R(23); }
    int32_t GetViewWidth() const override { return 2024; }
    int32_t GetViewHeight() const override { return 2025; }
    // There is no upper limit here: index 41 answers 3041, where CRenderParam answers 0 for
    // anything past 40. Index -1 gives 2999, which falls outside the light range.
    float GetLightValue(int32_t index) const override { return L(index); }
    // Active maps do not by themselves make a draw receive shadows; FakeDraw answers false to
    // ReceivesShadows.
    bool AreShadowMapsActive() const override { return true; }
    float GetShadowStrength() const override { return R(28); }
    int32_t GetDebugDisplayMode() const override { return 0; }

    math3d::SMatrix view, projection;
    FakeShadow shadow;
    // The defaults keep to the numbering, 2000 plus places 10 and 11, so an untouched block still
    // tells width from height.
    int32_t zWidth = 2010, zHeight = 2011;
};

// The switch block of a 3-D draw as the 3-D engine hands it over.
class FakeShaderParam : public graphengine::CShaderParam {};

}  // namespace drawfakes
