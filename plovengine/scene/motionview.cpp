// The instance view's motion objects (kinds 2 and 11), shadow spheres and line lists (kind 9).
#include <mutex>

#include "foundation/common/codepage.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/instanceview.h"

namespace plovengine {

// A pending build may still store into m_motion, so the jobs are waited for before the object is
// dropped.
void CInstanceView::ClearMotionObject() {
    if (m_motionPending) {
        WaitForJobs();
        m_motionPending = false;
    }
    m_shadowSphere.reset();
    DropObject(m_motion);
}

// True also covers "nothing to do" and "still waiting"; false is a failure. The marker and normal
// options are fixed when an object is built, so a change in either needs a new build just as a new
// model does.
bool CInstanceView::PrepareMotionObject(CInstance& instance, CSurfaceTextureCache& surfaceTextures,
                                        IGraphEngine* engine) {
    // While a build is pending, m_motion belongs to the job and is left alone.
    if (m_motionPending) return true;
    common::CInterfacePtr<CPolyData> model;
    if (!SettleModelObject(m_motion, instance, engine, model)) return false;
    if (model.IsNull()) return true;
    const bool markers = m_options.boneMarkers, normals = m_options.vertexNormals;
    if (m_motion && m_motion->GetModel() == model.Get() && m_motion->GetBoneMarkerOption() == markers &&
        m_motion->GetVertexNormalOption() == normals)
        return true;
    if (!ReadyForNewModel(m_motion, model)) return true;
    // The build reads these copies and not m_options, so options changed meanwhile don't affect a
    // build under way; the comparison above notices them afterwards.
    m_pendingBoneMarkers = markers;
    m_pendingVertexNormals = normals;
    return StartModelBuild(model, m_motionPending, &CInstanceView::BuildMotionObject, surfaceTextures,
                           [&] { return m_motion && m_motion->Upload(engine); });
}

bool CInstanceView::BuildMotionObject(CSurfaceTextureCache& surfaceTextures) {
    common::CInterfacePtr<CPolyData> model;
    {
        // The pending model is shared with other code, so it is copied under the lock and the long
        // build runs on the copy without holding it.
        std::shared_lock lock(m_modelLock);
        model = m_pendingModel;
    }
    if (m_motion || model.IsNull()) return false;
    // Built in a local first, so a failed build never shows up in m_motion.
    auto motion = std::make_unique<CMotionObject>();
    if (!m_textureCache || !motion->Build(model, m_pendingBoneMarkers, m_pendingVertexNormals,
                                          m_textureCache->GetManager(), surfaceTextures)) {
        ReportError(common::Cp932("モーションオブジェクト【 ") + model->GetName() +
                    common::Cp932(" 】\nの読み込みに失敗しました"));
        // Remembered, so that the view neither builds it again nor counts as loading.
        m_failedModel = model;
        TakePendingModel();
        m_motionPending.exchange(false);
        return false;
    }
    // The object is stored before the flag is cleared: code that finds the flag off may use
    // m_motion at once, and the reverse order would let it see a missing object.
    m_motion = std::move(motion);
    m_motionPending.exchange(false);
    return true;
}

bool CInstanceView::BuildMotionFrame(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs) {
    if (m_motion && !m_motionPending) {
        const SInstanceDrawState& draw = instance.DrawState();
        SMotionFrameState state;
        state.receivesShadow = draw.receivesShadow;
        state.castsShadow = draw.castsShadow;
        state.edge = draw.Edge();
        state.multiplyColour = draw.multiplyColour;
        state.addColour = draw.addColour;
        state.alpha = draw.alpha;
        state.extraValue = draw.extraValue;
        // Holds the motion while the state carries its plain pointer. During loading it stays
        // null, and the frame is then drawn without motion keys.
        common::CInterfacePtr<CMotionData> motion;
        if (!instance.IsMotionLoading()) motion = instance.GetMotionData();
        state.motion = motion.Get();
        state.frame = instance.MotionTime().frame;
        // Goes before UpdateFrame, which reads the cast-shadow flag set here to decide on the
        // bounds.
        m_motion->SetFrameState(state);
        if (!m_motion->UpdateFrame(instance.Bones().GetBoneMatrices().Matrices(), instance.GetWorldMatrix(),
                                   camera.view, elapsedMs, instance.GetShadowRadius(), m_engine)) {
            ReportError(common::Cp932("モーションオブジェクトのビルドに失敗しました"));
            return false;
        }
    }
    // Comes after the update so that the sphere follows this frame's bounds.
    return UpdateShadowSphere(m_motionPending, m_motion ? m_motion->GetBoundingSphere() : nullptr);
}

bool CInstanceView::UpdateShadowSphere(bool pending, const CSphereVolume* sphere) {
    if (!m_options.shadowSpheres) {
        m_shadowSphere.reset();
        return true;
    }
    // With nothing to show yet, an existing sphere keeps its last place.
    if (!sphere || pending) return true;
    if (!m_shadowSphere) m_shadowSphere = std::make_unique<CMotionObjectShadowSphere>();
    // The geometry is made once and later calls only move it; after a failure the next call tries
    // again.
    if (!m_shadowSphere->IsBuilt() && !m_shadowSphere->BuildGeometry(m_engine)) return false;
    return m_shadowSphere->Place(*sphere);
}

bool CInstanceView::BuildLineListView(CInstance& instance) {
    const std::vector<SLine>& lines = instance.DebugLines();
    // An instance without lines gives up its view; otherwise the same view is refilled on each
    // call.
    if (lines.empty()) {
        m_lineList.reset();
        return true;
    }
    if (!m_lineList) m_lineList = std::make_unique<CLineListView>();
    const SInstanceDrawState& draw = instance.DrawState();
    // A flag missing from a shorter list counts as on.
    auto flag = [&](size_t i) { return i >= draw.displayFlags.size() || draw.displayFlags[i] != 0; };
    const auto& c = draw.multiplyColour;
    // Display flags holding just a single 0 turn the first setting off and leave the second on.
    return m_lineList->SetLines(lines, {c[0], c[1], c[2], c[3]}, flag(0), flag(1), m_engine);
}

void CInstanceViewList::SetOptions(const SViewOptions& options) {
    m_options = options;
    // The list may hold empty slots, which are skipped.
    for (const auto& view : m_views)
        if (view) view->SetOptions(options);
}

}  // namespace plovengine
