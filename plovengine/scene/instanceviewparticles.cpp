// The particle-effect side of an instance view (kind 8): the view is loaded from the instance's
// effect on the loader thread, its device textures made on the main thread, and it is advanced,
// built and drawn every frame. A changed effect name or change counter loads a new view.
#include "foundation/common/codepage.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/instanceview.h"

namespace plovengine {

namespace {

// Collects afresh what an effect takes from its instance, for each early build, camera build and
// frame build. Of the draw state only the two colours and the edge flag go along; alpha and the
// extra value do not.
SParticleHost MakeHost(CInstance& instance) {
    SParticleHost host;
    host.world = instance.GetWorldMatrix();
    host.rotation = instance.Rotation().matrix;
    host.scale = instance.GetScale();
    host.position = instance.GetPosition();
    for (int k = 0; k < 3; ++k) host.angles[k] = instance.Rotation().angles[k];
    const SInstanceDrawState& draw = instance.DrawState();
    host.multiplyColour = draw.multiplyColour;
    host.addColour = draw.addColour;
    host.edge = draw.Edge();
    host.linked = instance.GetLinkedInstance();
    return host;
}

// The instance's effect; none while the instance still loads it (the loader thread writes it).
const std::shared_ptr<CParticleEffect>* ReadyEffect(const CInstance& instance) {
    if (instance.IsParticleLoading()) return nullptr;
    // Callers have two cases to tell apart: a null pointer means that the effect is still loading,
    // while a pointer to an empty shared_ptr means that the instance has none. The pointer leads
    // into the instance, so it must not be kept.
    return &instance.GetParticleEffect();
}

}  // namespace

void CInstanceView::ClearParticleView() {
    // The job reads m_pendingEffect and assigns m_particleView, so it has to end before either is
    // dropped.
    if (m_particlePending) {
        WaitForJobs();
        m_particlePending = false;
    }
    DropObject(m_particleView);
    m_pendingEffect.reset();
    m_failedEffect.reset();
}

bool CInstanceView::FinishParticleView(IGraphEngine* engine) {
    // The local keeps the effect alive until the device work is over, while the emptied member
    // tells PrepareParticleView that no load waits to be finished.
    std::shared_ptr<CParticleEffect> effect = std::move(m_pendingEffect);
    m_pendingEffect.reset();
    if (!m_particleView || !effect) return false;
    if (!m_particleView->PrepareDevice(engine)) return false;
    m_particleView->SetReady(true);
    // PrepareParticleView replaced the old view without a purge, so textures that only the old one
    // used are released here.
    PurgeTextures();
    return true;
}

bool CInstanceView::PrepareParticleView(CInstance& instance, CSurfaceTextureCache& surfaceTextures,
                                        IGraphEngine* engine) {
    if (m_particlePending) return true;
    // With the flag clear, a pending effect beside a view means that a worker's load has ended. It
    // is finished first, even if the instance has changed since; the comparisons below then find
    // the difference and start a new load.
    if (m_pendingEffect && m_particleView && !FinishParticleView(engine)) return false;
    m_pendingEffect.reset();
    const std::shared_ptr<CParticleEffect>* ready = ReadyEffect(instance);
    if (!ready) return true;  // the effect itself still loads
    const std::shared_ptr<CParticleEffect>& effect = *ready;
    if (!effect) {
        DropObject(m_particleView);
        m_failedEffect.reset();
        return true;
    }
    // The counter catches an effect edited under the same name: a view loaded at counter 5 is
    // replaced once the effect reports 6.
    if (m_particleView && m_particleView->GetEffectName() == instance.GetName() &&
        m_particleView->GetChangeCounter() == effect->GetChangeCounter())
        return true;
    // m_failedEffect shares ownership, so a new effect cannot appear at the same address and be
    // mistaken for the failed one. The counter lets an edited effect be tried again.
    if (m_failedEffect == effect && m_failedEffectCounter == effect->GetChangeCounter()) return true;
    m_failedEffect.reset();
    // A plain reset instead of DropObject, which would purge the texture cache at once. Textures
    // that both views use can so stay cached until the new view has loaded.
    m_particleView.reset();
    m_pendingEffect = effect;
    m_particlePending = true;
    if (m_useWorker && m_jobThread) {
        CSurfaceTextureCache* surfaces = &surfaceTextures;
        m_jobThread->Push(new thread::CWorkerThread([this, surfaces] { return LoadParticleEffectView(*surfaces); }));
        return true;
    }
    if (!LoadParticleEffectView(surfaceTextures)) return true;  // reported; nothing to draw
    return FinishParticleView(engine);
}

bool CInstanceView::LoadParticleEffectView(CSurfaceTextureCache& surfaceTextures) {
    // Needs the state PrepareParticleView leaves behind: the old view gone and the effect stored.
    // The shared_ptr in m_pendingEffect keeps the effect alive during the load, even if the
    // instance lets go of it.
    if (m_particleView || !m_pendingEffect) return false;
    const CParticleEffect& effect = *m_pendingEffect;
    auto view = std::make_unique<CParticleEffectView>();
    if (!view->Load(effect, m_textureCache, &surfaceTextures)) {
        ReportError(common::Cp932("パーティクルエフェクト【 ") + effect.GetName() +
                    common::Cp932(" 】\nの読み込みに失敗しました"));
        // Remembered, so that the view neither loads it again nor counts as loading.
        m_failedEffect = m_pendingEffect;
        m_failedEffectCounter = effect.GetChangeCounter();
        // With no pending effect, PrepareParticleView has nothing to finish. The flag is cleared
        // last, since the main thread reads these members once it is false.
        m_pendingEffect.reset();
        m_particlePending.exchange(false);
        return false;
    }
    // Stored before the flag is cleared. m_pendingEffect stays set, so that FinishParticleView
    // gets its turn on the main thread.
    m_particleView = std::move(view);
    m_particlePending.exchange(false);
    return true;
}

bool CInstanceView::EarlyBuild(CInstance& instance) {
    if (!m_visible || m_kind != 8 || m_particlePending || !m_particleView) return true;
    const std::shared_ptr<CParticleEffect>* effect = ReadyEffect(instance);
    if (!effect) return true;
    return m_particleView->EarlyBuild(instance.MotionTime().frame, effect->get(), MakeHost(instance));
}

bool CInstanceView::BuildParticleView(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs,
                                      IGraphEngine* engine) {
    // The sphere comes second so that it follows the bounds of the frame just built.
    if (!FeedParticleView(instance, camera, elapsedMs, engine)) return false;
    return UpdateShadowSphere(m_particlePending, m_particleView ? m_particleView->GetBoundingSphere() : nullptr);
}

bool CInstanceView::FeedParticleView(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs,
                                     IGraphEngine* engine) {
    if (m_particlePending || !m_particleView) return true;
    const std::shared_ptr<CParticleEffect>* effect = ReadyEffect(instance);
    if (!effect) return true;
    SParticleCamera particleCamera;
    particleCamera.position = camera.position;
    particleCamera.up = camera.up;
    particleCamera.right = camera.right;
    particleCamera.view = camera.view;
    const SAnimationTime& time = instance.MotionTime();
    if (!m_particleView->Build(time.frame, time.mode != 0, effect->get(), MakeHost(instance), particleCamera, engine,
                               elapsedMs)) {
        ReportError(common::Cp932("パーティクルエフェクトビューのビルドに失敗しました"));
        return false;
    }
    return true;
}

bool CInstanceView::ParticleViewMatches(const CInstance& instance) const {
    if (m_particlePending || !m_particleView) return true;
    const std::shared_ptr<CParticleEffect>* effect = ReadyEffect(instance);
    // An effect that is loading or gone counts as a mismatch here, because the view still shows
    // the previous one.
    if (!effect || !*effect) return false;
    return m_particleView->GetEffectName() == instance.GetName() &&
           m_particleView->GetChangeCounter() == (*effect)->GetChangeCounter();
}

bool CInstanceView::CameraBuild(CInstance& instance, SCameraPose& camera, bool& moved) {
    // Visibility is not tested, unlike in EarlyBuild: a hidden effect can still drive the camera.
    if (m_kind != 8 || m_particlePending || !m_particleView) return true;
    const std::shared_ptr<CParticleEffect>* effect = ReadyEffect(instance);
    if (!effect) return true;
    // A result of its own for this view, joined to the caller's below. If slot 0 moved the camera
    // and slot 1 did not, moved stays true.
    bool mine = false;
    if (!m_particleView->CameraBuild(instance.MotionTime().frame, effect->get(), MakeHost(instance), camera, mine)) {
        ReportError(common::Cp932("パーティクルエフェクトビューのカメラビルドに失敗しました"));
        return false;
    }
    moved = moved || mine;
    return true;
}

bool CInstanceViewList::CameraBuild(const CInstanceTable& instances, SCameraPose& camera, bool& moved) {
    // Reset once for the whole pass. The same pose goes from view to view, so a later slot starts
    // from what an earlier one left in it.
    moved = false;
    for (size_t i = 0; i < m_views.size(); ++i) {
        CInstance* instance = instances.GetRaw(static_cast<int32_t>(i));
        if (m_views[i] && instance && !m_views[i]->CameraBuild(*instance, camera, moved)) return false;
    }
    return true;
}

// The translation comes first, so the camera's own position lands on the origin. For position (0,
// 10, -50) without rotation, the world origin ends up at (0, -10, 50).
math3d::SMatrix GetPoseViewMatrix(const SCameraPose& pose) {
    math3d::SMatrix rotation, view;
    pose.rotation.ToMatrix(rotation);
    const math3d::SMatrix move = math3d::MakeTranslationMatrix(-pose.position.x, -pose.position.y, -pose.position.z);
    math3d::SMatrix::Multiply(view, move, rotation);
    return view;
}

// Negating x, y and z gives the inverse only for a quaternion of unit length, which the pose has
// to supply. (0, 0.6, 0, 0.8) becomes (0, -0.6, 0, 0.8).
math3d::SMatrix GetPoseInverseRotation(const SCameraPose& pose) {
    const math3d::SQuaternion inverse{-pose.rotation.x, -pose.rotation.y, -pose.rotation.z, pose.rotation.w};
    math3d::SMatrix rotation;
    inverse.ToMatrix(rotation);
    return rotation;
}

bool CInstanceViewList::EarlyBuild(const CInstanceTable& instances) {
    for (size_t i = 0; i < m_views.size(); ++i) {
        CInstance* instance = instances.GetRaw(static_cast<int32_t>(i));
        if (m_views[i] && instance && !m_views[i]->EarlyBuild(*instance)) return false;
    }
    return true;
}

}  // namespace plovengine
