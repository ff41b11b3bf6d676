// Instance views turn a scene's instances into draw objects: one view per instance slot notices
// when the instance's kind, model or billboard changes, builds the draw object (as a job on the
// loader thread when worker loading is on), makes its device objects on the main thread, feeds it
// every frame and hands it to the renderer's draw list. A pending flag is the handshake with a job:
// while it is set the main thread neither builds, draws nor replaces that object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/thread/jobthread.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/scene/billboard.h"
#include "plovengine/scene/linelist.h"
#include "plovengine/scene/motionobject.h"
#include "plovengine/scene/polyobject.h"

namespace plovengine {

class CGameTextureCache;
class CInstance;
class CParticleEffect;
class CInstanceTable;
class CSurfaceTextureCache;

// What one frame's view build needs of the camera.
struct SViewCamera {
    math3d::S3D position{0.0f, 0.0f, 0.0f};
    math3d::S3D up{0.0f, 1.0f, 0.0f};
    math3d::S3D right{1.0f, 0.0f, 0.0f};
    math3d::SMatrix view;
};

// The scene's display options the views read: bone markers and vertex-normal lines of motion
// objects, and the shadow spheres.
struct SViewOptions {
    bool boneMarkers = false;
    bool vertexNormals = false;
    bool shadowSpheres = false;
};
// A camera pose a camera emitter gave: Trans(-position) x the rotation, and the rotation's
// inverse (camera-space directions into world space).
math3d::SMatrix GetPoseViewMatrix(const SCameraPose& pose);
math3d::SMatrix GetPoseInverseRotation(const SCameraPose& pose);

class CInstanceView {
public:
    CInstanceView(thread::CJobThread* jobThread, CGameTextureCache* textureCache, bool useWorker);
    ~CInstanceView();
    CInstanceView(const CInstanceView&) = delete;
    CInstanceView& operator=(const CInstanceView&) = delete;

    // Clears the view on a change of kind, then prepares the kind's draw object: uploads a finished
    // build, or starts a build when the instance's data differs from the object's.
    bool Update(CInstance& instance, CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine);
    // The per-frame state of a ready object; true for an invisible view.
    bool Build(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs, IGraphEngine* engine = nullptr);
    // Advances a visible particle view to the instance's frame.
    bool EarlyBuild(CInstance& instance);
    // A particle view's camera emitter may move the camera; moved is set when it did.
    bool CameraBuild(CInstance& instance, SCameraPose& camera, bool& moved);
    // Waits for a job of this view to end, then drops every object.
    void Clear();
    void CollectShadowBounds(std::vector<CSphereVolume>& spheres) const;
    void CollectDraws(CDrawList& list) const;
    bool IsLoading() const;
    // The view was prepared for the instance as it is now (a pending or missing object matches).
    bool Matches(const CInstance& instance) const;
    void SetUseWorker(bool on) { m_useWorker = on; }
    void SetOptions(const SViewOptions& options) { m_options = options; }

    // Job bodies (loader thread, or the main thread without worker loading).
    bool BuildPolyObject(CSurfaceTextureCache& surfaceTextures);
    bool LoadBillboard();
    bool BuildMotionObject(CSurfaceTextureCache& surfaceTextures);
    bool LoadParticleEffectView(CSurfaceTextureCache& surfaceTextures);

    int32_t GetKind() const { return m_kind; }
    CPolyObject* GetPolyObject() const { return m_polyPending ? nullptr : m_poly.get(); }
    CBillboard* GetBillboard() const { return m_billboardPending ? nullptr : m_billboard.get(); }
    CMotionObject* GetMotionObject() const { return m_motionPending ? nullptr : m_motion.get(); }
    CMotionObjectShadowSphere* GetShadowSphere() const { return m_shadowSphere.get(); }
    CLineListView* GetLineListView() const { return m_lineList.get(); }
    CParticleEffectView* GetParticleView() const { return m_particlePending ? nullptr : m_particleView.get(); }

private:
    bool PreparePolyObject(CInstance& instance, CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine);
    // Hands the model to the loader thread, or builds it with `build` and uploads it now; false when
    // the upload fails (a failed build is reported by the build and leaves the instance undrawn).
    bool StartModelBuild(const common::CInterfacePtr<CPolyData>& model, std::atomic<bool>& pending,
                         bool (CInstanceView::*build)(CSurfaceTextureCache&), CSurfaceTextureCache& surfaceTextures,
                         const std::function<bool()>& upload);
    // The poly and motion objects' common start: a build that ended since the last frame gets its
    // buffers here, on the main thread, and an instance without a model drops the object. False when
    // the upload failed; `model` is the instance's model (null without one).
    template <class TObject>
    bool SettleModelObject(std::unique_ptr<TObject>& object, CInstance& instance, IGraphEngine* engine,
                           common::CInterfacePtr<CPolyData>& model);
    // False while `model` is the one whose build failed; else drops the old object for a new build.
    template <class TObject>
    bool ReadyForNewModel(std::unique_ptr<TObject>& object, const common::CInterfacePtr<CPolyData>& model);
    template <class TObject>
    void DropObject(std::unique_ptr<TObject>& object) {
        if (object) {
            object.reset();
            PurgeTextures();
        }
    }
    bool PrepareBillboard(CInstance& instance, IGraphEngine* engine);
    bool FinishBillboard(IGraphEngine* engine);
    bool PrepareMotionObject(CInstance& instance, CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine);
    bool BuildMotionFrame(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs);
    bool BuildLineListView(CInstance& instance);
    // The display of the draw object's bounding sphere while the option is on.
    bool UpdateShadowSphere(bool pending, const CSphereVolume* sphere);
    void ClearMotionObject();
    bool PrepareParticleView(CInstance& instance, CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine);
    bool FinishParticleView(IGraphEngine* engine);
    // The particle view's frame, then its shadow sphere.
    bool BuildParticleView(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs, IGraphEngine* engine);
    bool FeedParticleView(CInstance& instance, const SViewCamera& camera, int32_t elapsedMs, IGraphEngine* engine);
    bool ParticleViewMatches(const CInstance& instance) const;
    void ClearParticleView();
    void WaitForJobs();
    void PurgeTextures();
    common::CInterfacePtr<CPolyData> TakePendingModel();

    thread::CJobThread* m_jobThread;
    CGameTextureCache* m_textureCache;
    bool m_useWorker;
    int32_t m_kind = 0;
    bool m_visible = false;

    std::unique_ptr<CPolyObject> m_poly;
    std::atomic<bool> m_polyPending{false};
    mutable std::shared_mutex m_modelLock;
    common::CInterfacePtr<CPolyData> m_pendingModel;
    // The model whose build failed: not built again until the instance's model changes.
    common::CInterfacePtr<CPolyData> m_failedModel;

    std::unique_ptr<CBillboard> m_billboard;
    std::atomic<bool> m_billboardPending{false};
    std::string m_billboardName;
    std::atomic<int32_t> m_billboardFrames{0};
    // The name and frame count whose load failed.
    bool m_billboardFailed = false;
    std::string m_failedBillboardName;
    int32_t m_failedBillboardFrames = 0;

    SViewOptions m_options;
    IGraphEngine* m_engine = nullptr;  // the engine of the last update
    std::unique_ptr<CMotionObject> m_motion;
    std::atomic<bool> m_motionPending{false};
    std::atomic<bool> m_pendingBoneMarkers{false};
    std::atomic<bool> m_pendingVertexNormals{false};
    std::unique_ptr<CMotionObjectShadowSphere> m_shadowSphere;
    std::unique_ptr<CLineListView> m_lineList;
    std::unique_ptr<CParticleEffectView> m_particleView;
    std::atomic<bool> m_particlePending{false};
    // The effect a load works from; kept until the main thread has prepared the result.
    std::shared_ptr<CParticleEffect> m_pendingEffect;
    // The effect (and its change counter) whose view failed to load: not loaded again until the
    // instance's effect changes.
    std::shared_ptr<CParticleEffect> m_failedEffect;
    int32_t m_failedEffectCounter = 0;
};

class CInstanceViewList {
public:
    explicit CInstanceViewList(bool useWorker) : m_useWorker(useWorker) {}

    // A view per occupied slot (made when missing, dropped for an empty slot or beyond the table),
    // each updated in order; false at the first failure.
    bool Update(const CInstanceTable& instances, thread::CJobThread* jobThread, CGameTextureCache* textureCache,
                CSurfaceTextureCache& surfaceTextures, IGraphEngine* engine);
    bool Build(const CInstanceTable& instances, const SViewCamera& camera, int32_t elapsedMs,
               IGraphEngine* engine = nullptr);
    bool EarlyBuild(const CInstanceTable& instances);
    // Every particle view (visible or not) in slot order; moved is set when one moved the camera.
    bool CameraBuild(const CInstanceTable& instances, SCameraPose& camera, bool& moved);
    void CollectShadowBounds(std::vector<CSphereVolume>& spheres) const;
    // Empties the list, then every visible view's ready objects in slot order.
    void CollectDraws(CDrawList& list) const;
    bool IsLoading() const;
    bool MatchesInstances(const CInstanceTable& instances) const;
    void SetUseWorker(bool on);
    // Handed to every view, now and when made.
    void SetOptions(const SViewOptions& options);

    size_t GetCount() const { return m_views.size(); }
    CInstanceView* GetView(size_t index) const { return index < m_views.size() ? m_views[index].get() : nullptr; }

private:
    bool m_useWorker;
    SViewOptions m_options;
    std::vector<std::unique_ptr<CInstanceView>> m_views;
};

}  // namespace plovengine
