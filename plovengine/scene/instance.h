// One numbered object of a scene: its kind, data name, place, motion slots and links. It draws
// nothing itself; its loaded data is read by the views that draw it. Loads run as jobs on the
// application's loader thread while thread loading is on; each kind of pending load has a mark.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "foundation/thread/jobthread.h"
#include "plovengine/model/bonesimulation.h"
#include "plovengine/model/motiondata.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/lightparam.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/instancedrawstate.h"
#include "plovengine/scene/line.h"

namespace plovengine {

class CParticleEffect;

class CCollisionManager;
class CGameTextureCache;
class CInstanceTable;
class CResourceManager;

// Time of one motion slot. Mode 0 stopped, 1 played once, 2 looped.
struct SAnimationTime {
    int32_t mode = 0;
    float frame = 0.0f;
    float startFrame = 0.0f;
    float endFrame = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
};

// Advances the time by step milliseconds at the given frames per second: a loop wraps back by
// whole loop lengths, the frame stays within start and end, and a single play stops at its end.
void AdvanceAnimationTime(SAnimationTime& time, int32_t stepMs, float framesPerSecond);

class CInstance {
public:
    static constexpr int32_t kLinkCount = 16;
    // Bones of a model an instance plays: each takes some seven hundred bytes once played (its
    // simulation state, its matrices, its motion's track) and is posed every frame, so a model
    // of more (a polygon file may name a million) makes no skeleton and is not played.
    static constexpr size_t kMaxPlayedBones = 65536;

    CInstance(CInstanceTable* table, bool threadLoading, thread::CJobThread* loaderThread,
              CCollisionManager* collision = nullptr);
    ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // Drops all loaded data and the data name; the kind stays.
    void Clear();
    // Another kind drops the data and shows the instance; the same kind changes nothing.
    bool SetKind(int32_t kind);
    int32_t GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_name; }

    // ---- Data. The same name again changes nothing. A name of a kind that loads (models 1, 2,
    // 10, 11; light 4; particle 8) sets its loading mark and loads as a job when thread loading
    // is on (true), else at once (the load's result); billboards (3) count their frames at once.
    // False for kinds without data. An empty name loads nothing and succeeds.
    bool SetDataName(const std::string& name, CGameTextureCache* textures, CResourceManager* resources);
    // The same, but a job is handed back unqueued (the scene queues a batch at once); null when
    // nothing is to run on the loader thread.
    IWorkerThread* SetDataNameForBatch(const std::string& name, CGameTextureCache* textures,
                                       CResourceManager* resources);

    // Load bodies, on the loader thread or in the call. A failure reports and clears its mark.
    bool LoadModelNow(CGameTextureCache* textures, CResourceManager* resources);
    bool LoadLightParamsNow(CResourceManager* resources);
    bool LoadParticleEffectNow(CResourceManager* resources);
    bool LoadMotionNow(bool next, CResourceManager* resources);
    bool CountBillboardFrames(CResourceManager* resources);
    // Drops the data, then takes a model built from the arrays (every three positions a
    // triangle); a model that does not build is reported, false.
    bool CreateModelFromArrays(const std::vector<math3d::S3D>& positions, const std::vector<math3d::SColorF>& colours,
                               bool withCollision, CGameTextureCache* textures, CResourceManager* resources);

    // ---- Motions. Without a data name: reported, false. An empty motion name: true, slot empty.
    bool LoadMotion(const std::string& motion, CResourceManager* resources);
    bool LoadNextMotion(const std::string& motion, CResourceManager* resources);
    void ClearMotion();
    void ClearNextMotion();
    // The next slot emptied for the script: a pending load awaited, time and motion dropped; the
    // name stays.
    void ResetNextMotionSlot();
    bool HasMotion() const { return m_motion != nullptr; }
    bool HasNextMotion() const { return m_nextMotion != nullptr; }
    // The first slot's motion; empty without one.
    common::CInterfacePtr<CMotionData> GetMotionData() const {
        return m_motion ? m_motion->Get() : common::CInterfacePtr<CMotionData>();
    }
    // The bone track of that name in the loaded motion; -1 while it loads or without one.
    int32_t GetMotionBoneIndex(const std::string& bone) const;

    common::CInterfacePtr<CPolyData> GetPolyData() const { return m_polyData; }
    const math3d::SMatrix& GetBaseMatrix() const { return m_baseMatrix; }
    float GetShadowRadius() const { return m_shadowRadius; }
    void SetShadowRadius(float radius) { m_shadowRadius = radius; }
    const CLightParamList* GetLightParams() const { return m_lightParams.get(); }
    const std::shared_ptr<CParticleEffect>& GetParticleEffect() const { return m_particleEffect; }
    // The instance's own light parameters, made with their defaults when it has none.
    CLightParamList& EnsureLightParams();
    int32_t GetBillboardFrameCount() const { return m_billboardFrameCount; }
    SInstanceDrawState& DrawState() { return m_drawState; }
    const SInstanceDrawState& DrawState() const { return m_drawState; }
    CBoneSimulation& Bones() { return m_bones; }
    const CBoneSimulation& Bones() const { return m_bones; }
    bool IsModelLoading() const { return m_polyLoading; }
    bool IsMotionLoading() const { return m_motionLoading; }
    bool IsLightLoading() const { return m_lightLoading; }
    bool IsParticleLoading() const { return m_particleLoading; }
    int32_t GetPendingPlayMode() const { return m_pendingPlayMode; }
    void SetPendingPlayMode(int32_t mode) { m_pendingPlayMode = mode; }

    // A changed position of a model with collision meshes registers them again at the new place
    // (a failure is reported).
    void SetPosition(float x, float y, float z);
    math3d::S3D GetPosition() const;
    SEulerRotation& Rotation() { return m_rotation; }
    const SEulerRotation& Rotation() const { return m_rotation; }
    void SetScale(const math3d::S3D& scale) { m_scale = scale; }
    const math3d::S3D& GetScale() const { return m_scale; }
    // B' x R x T: the base matrix with its columns scaled, the rotation, the position.
    math3d::SMatrix GetWorldMatrix() const;
    // One of the model's meshes is a collision mesh.
    bool HasCollisionMeshes() const;

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool FollowsSceneSpeed() const { return m_followsSceneSpeed; }
    void SetFollowsSceneSpeed(bool follows) { m_followsSceneSpeed = follows; }
    float GetFramesPerSecond() const { return m_framesPerSecond; }
    void SetFramesPerSecond(float fps) { m_framesPerSecond = fps; }
    bool GetBlendMotions() const { return m_blendMotions; }
    void SetBlendMotions(bool on) { m_blendMotions = on; }
    float GetBlendRate() const { return m_blendRate; }
    void SetBlendRate(float rate) { m_blendRate = rate; }

    SAnimationTime& MotionTime() { return m_motionTime; }
    SAnimationTime& NextMotionTime() { return m_nextMotionTime; }
    const std::string& GetMotionName() const { return m_motionName; }
    const std::string& GetNextMotionName() const { return m_nextMotionName; }
    // Exchanges the two slots' times (and loaded motions); names and marks stay. A pending load of
    // either slot (or the effect's, which sets the first slot's time) is awaited first.
    void SwapMotions();

    // Numbers of other instances of the scene; link 0 is the one emitters follow.
    std::vector<int32_t>& Links() { return m_links; }
    // The instance in link 0, null when there is none.
    CInstance* GetLinkedInstance() const;

    bool GetThreadLoading() const { return m_threadLoading; }
    void SetThreadLoading(bool on) { m_threadLoading = on; }
    // Any of the five loading marks (model, motion, next motion, light, particle) is set.
    bool IsLoading() const;

    // Once per frame: both motion slots advance by step milliseconds.
    void StepAnimation(int32_t stepMs);

    // Kept for scripts and saved; nothing else reads it.
    bool GetUserFlag() const { return m_userFlag; }
    void SetUserFlag(bool on) { m_userFlag = on; }
    std::vector<SLine>& DebugLines() { return m_debugLines; }

    // The instance's record of the scene state image. Reading loads the data and the motions
    // named in it at once; false for a short or damaged record or a failed load.
    void Write(fileimage::CFileImageMaker& out) const;
    bool Read(fileimage::CFileImageAnalyser& in, CGameTextureCache* textures, CResourceManager* resources);

private:
    bool AssignDataName(const std::string& name, CGameTextureCache* textures, CResourceManager* resources);
    IWorkerThread* MakeJob(CGameTextureCache* textures, CResourceManager* resources);
    bool LoadMotionSlot(bool next, const std::string& motion, CResourceManager* resources);
    // Registers the model's collision meshes; false after reporting the failure.
    bool RegisterCollision();
    void ReleaseModel();
    void WaitForLoader();

    CInstanceTable* m_table;
    thread::CJobThread* m_loaderThread;
    CCollisionManager* m_collision;
    int32_t m_kind = 0;
    std::string m_name;
    mutable std::mutex m_positionLock;  // loader jobs read the position
    math3d::S3D m_position{0.0f, 0.0f, 0.0f};
    SEulerRotation m_rotation;
    math3d::S3D m_scale{1.0f, 1.0f, 1.0f};
    bool m_visible = true;
    bool m_followsSceneSpeed = true;
    float m_framesPerSecond = 30.0f;
    bool m_blendMotions = false;
    float m_blendRate = 0.0f;
    std::string m_motionName;
    SAnimationTime m_motionTime;
    std::string m_nextMotionName;
    SAnimationTime m_nextMotionTime;
    std::vector<int32_t> m_links = std::vector<int32_t>(kLinkCount, -1);
    bool m_threadLoading;
    common::CInterfacePtr<CPolyData> m_polyData;
    common::CInterfacePtr<IWorkerThread> m_pendingPolyJob;
    math3d::SMatrix m_baseMatrix;  // identity without a model
    float m_shadowRadius = 0.1f;
    CBoneSimulation m_bones;
    std::unique_ptr<CMotionDataRef> m_motion;
    std::unique_ptr<CMotionDataRef> m_nextMotion;
    std::unique_ptr<CLightParamList> m_lightParams;
    std::shared_ptr<CParticleEffect> m_particleEffect;
    int32_t m_billboardFrameCount = 0;
    SInstanceDrawState m_drawState;
    // Set by the script while the effect loads, taken by the load (on the loader thread).
    std::atomic<int32_t> m_pendingPlayMode = 0;
    std::atomic<bool> m_polyLoading{false};
    std::atomic<bool> m_motionLoading{false};
    std::atomic<bool> m_nextMotionLoading{false};
    std::atomic<bool> m_lightLoading{false};
    std::atomic<bool> m_particleLoading{false};
    bool m_userFlag = false;
    float m_reservedValue = 0.0f;  // carried through the state image only
    std::vector<SLine> m_debugLines;
};

// The numbered instances of a scene; an empty pointer is a free number.
class CInstanceTable {
public:
    explicit CInstanceTable(thread::CJobThread* loaderThread, CCollisionManager* collision = nullptr)
        : m_loaderThread(loaderThread), m_collision(collision) {}

    // A new instance in the first free slot (else appended); its number.
    int32_t Create();
    // Frees the number; false when it is outside the table.
    bool Release(int32_t k);
    // Empty for a number outside the table or a free slot.
    std::shared_ptr<CInstance> Get(int32_t k) const;
    CInstance* GetRaw(int32_t k) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_instances.size()); }

    // Sets the flag of every instance and of the instances made later.
    void SetThreadLoading(bool on);
    bool GetThreadLoading() const { return m_threadLoading; }
    bool IsLoading() const;

    // Every present instance in number order: elapsed x speed for those that follow the scene
    // speed, elapsed for the others.
    bool StepAll(int32_t elapsed, int32_t speed);

    void Clear() { m_instances.clear(); }

    // The table's own flag only; the instances keep theirs.
    void SetTableThreadLoading(bool on) { m_threadLoading = on; }
    // The slot list of the scene state image: a free slot is the single byte 0.
    void Write(fileimage::CFileImageMaker& out) const;
    bool Read(fileimage::CFileImageAnalyser& in, CGameTextureCache* textures, CResourceManager* resources);

private:
    thread::CJobThread* m_loaderThread;
    CCollisionManager* m_collision;
    bool m_threadLoading = true;
    std::vector<std::shared_ptr<CInstance>> m_instances;
};

}  // namespace plovengine
