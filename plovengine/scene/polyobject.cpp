/*
 * Builds one static model's meshes and hands them to the draw lists. Build has to succeed before
 * Upload can, and Upload before UpdateFrame and AddToDrawList do anything. Within a frame
 * SetFrameState belongs before UpdateFrame, which reads the shadow flag to decide on the bounds.
 * The meshes share m_owner, so one write there reaches them all.
 */
#include "plovengine/scene/polyobject.h"

#include <algorithm>
#include <cmath>

#include "plovengine/model/polydata.h"

namespace plovengine {

math3d::SMatrix MakeInstanceWorldMatrix(const math3d::SMatrix& base, const math3d::S3D& scale,
                                        const math3d::SMatrix& rotation, const math3d::S3D& position) {
    math3d::SMatrix scaled = base;
    const float s[3] = {scale.x, scale.y, scale.z};
    // The translation row is scaled too: with scale.x = 2 a base offset of x = 3 becomes 6. Column
    // 3 is left alone, so w does not change.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) scaled.m[row][col] *= s[col];
    math3d::SMatrix world;
    math3d::SMatrix::Multiply(world, scaled, rotation);
    math3d::SMatrix::Multiply(world, world, math3d::MakeTranslationMatrix(position.x, position.y, position.z));
    return world;
}

CPolyObject::~CPolyObject() { Reset(); }

void CPolyObject::Reset() {
    // The meshes go before the list and the model they were built from.
    m_meshSet.Clear();
    m_meshList.Reset();
    m_model.Reset();
    m_bounds = CSphereVolume();
    m_uploaded = false;
}

bool CPolyObject::Build(const common::CInterfacePtr<CPolyData>& model, CSurfaceTextureCache& surfaceTextures) {
    Reset();
    if (model.IsNull()) return false;
    // Each object owns its list and buffers, so two objects of one model never share them.
    common::CInterfacePtr<CConstMeshList> list(new CConstMeshList(model->GetPath(), nullptr));
    if (!list->Build(*model.Get(), false, surfaceTextures)) return false;
    m_meshList = list;
    if (!m_meshSet.Build(*model.Get(), m_owner, *m_meshList.Get())) return false;
    m_meshSet.ComputeCentres(*model.Get());
    // Set last: after a failed mesh build the list may remain, but Upload still refuses because
    // the model is null.
    m_model = model;
    return true;
}

bool CPolyObject::Upload(IGraphEngine* engine) {
    CConstMeshList* list = m_meshList.Get();
    if (!list || m_model.IsNull()) return false;
    if (!list->MakeBuffersOnce(*m_model.Get(), engine)) return false;
    m_uploaded = true;
    return true;
}

void CPolyObject::SetFrameState(const SPolyFrameState& state) {
    m_owner.receivesShadow = state.receivesShadow;
    m_owner.castsShadow = state.castsShadow;
    m_owner.edge = state.edge;
    m_meshSet.SetMultiplyColour(state.multiplyColour);
    m_meshSet.SetAddColour(state.addColour);
    m_meshSet.SetAlpha(state.alpha);
    m_meshSet.SetExtraValue(state.extraValue);
}

void CPolyObject::UpdateFrame(const math3d::SMatrix& world, const math3d::SMatrix& view, int32_t elapsedMs,
                              float margin) {
    if (!m_uploaded) return;
    m_meshSet.AdvanceScroll(elapsedMs);
    m_owner.world = world;
    math3d::SMatrix worldView;
    math3d::SMatrix::Multiply(worldView, world, view);
    // The view-space z of the object's origin; without rotation, a world z of 5 and a view offset
    // of 10 give 15.
    m_depth = worldView.m[3][2];
    m_meshSet.UpdateDepths(worldView);
    // An object that casts nothing gets the default sphere, so bounds from an earlier frame do not
    // linger.
    if (!m_owner.castsShadow || m_model.IsNull()) {
        m_bounds = CSphereVolume();
        return;
    }
    // The longest axis row is the scale, so an uneven scale still fits in the sphere: row lengths
    // 1, 2 and 3 give 3, and radius 10, margin 1 and model scale 0.5 then give 11 * 0.5 * 3 =
    // 16.5.
    float s = 0.0f;
    for (int row = 0; row < 3; ++row) {
        const float* r = world.m[row];
        s = std::max(s, std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    }
    m_bounds = CSphereVolume(world.m[3][0], world.m[3][1], world.m[3][2],
                             (m_model->GetBoundingRadius() + margin) * m_model->GetScale() * s);
}

void CPolyObject::AddToDrawList(CDrawList& list) const {
    const CConstMeshList* meshList = m_meshList.Get();
    if (!m_uploaded || !meshList) return;
    // One texture that is not ready holds back the whole object, not just its mesh; null materials
    // are passed over.
    for (const auto& [key, material] : meshList->GetDrawMaterials())
        if (material && !material->IsReady()) return;
    m_meshSet.AddToDrawList(list);
}

bool CPolyObject::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    // A pass without work is a success, since false would stop the renderer's whole pass.
    if (pass > kPassAdditive || !m_meshSet.DrawsInPass(pass)) return true;
    CConstMeshList* list = m_meshList.Get();
    if (!list || !list->GetBuffers().Bind()) return false;
    if (pass == kPassAlpha || pass == kPassAdditive) {
        if (engine) engine->SetColourWrite(false);
        // The result is checked after colour writes are back on, so a failure does not leave them
        // off for later draws.
        const bool depth = m_meshSet.DrawAll(kPassDepthPrePass, context, engine);
        if (engine) engine->SetColourWrite(true);
        if (!depth) return false;
    }
    return m_meshSet.DrawAll(pass, context, engine);
}

bool CPolyObject::DrawShadow(IShadowCaster& shadowMap, IGraphEngine* engine) {
    return m_meshSet.DrawShadowAll(shadowMap, engine);
}

bool CPolyObject::IsTranslucent() const {
    const auto& meshes = m_meshSet.GetMeshes();
    return std::any_of(meshes.begin(), meshes.end(), [](const auto& mesh) { return mesh->IsTranslucent(); });
}

uintptr_t CPolyObject::GetSortKey(int32_t which) const {
    // The first mesh with a key speaks for the object; 0 means no key, and GetSingleOrders leaves
    // such entries unranked.
    for (const auto& mesh : m_meshSet.GetMeshes())
        if (const uintptr_t key = mesh->GetSortKey(which)) return key;
    return 0;
}

}  // namespace plovengine
