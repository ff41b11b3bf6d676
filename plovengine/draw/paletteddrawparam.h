// A draw block seen through a group's matrix palette: every value is the block's own except the
// bone index list, which is the palette when the block is skinned. It stands for the copy of the
// block a group draw makes, without copying.
#pragma once

#include "graphengine/graphengine/drawparams.h"

namespace plovengine {

// The view holds one reference and one pointer and works out nothing but the bone index list.
// Forwarding is done by hand, getter by getter, so a getter added to IDrawParam needs a line here
// as well; if the interface gave it a default body, leaving it out would still compile and report
// that default in place of the block's value.
class CPalettedDrawParam : public IDrawParam {
public:
    // The choice between the palette and the block's own list is made once, here, while
    // IsSkinned() asks the block at each call, so the block's skinning must not change while this
    // view is in use. With a skinned block and the palette {5, 9}, entry 1 gives bone 9; with an
    // unskinned block the palette is ignored. A null palette on a skinned block stays null, with
    // no fallback to the block's list.
    CPalettedDrawParam(const IDrawParam& draw, const IBoneIndexList* palette)
        : m_draw(draw), m_palette(draw.IsSkinned() ? palette : draw.GetBoneIndices()) {}

    const math3d::SMatrix* GetWorldMatrix() const override { return m_draw.GetWorldMatrix(); }
    // Still the whole skeleton: the palette's entries are bone numbers into these matrices, so
    // both must belong to the same model.
    const IBoneMatrixSource* GetBoneMatrices() const override { return m_draw.GetBoneMatrices(); }
    const IBoneIndexList* GetBoneIndices() const override { return m_palette; }
    bool IsSkinned() const override { return m_draw.IsSkinned(); }
    bool IsLit() const override { return m_draw.IsLit(); }
    bool ReceivesShadows() const override { return m_draw.ReceivesShadows(); }
    float GetShadowFactor() const override { return m_draw.GetShadowFactor(); }
    bool IsDepthOnly() const override { return m_draw.IsDepthOnly(); }
    float GetMultiplyR() const override { return m_draw.GetMultiplyR(); }
    float GetMultiplyG() const override { return m_draw.GetMultiplyG(); }
    float GetMultiplyB() const override { return m_draw.GetMultiplyB(); }
    float GetMultiplyA() const override { return m_draw.GetMultiplyA(); }
    float GetAddR() const override { return m_draw.GetAddR(); }
    float GetAddG() const override { return m_draw.GetAddG(); }
    float GetAddB() const override { return m_draw.GetAddB(); }
    float GetAddA() const override { return m_draw.GetAddA(); }
    float GetColourFactor() const override { return m_draw.GetColourFactor(); }
    bool IsSkyDome() const override { return m_draw.IsSkyDome(); }
    ITexture* GetTexture0() const override { return m_draw.GetTexture0(); }
    ITexture* GetTexture1() const override { return m_draw.GetTexture1(); }
    ITexture* GetTexture2() const override { return m_draw.GetTexture2(); }
    ITexture* GetTexture3() const override { return m_draw.GetTexture3(); }
    ITexture* GetTexture4() const override { return m_draw.GetTexture4(); }
    ITexture* GetTexture5() const override { return m_draw.GetTexture5(); }
    ITexture* GetTexture6() const override { return m_draw.GetTexture6(); }
    uint8_t GetAddressMode0() const override { return m_draw.GetAddressMode0(); }
    uint8_t GetAddressMode1() const override { return m_draw.GetAddressMode1(); }
    uint8_t GetAddressMode2() const override { return m_draw.GetAddressMode2(); }
    uint8_t GetAddressMode3() const override { return m_draw.GetAddressMode3(); }
    uint8_t GetAddressMode4() const override { return m_draw.GetAddressMode4(); }
    uint8_t GetAddressMode5() const override { return m_draw.GetAddressMode5(); }
    uint8_t GetAddressMode6() const override { return m_draw.GetAddressMode6(); }
    bool HasTexture0() const override { return m_draw.HasTexture0(); }
    bool HasNormalMap() const override { return m_draw.HasNormalMap(); }
    float GetMaterialFactorA() const override { return m_draw.GetMaterialFactorA(); }
    float GetMaterialFactorB() const override { return m_draw.GetMaterialFactorB(); }
    bool HasEnvironmentMapping() const override { return m_draw.HasEnvironmentMapping(); }
    float GetVertexFactor1() const override { return m_draw.GetVertexFactor1(); }
    float GetVertexFactor2() const override { return m_draw.GetVertexFactor2(); }
    float GetMaterialColour1R() const override { return m_draw.GetMaterialColour1R(); }
    float GetMaterialColour1G() const override { return m_draw.GetMaterialColour1G(); }
    float GetMaterialColour1B() const override { return m_draw.GetMaterialColour1B(); }
    float GetMaterialColour1A() const override { return m_draw.GetMaterialColour1A(); }
    float GetMaterialColour2R() const override { return m_draw.GetMaterialColour2R(); }
    float GetMaterialColour2G() const override { return m_draw.GetMaterialColour2G(); }
    float GetMaterialColour2B() const override { return m_draw.GetMaterialColour2B(); }
    float GetMaterialColour2A() const override { return m_draw.GetMaterialColour2A(); }
    float GetSpecularValue() const override { return m_draw.GetSpecularValue(); }
    bool HasSoftFogEdge() const override { return m_draw.HasSoftFogEdge(); }
    bool IsEdge() const override { return m_draw.IsEdge(); }
    bool HasZOffset() const override { return m_draw.HasZOffset(); }
    float GetGrayscaleAmount() const override { return m_draw.GetGrayscaleAmount(); }
    bool IsGrayscale() const override { return m_draw.IsGrayscale(); }
    bool GetMaterialSwitch() const override { return m_draw.GetMaterialSwitch(); }
    int32_t GetInstanceCount() const override { return m_draw.GetInstanceCount(); }
    // The index is passed on unchecked, so the block decides what an index outside its instance
    // count gives.
    const math3d::SMatrix* GetInstanceMatrix(int32_t index) const override { return m_draw.GetInstanceMatrix(index); }

private:
    // Not owned: the block must outlive this view, and a change to it shows through the forwarding
    // getters at once. Being a reference, it also rules out assigning one view to another.
    const IDrawParam& m_draw;
    // Not owned either; the list must live as long as the view that points at it.
    const IBoneIndexList* m_palette;
};

// What a shadow map offers the caster draws of the mesh lists: set up one caster draw of the block
// (its world matrix unless instanced, its skinning and base texture), and end it.
class IShadowCaster {
public:
    // Taking the interface lets a group pass its CPalettedDrawParam here, so the caster reads the
    // group's palette as the bone index list without knowing about groups.
    virtual bool BeginCasterDraw(const IDrawParam& draw, bool instanced) = 0;
    // Gets no block, so an implementation has to keep from BeginCasterDraw whatever it needs to
    // finish the draw.
    virtual bool EndCasterDraw() = 0;

protected:
    // Protected and not virtual: a caster cannot be deleted through this interface, so its
    // lifetime stays with the holder of the concrete type.
    ~IShadowCaster() = default;
};

}  // namespace plovengine
