// The draw object of one mesh group of a drawn model: the group's settings (from the model's mesh
// record), its draw materials and the owner's per-frame state; which passes it draws in, how it
// fills a draw block, and the mesh order that lets equal opaque meshes of many objects draw as one
// instanced draw. A mesh set is the meshes of one poly or motion object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plovengine/draw/constmeshlist.h"
#include "plovengine/scene/drawinstance.h"

namespace plovengine {

class CPolyData;
class CPolyMesh;

class CMesh : public IDrawInstance {
public:
    // Meshes per instanced draw: the instance constants hold 64 matrices.
    static constexpr size_t kBatchChunk = 64;

    CMesh(const CPolyMesh& material, const CMeshDrawGroup& group, const SOwnerDrawState& owner, CDrawMaterial* primary,
          CDrawMaterial* secondary, bool skinned);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) override;
    // Translucent material, or an alpha other than exactly 1 (NaN included).
    bool IsTranslucent() const override;
    float GetDepth() const override { return depth; }
    uintptr_t GetSortKey(int32_t which) const override;
    bool CastsShadow() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override;

    bool DrawsInPass(int32_t pass) const;
    // Has triangles and a material, is not a hidden collision group, and draws in the pass.
    bool IsDrawable(int32_t pass) const;
    // The block of one draw in the pass; sets the engine's blend, alpha-test and depth states.
    void FillDrawParam(int32_t pass, CDrawParam& block, IGraphEngine* engine) const;
    // The device texture of the primary material at the texture index (the first for an index
    // outside the list); null when there is none.
    ITexture* GetBaseTexture() const;

    const CPolyMesh& GetMaterial() const { return m_material; }
    const CMeshDrawGroup& GetGroup() const { return m_group; }
    const SOwnerDrawState& GetOwner() const { return m_owner; }
    bool IsSkinned() const { return m_skinned; }
    bool HasTriangles() const { return m_group.GetTriangleCount() > 0; }

    std::string name;
    math3d::S3D centre;
    float depth = 0.0f;
    std::array<float, 4> multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> addColour{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 0.0f;
    float extraValue = 0.0f;
    int32_t textureIndex = 0;
    float scrollU = 0.0f, scrollV = 0.0f;

private:
    bool IsOpaque() const { return !IsTranslucent(); }
    bool CastsShadowNow() const;

    const CPolyMesh& m_material;
    const CMeshDrawGroup& m_group;
    const SOwnerDrawState& m_owner;
    CDrawMaterial* m_primary;
    CDrawMaterial* m_secondary;
    bool m_skinned;
};

// The order the renderer sorts opaque meshes by: groups in the order they first appear in the draw
// list (never by address), within a group multiply colour, add colour, extra value, texture index,
// scroll u, scroll v, then the owner's receive-shadow, cast-shadow and edge flags (a batch draws
// with its first mesh's). MeshLess orders meshes of one group (false across groups). Equal meshes
// differ at most in their owner's world matrix.
bool MeshLess(const CMesh* a, const CMesh* b);
bool MeshEquals(const CMesh* a, const CMesh* b);
// A run of equal meshes in instanced draws of up to 64.
bool DrawMeshBatch(std::span<CMesh* const> batch, int32_t pass, CRenderContext& context, IGraphEngine* engine);
bool DrawMeshBatchShadow(std::span<CMesh* const> batch, IShadowCaster& shadowMap);

class CMeshSet {
public:
    // One mesh per draw group of the list, whose model mesh record gives its settings; a group
    // without a draw material fails with a report (meshes made so far stay).
    bool Build(const CPolyData& model, const SOwnerDrawState& owner, CConstMeshList& list);
    // Each mesh's centre: the middle of the box around its triangles' corners.
    void ComputeCentres(const CPolyData& model);
    void UpdateDepths(const math3d::SMatrix& worldView);
    void AdvanceScroll(int32_t elapsedMs);
    void SetMultiplyColour(const std::array<float, 4>& colour);
    void SetAddColour(const std::array<float, 4>& colour);
    void SetAlpha(float alpha);
    void SetExtraValue(float value);
    void SetTextureIndex(int32_t index);
    // Nothing before the list's vertex buffer is ready; translucent or skinned meshes with
    // triangles to the objects, other meshes with triangles to the meshes to batch.
    void AddToDrawList(CDrawList& list) const;
    bool DrawsInPass(int32_t pass) const;
    bool DrawAll(int32_t pass, CRenderContext& context, IGraphEngine* engine);
    bool DrawShadowAll(IShadowCaster& shadowMap, IGraphEngine* engine);
    void Clear();

    const std::vector<std::unique_ptr<CMesh>>& GetMeshes() const { return m_meshes; }
    CConstMeshList* GetList() const { return m_list; }

private:
    CConstMeshList* m_list = nullptr;
    std::vector<std::unique_ptr<CMesh>> m_meshes;
};

}  // namespace plovengine
