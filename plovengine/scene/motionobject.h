// The draw object of an animated model (instance kinds 2 and 11): it draws its meshes itself from
// the model's shared skinned mesh list, turns the instance's bone pose into skinning matrices every
// frame, applies the motion's colour, alpha and texture keys, fits a bounding sphere to the posed
// bones and can show bone markers and vertex-normal lines. The shadow sphere shows a draw object's
// bounding sphere as a translucent red sphere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "plovengine/draw/matrixlist.h"
#include "plovengine/model/motiondata.h"
#include "plovengine/scene/linelist.h"
#include "plovengine/scene/mesh.h"
#include "plovengine/scene/sphere.h"

namespace plovengine {

class CMotionData;
class CPolyData;
class CResourceManager;
class CSurfaceTextureCache;

// What an instance gives its motion object each frame; the motion (may be null) and its frame
// give the colour, alpha and texture keys.
struct SMotionFrameState {
    bool receivesShadow = false;
    bool castsShadow = false;
    bool edge = false;
    std::array<float, 4> multiplyColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> addColour{0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    float extraValue = 0.0f;
    const CMotionData* motion = nullptr;
    float frame = 0.0f;
    // Off: the motion gives only its texture keys (polygon particles keep their own colours).
    bool colourKeys = true;
};

// Key values at a frame: kinds 1 and 2 run linearly toward the next key, others hold; before
// the first key the first key's value.
math3d::SColorF EvaluateMotionColourKeys(const std::vector<SColorKey>& keys, float frame);
float EvaluateMotionScalarKeys(const std::vector<SScalarKey>& keys, float frame);
// The index of the last key at or before the frame (the first key's before it); 0 without keys.
int32_t EvaluateMotionTextureKeys(const std::vector<STextureKey>& keys, float frame);

class CMotionObject : public IDrawInstance {
public:
    CMotionObject();
    CMotionObject(const CMotionObject&) = delete;
    CMotionObject& operator=(const CMotionObject&) = delete;
    ~CMotionObject() override;

    // The shared skinned mesh list of the model, the meshes, and one offset matrix per bone (the
    // bone's stored position, then its rotation). False without a list or at a mesh without a
    // draw material (reported).
    bool Build(const common::CInterfacePtr<CPolyData>& model, bool boneMarkers, bool vertexNormals,
               CResourceManager& manager, CSurfaceTextureCache& surfaceTextures);
    // The list's buffers (once per list) and the bone markers.
    bool Upload(IGraphEngine* engine);
    void SetFrameState(const SMotionFrameState& state);
    // Skinning matrices offset × pose when the pose has one matrix per bone (else they keep their
    // last values), world matrix, depth, bounds, bone markers and vertex-normal lines.
    bool UpdateFrame(const std::vector<math3d::SMatrix>& pose, const math3d::SMatrix& world,
                     const math3d::SMatrix& view, int32_t elapsedMs, float margin, IGraphEngine* engine);
    // The object itself, once uploaded with every draw-material texture and the vertex buffer ready.
    void AddToDrawList(CDrawList& list);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) override;
    bool IsTranslucent() const override;
    float GetDepth() const override { return m_depth; }
    uintptr_t GetSortKey(int32_t which) const override;
    bool CastsShadow() const override { return m_owner.castsShadow && m_bounds.radius > 0.0f; }
    const CSphereVolume* GetBoundingSphere() const override { return &m_bounds; }

    bool IsUploaded() const { return m_uploaded; }
    CPolyData* GetModel() const { return m_model.Get(); }
    bool GetBoneMarkerOption() const { return m_boneMarkerOption; }
    bool GetVertexNormalOption() const { return m_vertexNormalOption; }
    const CMatrixList& GetSkinningMatrices() const { return m_matrices; }
    const std::vector<math3d::SMatrix>& GetOffsetMatrices() const { return m_offsetMatrices; }
    const CMeshSet& GetMeshSet() const { return m_meshSet; }
    CBoneMarkerSet& GetBoneMarkers() { return m_boneMarkers; }
    const CLineListView& GetNormalLines() const { return m_normalLines; }
    const SOwnerDrawState& GetOwner() const { return m_owner; }

private:
    void Reset();
    void ComputeBounds(float margin, const std::vector<math3d::SMatrix>& pose);

    bool m_uploaded = false;
    common::CInterfacePtr<CPolyData> m_model;
    CMatrixList m_matrices;
    SOwnerDrawState m_owner;
    common::CInterfacePtr<CConstMeshList> m_meshList;
    CMeshSet m_meshSet;
    float m_depth = 0.0f;
    std::vector<math3d::SMatrix> m_offsetMatrices;
    bool m_boneMarkerOption = false;
    bool m_vertexNormalOption = false;
    CBoneMarkerSet m_boneMarkers;
    CLineListView m_normalLines;
    CSphereVolume m_bounds;
};

class CMotionObjectShadowSphere : public IDrawInstance {
public:
    bool BuildGeometry(IGraphEngine* engine) { return m_sphere.Create(engine); }
    bool Place(const CSphereVolume& sphere) { return m_sphere.Place(sphere); }
    bool IsBuilt() const { return m_sphere.IsBuilt(); }
    const CSphere& GetSphere() const { return m_sphere; }

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override {
        return m_sphere.Draw(pass, context, engine);
    }
    bool DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) override {
        return m_sphere.DrawShadow(shadowMap, engine);
    }
    bool IsTranslucent() const override { return true; }
    // Last among the translucent objects, which draw far first.
    float GetDepth() const override { return -3.4028235e38f; }
    uintptr_t GetSortKey(int32_t) const override { return 0; }
    bool CastsShadow() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override;

private:
    CSphere m_sphere;
};

}  // namespace plovengine
