/*
 * Keeps one view per instance slot and turns each instance into objects the renderer can draw.
 * Each frame Update compares the instance's kind and data with what the view holds and starts a
 * build or uploads a finished one. Build then feeds the ready object, and CollectShadowBounds and
 * CollectDraws hand out the results. Build works from the kind and visibility that Update stored,
 * so Update has to come first. A build may run on the job thread: its inputs are stored before the
 * pending flag is set and its results before the flag is cleared. The device uploads follow on
 * Update's own thread.
 */
#include "plovengine/scene/instanceview.h"

#include <array>
#include <mutex>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/thread/workerthread.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/instance.h"

namespace plovengine {

namespace {

// Update compares the raw kind numbers, so a change from 1 to 10 still clears the view and builds
// again, although both kinds use m_poly.
bool IsPolyKind(int32_t kind) { return kind == 1 || kind == 10; }
bool IsMotionKind(int32_t kind) { return kind == 2 || kind == 11; }

}  // namespace

CInstanceView::CInstanceView(thread::CJobThread* jobThread, CGameTextureCache* textureCache, bool useWorker)
    : m_jobThread(jobThread), m_textureCache(textureCache), m_useWorker(useWorker) {}

// A queued job holds a raw pointer to this view, so the view must not go away before the job has
// ended; Clear waits for it.
CInstanceView::~CInstanceView() { Clear(); }

void CInstanceView::WaitForJobs() {
    if (m_jobThread) m_jobThread->WaitIdle();
}

void CInstanceView::PurgeTextures() {
    if (m_textureCache) m_textureCache->ReleaseUnused();
}

// Empties the member under the exclusive lock. Callers may ignore the result when they only want
// to mark that no build waits for its upload.
common::CInterfacePtr<CPolyData> CInstanceView::TakePendingModel() {
    std::unique_lock lock(m_modelLock);
    common::CInterfacePtr<CPolyData> model = m_pendingModel;
    m_pendingModel.Reset();
    return model;
}

void CInstanceView::Clear() {
    m_lineList.reset();
    ClearParticleView();
    // The wait has to come before the drop: LoadBillboard assigns m_billboard on the job thread
    // and reads the name and frame count cleared below. The poly object needs the same order.
    if (m_billboardPending) {
        WaitForJobs();
        m_billboardPending = false;
    }
    DropObject(m_billboard);
    m_billboardName.clear();
    m_billboardFrames = 0;
    m_billboardFailed = false;
    ClearMotionObject();
    if (m_polyPending) {
        WaitForJobs();
        m_polyPending = false;
    }
    DropObject(m_poly);
    // A build that ended but was not uploaded still has its model here. Left in place, it would
    // make the next SettleModelObject believe that a finished build is waiting.
    TakePendingModel();
    m_failedModel.Reset();
    m_kind = 0;
    m_visible = false;
}

bool CInstanceView::Update(CInstance& instance, CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine) {
    const int32_t kind = instance.GetKind();
    // Clear sets m_kind to 0, and the new kind is stored only when its preparation succeeds. If a
    // change from 1 to 3 fails, the next Update compares 3 with 0 and starts over.
    if (kind != m_kind) Clear();
    m_visible = instance.IsVisible();
    m_engine = engine;
    bool ok = true;
    if (IsPolyKind(kind))
        ok = PreparePolyObject(instance, surfaceTextures, engine);
    else if (IsMotionKind(kind))
        ok = PrepareMotionObject(instance, surfaceTextures, engine);
    else if (kind == 3)
        ok = PrepareBillboard(instance, engine);
    else if (kind == 8)
        ok = PrepareParticleView(instance, surfaceTextures, engine);
    // 0 and 4 have nothing to draw; unknown kinds prepare nothing.
    if (ok) m_kind = kind;
    return ok;
}

// Callers must have found the pending flag clear. A valid m_pendingModel then means a build that
// has ended and still needs its upload, since a failed build takes the model out itself.
template <class TObject>
bool CInstanceView::SettleModelObject(std::unique_ptr<TObject>& object, CInstance& instance, IGraphEngine* engine,
                                      common::CInterfacePtr<CPolyData>& model) {
    {
        std::shared_lock lock(m_modelLock);
        if (m_pendingModel.IsValid()) {
            // TakePendingModel locks the same mutex exclusively. A thread must not lock a
            // shared_mutex it already holds, so the shared lock is released first.
            lock.unlock();
            const bool uploaded = !object || object->Upload(engine);
            TakePendingModel();
            if (!uploaded) return false;
        }
    }
    model = instance.GetPolyData();
    if (model.IsNull()) {
        DropObject(object);
        m_failedModel.Reset();
    }
    return true;
}

// Expects a non-null model: with no failure remembered, null would equal null and be refused.
// Another model forgets the failure, so going from a failed A to B and back to A tries A once
// more.
template <class TObject>
bool CInstanceView::ReadyForNewModel(std::unique_ptr<TObject>& object, const common::CInterfacePtr<CPolyData>& model) {
    if (m_failedModel.Get() == model.Get()) return false;
    m_failedModel.Reset();
    DropObject(object);
    return true;
}

// The template bodies live in this source file, so other source files that call them for a motion
// object link against these instantiations. The poly versions are instantiated by
// PreparePolyObject.
template bool CInstanceView::SettleModelObject(std::unique_ptr<CMotionObject>&, CInstance&, IGraphEngine*,
                                               common::CInterfacePtr<CPolyData>&);
template bool CInstanceView::ReadyForNewModel(std::unique_ptr<CMotionObject>&, const common::CInterfacePtr<CPolyData>&);

bool CInstanceView::PreparePolyObject(CInstance& instance, CSurfaceTextureCache& surfaceTextures,
                                      IGraphEngine* engine) {
    // While the flag is set, m_poly and m_failedModel belong to the job. If the instance goes from
    // model A to B during the build of A, the first Update after it uploads A, drops it and starts
    // B.
    if (m_polyPending) return true;
    common::CInterfacePtr<CPolyData> model;
    if (!SettleModelObject(m_poly, instance, engine, model)) return false;
    if (model.IsNull() || (m_poly && m_poly->GetModel() == model.Get()) || !ReadyForNewModel(m_poly, model))
        return true;
    return StartModelBuild(model, m_polyPending, &CInstanceView::BuildPolyObject, surfaceTextures,
                           [&] { return m_poly && m_poly->Upload(engine); });
}

bool CInstanceView::StartModelBuild(const common::CInterfacePtr<CPolyData>& model, std::atomic<bool>& pending,
                                    bool (CInstanceView::*build)(CSurfaceTextureCache&),
                                    CSurfaceTextureCache& surfaceTextures, const std::function<bool()>& upload) {
    {
        std::unique_lock lock(m_modelLock);
        m_pendingModel = model;
    }
    // Set before the push because the build clears it. A quick job could otherwise clear the flag
    // first, and it would then stay set with no job left to clear it.
    pending = true;
    if (m_useWorker && m_jobThread) {
        CSurfaceTextureCache* textures = &surfaceTextures;
        // The job keeps raw pointers to the view and to the surface texture cache, so the cache
        // has to outlive the job.
        m_jobThread->Push(new thread::CWorkerThread([this, textures, build] { return (this->*build)(*textures); }));
        return true;
    }
    const bool built = (this->*build)(surfaceTextures);
    const bool uploaded = built && upload();
    // The upload is already done on this path. With the model left in, the next SettleModelObject
    // would upload the same object again.
    TakePendingModel();
    return uploaded || !built;  // a failed build is reported and leaves the instance undrawn
}

bool CInstanceView::BuildPolyObject(CSurfaceTextureCache& surfaceTextures) {
    common::CInterfacePtr<CPolyData> model;
    {
        std::shared_lock lock(m_modelLock);
        model = m_pendingModel;
    }
    if (m_poly || model.IsNull()) return false;
    auto poly = std::make_unique<CPolyObject>();
    if (!poly->Build(model, surfaceTextures)) {
        ReportError(common::Cp932("ポリゴンオブジェクト【 ") + model->GetName() +
                    common::Cp932(" 】\nの作成に失敗しました"));
        // Remembered, so that the view neither builds it again nor counts as loading.
        m_failedModel = model;
        // With the model taken out, SettleModelObject finds no finished build to upload. This and
        // m_failedModel are written before the flag is cleared, as the main thread reads them
        // afterwards.
        TakePendingModel();
        m_polyPending.exchange(false);
        return false;
    }
    // The object is stored before the flag is cleared, because the main thread may use it from
    // then on. m_pendingModel stays set, which is how SettleModelObject knows that an upload is
    // due.
    m_poly = std::move(poly);
    m_polyPending.exchange(false);
    return true;
}

bool CInstanceView::FinishBillboard(IGraphEngine* engine) {
    // A name still set beside an object marks a billboard without device objects, so clearing it
    // keeps the next PrepareBillboard from finishing the same one twice.
    m_billboardName.clear();
    if (!m_billboard) return false;
    if (!m_billboard->CreateTextures(engine) || !m_billboard->CreateVertexBuffer(engine)) return false;
    m_billboard->SetReady(true);
    return true;
}

bool CInstanceView::PrepareBillboard(CInstance& instance, IGraphEngine* engine) {
    if (m_billboardPending) return true;
    // The flag is clear here, so a remembered name together with an object means that a worker's
    // load has ended and its textures and vertex buffer are due.
    if (!m_billboardName.empty() && m_billboard && !FinishBillboard(engine)) return false;
    m_billboardName.clear();
    const std::string& name = instance.GetName();
    const int32_t frames = instance.GetBillboardFrameCount();
    // Name and frame count both have to agree: the same name with 4 frames instead of 1 is loaded
    // again.
    if (m_billboard && m_billboard->GetName() == name && m_billboard->GetFrameCount() == frames) return true;
    // Without this test an image that cannot be loaded would be tried and reported again on every
    // update. A change of name or frame count allows a new attempt.
    if (m_billboardFailed && m_failedBillboardName == name && m_failedBillboardFrames == frames) return true;
    m_billboardFailed = false;
    DropObject(m_billboard);
    m_billboardName = name;
    m_billboardFrames = frames;
    m_billboardPending = true;
    if (m_useWorker && m_jobThread) {
        m_jobThread->Push(new thread::CWorkerThread([this] { return LoadBillboard(); }));
        return true;
    }
    if (!LoadBillboard()) return true;  // reported; nothing to draw
    return FinishBillboard(engine);
}

bool CInstanceView::LoadBillboard() {
    if (m_billboard || !m_textureCache) return false;
    auto billboard = std::make_unique<CBillboard>();
    billboard->Reset();
    if (!billboard->LoadImages(m_billboardName, m_billboardFrames, *m_textureCache)) {
        ReportError(common::Cp932("ビルボード【 ") + m_billboardName + common::Cp932(" 】\nの読み込みに失敗しました"));
        m_billboardFailed = true;
        // Copied before m_billboardName is cleared below; PrepareBillboard compares the instance
        // with this copy.
        m_failedBillboardName = m_billboardName;
        m_failedBillboardFrames = m_billboardFrames;
        m_billboardName.clear();
        m_billboardPending.exchange(false);
        return false;
    }
    m_billboard = std::move(billboard);
    m_billboardPending.exchange(false);
    return true;
}

bool CInstanceView::Build(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs, IGraphEngine* engine) {
    if (!m_visible) return true;
    const SInstanceDrawState& draw = instance.DrawState();
    if (IsPolyKind(m_kind)) {
        if (m_poly && !m_polyPending) {
            SPolyFrameState state;
            state.receivesShadow = draw.receivesShadow;
            state.castsShadow = draw.castsShadow;
            state.edge = draw.Edge();
            state.multiplyColour = draw.multiplyColour;
            state.addColour = draw.addColour;
            state.alpha = draw.alpha;
            state.extraValue = draw.extraValue;
            m_poly->SetFrameState(state);
            m_poly->UpdateFrame(instance.GetWorldMatrix(), camera.view, elapsedMs, instance.GetShadowRadius());
        }
        return UpdateShadowSphere(m_polyPending, m_poly ? m_poly->GetBoundingSphere() : nullptr);
    }
    if (IsMotionKind(m_kind)) return BuildMotionFrame(instance, camera, elapsedMs);
    if (m_kind == 9) return BuildLineListView(instance);
    if (m_kind == 3) {
        // A billboard that is still loading or failed to load is no error; the frame goes on
        // without it.
        if (!m_billboard || m_billboardPending) return true;
        SBillboardFrameState state;
        state.centre = instance.GetPosition();
        state.corners = draw.billboardCorners;
        state.texCoords = draw.billboardTexCoords;
        state.opacity = draw.alpha;
        state.extraValue = draw.extraValue;
        state.frame = instance.MotionTime().frame;
        return m_billboard->UpdateFrame(state, camera.up, camera.right, camera.view);
    }
    if (m_kind == 8) return BuildParticleView(instance, camera, elapsedMs, engine);
    return true;
}

// Kinds 3 and 9 add no sphere. The pending flag is tested before the pointer, because a job may be
// assigning the pointer while the flag is set.
void CInstanceView::CollectShadowBounds(std::vector<CSphereVolume>& spheres) const {
    if (!m_visible) return;
    if (IsPolyKind(m_kind) && !m_polyPending && m_poly && m_poly->CastsShadow())
        spheres.push_back(*m_poly->GetBoundingSphere());
    if (IsMotionKind(m_kind) && !m_motionPending && m_motion && m_motion->CastsShadow())
        spheres.push_back(*m_motion->GetBoundingSphere());
    if (m_kind == 8 && !m_particlePending && m_particleView && m_particleView->CastsShadow())
        spheres.push_back(*m_particleView->GetBoundingSphere());
}

// The list receives raw pointers while the views keep ownership, so its entries must not be used
// after a view has replaced or dropped its objects.
void CInstanceView::CollectDraws(CDrawList& list) const {
    if (!m_visible) return;
    if (IsPolyKind(m_kind) && !m_polyPending) {
        if (m_poly) m_poly->AddToDrawList(list);
        if (m_shadowSphere) list.objects.push_back(m_shadowSphere.get());
    }
    if (IsMotionKind(m_kind) && !m_motionPending) {
        if (m_motion) m_motion->AddToDrawList(list);
        if (m_shadowSphere) list.objects.push_back(m_shadowSphere.get());
    }
    if (m_kind == 9 && m_lineList) list.objects.push_back(m_lineList.get());
    if (m_kind == 3 && !m_billboardPending && m_billboard) list.objects.push_back(m_billboard.get());
    if (m_kind == 8 && !m_particlePending) {
        if (m_particleView) list.objects.push_back(m_particleView.get());
        if (m_shadowSphere) list.objects.push_back(m_shadowSphere.get());
    }
}

// A failed poly, billboard or particle load clears its flag and no longer counts. A load that has
// ended but still waits for its upload does not count either.
bool CInstanceView::IsLoading() const {
    return m_polyPending || m_billboardPending || m_motionPending || m_particlePending;
}

bool CInstanceView::Matches(const CInstance& instance) const {
    if (instance.GetKind() != m_kind) return false;
    if (IsPolyKind(m_kind)) {
        if (m_polyPending || !m_poly) return true;
        const common::CInterfacePtr<CPolyData> model = instance.GetPolyData();
        return model.IsValid() && m_poly->GetModel() == model.Get();
    }
    if (IsMotionKind(m_kind)) {
        if (m_motionPending || !m_motion) return true;
        const common::CInterfacePtr<CPolyData> model = instance.GetPolyData();
        // The two display options are part of the match, so switching bone markers or vertex
        // normals makes a motion object out of date even with the same model.
        return model.IsValid() && m_motion->GetModel() == model.Get() &&
               m_motion->GetBoneMarkerOption() == m_options.boneMarkers &&
               m_motion->GetVertexNormalOption() == m_options.vertexNormals;
    }
    if (m_kind == 3) {
        if (m_billboardPending || !m_billboard) return true;
        return m_billboard->GetName() == instance.GetName() &&
               m_billboard->GetFrameCount() == instance.GetBillboardFrameCount();
    }
    if (m_kind == 8) return ParticleViewMatches(instance);
    // The remaining kinds, 0 and 9 among them, match on the kind alone.
    return true;
}

// ---- the list ----------------------------------------------------------------------------------

bool CInstanceViewList::Update(const CInstanceTable& instances, thread::CJobThread* jobThread,
                               CGameTextureCache* textureCache, CSurfaceTextureCache& surfaceTextures,
                               IGraphEngine* engine) {
    // Shrinking the vector destroys the views beyond the table. Their destructors wait for pending
    // jobs, so this can block until the loader is done.
    const auto count = static_cast<size_t>(instances.GetCount());
    if (m_views.size() > count) m_views.resize(count);
    m_views.resize(count);
    for (size_t i = 0; i < count; ++i) {
        CInstance* instance = instances.GetRaw(static_cast<int32_t>(i));
        if (!instance) {
            m_views[i].reset();
            continue;
        }
        if (!m_views[i]) m_views[i] = std::make_unique<CInstanceView>(jobThread, textureCache, m_useWorker);
        // Set on every pass, so that a view made just above has the options before its first
        // preparation.
        m_views[i]->SetOptions(m_options);
        // A failure in slot 2 ends the pass, and the views from slot 3 on keep their earlier
        // state.
        if (!m_views[i]->Update(*instance, surfaceTextures, engine)) return false;
    }
    return true;
}

bool CInstanceViewList::Build(const CInstanceTable& instances, const SViewCamera& camera, int32_t elapsedMs,
                              IGraphEngine* engine) {
    for (size_t i = 0; i < m_views.size(); ++i) {
        CInstance* instance = instances.GetRaw(static_cast<int32_t>(i));
        if (m_views[i] && instance && !m_views[i]->Build(*instance, camera, elapsedMs, engine)) return false;
    }
    return true;
}

void CInstanceViewList::CollectShadowBounds(std::vector<CSphereVolume>& spheres) const {
    for (const auto& view : m_views)
        if (view) view->CollectShadowBounds(spheres);
}

void CInstanceViewList::CollectDraws(CDrawList& list) const {
    list.Clear();
    for (const auto& view : m_views)
        if (view) view->CollectDraws(list);
}

bool CInstanceViewList::IsLoading() const {
    for (const auto& view : m_views)
        if (view && view->IsLoading()) return true;
    return false;
}

bool CInstanceViewList::MatchesInstances(const CInstanceTable& instances) const {
    for (int32_t i = 0; i < instances.GetCount(); ++i) {
        const CInstance* instance = instances.GetRaw(i);
        const auto index = static_cast<size_t>(i);
        // With 3 instances and 2 views the comparison fails at index 2, until Update has grown the
        // vector.
        if (index >= m_views.size()) return false;
        if (!instance) {
            if (m_views[index]) return false;
            continue;
        }
        if (!m_views[index] || !m_views[index]->Matches(*instance)) return false;
    }
    return true;
}

void CInstanceViewList::SetUseWorker(bool on) {
    // Kept for the views that Update makes later; the existing ones are switched below. A job
    // already pushed still runs, since the switch is read when a build starts.
    m_useWorker = on;
    for (const auto& view : m_views)
        if (view) view->SetUseWorker(on);
}

}  // namespace plovengine
