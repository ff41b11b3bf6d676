// The draw object of a static model (instance kinds 1 and 10): a mesh list built for this object
// alone, its meshes, and the per-frame state they read. Built on the loader thread or the main
// thread; its device buffers are made and everything per frame runs on the main thread.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "plovengine/scene/mesh.h"

namespace plovengine {

class CPolyData;
class CSurfaceTextureCache;

// What an instance gives its poly object each frame.
struct SPolyFrameState {
    bool receivesShadow = false;
    bool castsShadow = false;
    bool edge = false;  // the third display flag
    std::array<float, 4> multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> addColour{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    float extraValue = 0.0f;
};

// W = B' x R x T: the base matrix with column j scaled by scale component j, the rotation, then
// the translation to the position.
math3d::SMatrix MakeInstanceWorldMatrix(const math3d::SMatrix& base, const math3d::S3D& scale,
                                        const math3d::SMatrix& rotation, const math3d::S3D& position);

class CPolyObject : public IDrawInstance {
public:
    CPolyObject() = default;
    CPolyObject(const CPolyObject&) = delete;
    CPolyObject& operator=(const CPolyObject&) = delete;
    ~CPolyObject() override;

    // A fresh mesh list of the model (never the shared one) and its meshes; false without a list
    // or at a mesh without a draw material (reported).
    bool Build(const common::CInterfacePtr<CPolyData>& model, CSurfaceTextureCache& surfaceTextures);
    // The list's vertex and index buffers, once.
    bool Upload(IGraphEngine* engine);
    void SetFrameState(const SPolyFrameState& state);
    // Scroll, world matrix, depths and the shadow bounds (with the shadow-bone margin).
    void UpdateFrame(const math3d::SMatrix& world, const math3d::SMatrix& view, int32_t elapsedMs, float margin);
    // The meshes, once uploaded with every draw-material texture created.
    void AddToDrawList(CDrawList& list) const;

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) override;
    bool IsTranslucent() const override;
    float GetDepth() const override { return m_depth; }
    uintptr_t GetSortKey(int32_t which) const override;
    bool CastsShadow() const override { return m_owner.castsShadow && m_bounds.radius > 0.0f; }
    const CSphereVolume* GetBoundingSphere() const override { return &m_bounds; }

    bool IsUploaded() const { return m_uploaded; }
    CPolyData* GetModel() const { return m_model.Get(); }
    CConstMeshList* GetMeshList() const { return m_meshList.Get(); }
    const CMeshSet& GetMeshSet() const { return m_meshSet; }
    const SOwnerDrawState& GetOwner() const { return m_owner; }

private:
    void Reset();

    bool m_uploaded = false;
    common::CInterfacePtr<CPolyData> m_model;
    SOwnerDrawState m_owner;
    common::CInterfacePtr<CConstMeshList> m_meshList;
    CMeshSet m_meshSet;
    float m_depth = 0.0f;
    CSphereVolume m_bounds;
};

}  // namespace plovengine
