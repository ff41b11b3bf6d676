/*
 * Loads the data behind a scene object's name, advances its two motion slots and poses its bones,
 * and keeps the numbered table of such objects. A new name first drops the old data, then runs a
 * load body in the call or wraps the same body in a job for the loader thread. Both ways share one
 * protocol: the loading mark is set before the body starts, and the body clears it after its last
 * write. Other code tests the mark before touching what that load writes. Dropping data waits for
 * the loader thread when a mark is set, except for a model, whose job is cancelled. Each frame the
 * table steps its instances, which advance their times first and pose the bones from them.
 */
#include "plovengine/scene/instance.h"

#include <array>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/thread/workerthread.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/filenames.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/collision.h"
#include "plovengine/scene/polyobject.h"

namespace plovengine {

namespace {

// A cp932 name put into its UTF-8 frame.
std::string Message(const char* before, const std::string& name, const char* after) {
    return common::Cp932(before) + name + common::Cp932(after);
}
namespace instance {
// Passes on ReportError's result, so that a caller can report and return in one statement.
bool Report(const char* before, const std::string& name, const char* after) {
    return ReportError(Message(before, name, after));
}

// A job's failure: the report is queued before the mark is cleared, so that the main thread's
// next report scope after it sees the mark clear shows the report; nothing of the instance is read
// after the mark (the main thread may drop the instance's data as soon as the mark is clear).
bool Fail(std::atomic<bool>& mark, const std::string& message) {
    ReportError(message);
    mark = false;
    return false;
}
}  // namespace instance

// These kinds share the m_polyLoading mark and LoadModelNow; there 10 and 11 differ from 1 and 2
// in the flag given to GetPolyData.
bool IsModelKind(int32_t kind) { return kind == 1 || kind == 2 || kind == 10 || kind == 11; }

}  // namespace

void AdvanceAnimationTime(SAnimationTime& t, int32_t stepMs, float framesPerSecond) {
    if (t.mode == 0) return;
    // Milliseconds to frames: 50 ms at 30 frames per second adds 1.5.
    t.frame += static_cast<float>(stepMs) * framesPerSecond * 0.001f;
    // Only the loop's end wraps. A frame below loopStart is left alone, so play can run in from
    // startFrame before it begins to loop.
    if (t.mode == 2) {
        // With a loop of 10 to 30 and the frame at 75, (75 - 30) / 20 + 1 = 3.25 takes off three
        // lengths and gives 15. A frame of exactly 30 goes to 10, so loopEnd itself is not shown.
        // An empty or reversed loop would break the division and holds loopStart instead.
        const float length = t.loopEnd - t.loopStart;
        if (length <= 0.0f)
            t.frame = t.loopStart;
        else if (t.frame >= t.loopEnd)
            t.frame -= std::floor((t.frame - t.loopEnd) / length + 1.0f) * length;
    }
    // Runs after the wrap, so a loop range reaching outside start and end is still held within
    // them.
    if (t.frame < t.startFrame)
        t.frame = t.startFrame;
    else if (t.frame > t.endFrame)
        t.frame = t.endFrame;
    // The clamp has already put the frame on endFrame, so a finished play keeps its last frame.
    // Mode 2 is left running.
    if (t.mode == 1 && t.frame >= t.endFrame) t.mode = 0;
}

// The pointers are borrowed. Without a loader thread loads run in the call; without a collision
// manager nothing is registered. Clear uses both from the destructor, so they must outlive the
// instance.
CInstance::CInstance(CInstanceTable* table, bool threadLoading, thread::CJobThread* loaderThread,
                     CCollisionManager* collision)
    : m_table(table), m_loaderThread(loaderThread), m_collision(collision), m_threadLoading(threadLoading) {}

// Load jobs hold a bare this, so pending ones must be cancelled or awaited before the members go.
CInstance::~CInstance() { Clear(); }

// Waits for the loader thread to go idle, not just for this instance's own job.
void CInstance::WaitForLoader() {
    if (m_loaderThread) m_loaderThread->WaitIdle();
}

void CInstance::Clear() {
    // The particle load also writes m_motionTime and takes m_pendingPlayMode, so it is awaited
    // before either is reset. A job that finishes during the wait still stores its result, which
    // the resets below then drop.
    if (m_particleLoading.exchange(false)) WaitForLoader();
    m_pendingPlayMode = 0;
    if (m_lightLoading.exchange(false)) WaitForLoader();
    m_lightParams.reset();
    m_particleEffect.reset();
    m_billboardFrameCount = 0;
    // Motion loads read m_name and m_polyData and write the slot times, so they are awaited before
    // the times, the model and the name are dropped.
    ClearMotion();
    ClearNextMotion();
    m_motionTime = {};
    m_nextMotionTime = {};
    ReleaseModel();
    m_bones.Clear();
    // Stays behind every wait above, since the load bodies read the name from this member.
    m_name.clear();
}

void CInstance::ReleaseModel() {
    // The pointer is not reset when the job ends, so this may also be a job that has long
    // finished.
    if (m_pendingPolyJob.Get()) {
        // Removed unrun while still queued; awaited when it runs.
        if (m_loaderThread) m_loaderThread->Cancel(m_pendingPolyJob.Get());
        m_pendingPolyJob.Reset();
    }
    // A job removed before it ran cannot clear its own mark, and IsLoading would stay true.
    m_polyLoading = false;
    if (m_polyData.Get()) {
        // Must come before the model is dropped: HasCollisionMeshes looks through its meshes.
        if (m_collision && HasCollisionMeshes()) {
            m_collision->UnregisterInstance(this);
            if (m_loaderThread) {
                // The job captures a copy of the pointer and not this, because the instance may be
                // destroyed before the rebuild runs.
                CCollisionManager* collision = m_collision;
                m_loaderThread->Push(new thread::CWorkerThread([collision] {
                    collision->Rebuild();
                    return true;
                }));
            } else {
                m_collision->Rebuild();
            }
        }
        m_polyData.Reset();
        m_baseMatrix.SetIdentity();
    }
}

// The slot's time stays, so a motion loaded next carries on with the current mode and frame.
void CInstance::ClearMotion() {
    if (m_motionLoading.exchange(false)) WaitForLoader();
    m_motion.reset();
    m_motionName.clear();
}

void CInstance::ClearNextMotion() {
    if (m_nextMotionLoading.exchange(false)) WaitForLoader();
    m_nextMotion.reset();
    m_nextMotionName.clear();
}

void CInstance::ResetNextMotionSlot() {
    // The pending load writes this slot's range, so the time is reset after the wait.
    if (m_nextMotionLoading.exchange(false)) WaitForLoader();
    m_nextMotionTime = {};
    m_nextMotion.reset();
}

// The reference holds until Clear or a light load replaces the list.
CLightParamList& CInstance::EnsureLightParams() {
    if (!m_lightParams) m_lightParams = std::make_unique<CLightParamList>();
    return *m_lightParams;
}

bool CInstance::SetDataName(const std::string& name, CGameTextureCache* textures, CResourceManager* resources) {
    // The name stays set after a failed load, so asking for it again returns true without another
    // try; Clear, another name or another kind comes first.
    if (name == m_name) return true;
    Clear();
    return AssignDataName(name, textures, resources);
}

// Does not drop old data; the caller must have done so.
bool CInstance::AssignDataName(const std::string& name, CGameTextureCache* textures, CResourceManager* resources) {
    if (name == m_name) return true;
    // Stored before any load starts, because the load bodies take the name from the member and not
    // from a parameter.
    m_name = name;
    switch (m_kind) {
    case 1:
    case 2:
    case 10:
    case 11:
    case 4:
    case 8: break;
    case 3: return CountBillboardFrames(resources);
    default: return false;
    }
    if (m_name.empty()) return true;
    if (m_threadLoading && m_loaderThread) {
        IWorkerThread* job = MakeJob(textures, resources);
        m_loaderThread->Push(job);
        return true;
    }
    if (IsModelKind(m_kind)) {
        m_polyLoading = true;
        return LoadModelNow(textures, resources);
    }
    if (m_kind == 4) {
        m_lightLoading = true;
        return LoadLightParamsNow(resources);
    }
    m_particleLoading = true;
    return LoadParticleEffectNow(resources);
}

// Sets the mark before the job is handed out. Set after queueing, it could come later than the
// job's own clearing and stay on for good. The job keeps the raw cache and manager pointers, so
// both must live until it has run.
IWorkerThread* CInstance::MakeJob(CGameTextureCache* textures, CResourceManager* resources) {
    if (IsModelKind(m_kind)) {
        m_polyLoading = true;
        auto* job =
            new thread::CWorkerThread([this, textures, resources] { return LoadModelNow(textures, resources); });
        // Kept so that ReleaseModel can cancel the job; light and particle jobs have no such
        // pointer and are waited for.
        m_pendingPolyJob = common::CInterfacePtr<IWorkerThread>(job, true);
        return job;
    }
    if (m_kind == 4) {
        m_lightLoading = true;
        return new thread::CWorkerThread([this, resources] { return LoadLightParamsNow(resources); });
    }
    // Kind 8 alone gets here, as both callers let through just the kinds that load.
    m_particleLoading = true;
    return new thread::CWorkerThread([this, resources] { return LoadParticleEffectNow(resources); });
}

// The mark is already set on a job handed back, so the caller has to queue it: IsLoading stays
// true until it runs or the instance is cleared.
IWorkerThread* CInstance::SetDataNameForBatch(const std::string& name, CGameTextureCache* textures,
                                              CResourceManager* resources) {
    if (name == m_name) return nullptr;
    Clear();
    m_name = name;
    if (m_kind == 3) {
        // The result is dropped; a missing image shows as the frame count of 0 that Clear left.
        CountBillboardFrames(resources);
        return nullptr;
    }
    const bool loads = IsModelKind(m_kind) || m_kind == 4 || m_kind == 8;
    if (!loads || m_name.empty() || !m_threadLoading || !m_loaderThread) return nullptr;
    return MakeJob(textures, resources);
}

bool CInstance::LoadModelNow(CGameTextureCache* textures, CResourceManager* resources) {
    common::CInterfacePtr<CPolyData> model;
    if (resources && textures) model = resources->GetPolyData(m_name, m_kind != 10 && m_kind != 11, *textures);
    m_polyData = model;
    // A failed load clears its mark, so that a script polling the mark sees the end of it.
    if (!model.Get())
        return instance::Fail(m_polyLoading, Message("ポリゴンデータ【 ", m_name, " 】\nの読み込みに失敗しました"));
    // A model can be present only if resources was not null, so the dereference holds. The bone
    // limit is tested first and keeps Setup from running on a larger skeleton.
    if (model->GetBones().size() > kMaxPlayedBones || !m_bones.Setup(model.Get(), *resources))
        return instance::Fail(m_polyLoading,
                              Message("ポリゴンデータ【 ", m_name, " 】\nからのスケルトン作成に失敗しました"));
    // Scale and then offset, with the offset itself unscaled: at scale 2 and offset x = 1, a point
    // at x = 3 lands on 7.
    math3d::SMatrix base;
    const float scale = model->GetScale();
    base.SetScaling(scale, scale, scale);
    const math3d::S3D& offset = model->GetOffset();
    base.m[3][0] = offset.x, base.m[3][1] = offset.y, base.m[3][2] = offset.z;
    m_baseMatrix = base;
    m_shadowRadius = model->GetShadowBoneRadius();
    // Follows the base matrix, so that the instance passed for registration already gives its
    // final world matrix.
    if (HasCollisionMeshes() && !RegisterCollision()) {
        m_polyLoading = false;
        return false;
    }
    // Last write of the load: once the mark is clear, the main thread may read or drop the model.
    m_polyLoading = false;
    return true;
}

bool CInstance::HasCollisionMeshes() const {
    const CPolyData* model = m_polyData.Get();
    if (!model) return false;
    for (const auto& mesh : model->GetMeshes())
        if (mesh && mesh->IsCollision()) return true;
    return false;
}

bool CInstance::RegisterCollision() {
    // Having no collision manager counts as success.
    if (!m_collision || m_collision->RegisterInstance(*this)) return true;
    return instance::Report("ポリゴンデータ【 ", m_name, " 】\nからの衝突判定マップの作成に失敗しました");
}

math3d::SMatrix CInstance::GetWorldMatrix() const {
    return MakeInstanceWorldMatrix(m_baseMatrix, m_scale, m_rotation.matrix, GetPosition());
}

// Runs in the call and sets no mark. The name stays empty after the clear, so LoadMotion refuses
// such a model, and no skeleton is set up for it.
bool CInstance::CreateModelFromArrays(const std::vector<math3d::S3D>& positions,
                                      const std::vector<math3d::SColorF>& colours, bool withCollision,
                                      CGameTextureCache* textures, CResourceManager* resources) {
    Clear();
    common::CInterfacePtr<CPolyData> model;
    if (resources && textures) model = resources->CreatePolyData(positions, colours, withCollision, *textures);
    if (!model.Get()) return ReportError(common::Cp932("ポリゴンデータの作成に失敗しました"));
    // A model from arrays has no extra data: the base matrix stays the identity the clear left,
    // and the shadow radius the script may have set stays.
    m_polyData = std::move(model);
    return !HasCollisionMeshes() || RegisterCollision();
}

bool CInstance::LoadLightParamsNow(CResourceManager* resources) {
    m_lightParams = resources ? resources->LoadLightParamList(m_name) : nullptr;
    if (!m_lightParams)
        return instance::Fail(m_lightLoading,
                              Message("ライトパラメータデータ【 ", m_name, " 】\nの読み込みに失敗しました"));
    m_lightLoading = false;
    return true;
}

bool CInstance::LoadParticleEffectNow(CResourceManager* resources) {
    if (resources) m_particleEffect = resources->LoadParticleEffect(m_name);
    if (!m_particleEffect)
        return instance::Fail(m_particleLoading,
                              Message("パーティクルエフェクト【 ", m_name, " 】\nの読み込みに失敗しました"));
    // The effect's frames, unless the script gave the slot a range of its own before the load.
    SAnimationTime& time = m_motionTime;
    // Clear zeroes the times, so two zeros mean that no range was given.
    if (time.startFrame == 0.0f && time.endFrame == 0.0f) {
        const std::array<int32_t, 2> range = m_particleEffect->GetActiveFrameRange();
        const int32_t loopStart = m_particleEffect->GetLoopStartFrame();
        const int32_t loopEnd = m_particleEffect->GetLoopEndFrame();
        // Both loop ends must be present. With an active range of 0 to 120, a loop of 30 to 90 is
        // taken as it is, while -1 at either end makes the loop 0 to 120.
        const bool looped = loopStart != -1 && loopEnd != -1;
        time.startFrame = static_cast<float>(range[0]);
        time.endFrame = static_cast<float>(range[1]);
        time.loopStart = static_cast<float>(looped ? loopStart : range[0]);
        time.loopEnd = static_cast<float>(looped ? loopEnd : range[1]);
    }
    // A play request that waited for the effect starts now.
    const int32_t pending = m_pendingPlayMode.exchange(0);
    // Other values leave the mode alone. This is done before the mark is cleared, since
    // StepAnimation begins to use this time as soon as it is.
    if (pending == 1 || pending == 2) time.mode = pending;
    m_particleLoading = false;
    return true;
}

bool CInstance::CountBillboardFrames(CResourceManager* resources) {
    if (m_name.empty()) return true;
    if (!resources) return false;
    // For the name "fire" the files are fire\fire.png, then fire\fire[1].png, fire\fire[2].png and
    // so on; those three give a count of 3. The first missing number ends the count, even if
    // higher ones exist.
    const std::string base = common::AddBackslash(m_name) + common::GetFileName(m_name);
    if (!resources->FileExists(base + ".png")) return false;
    int32_t n = 1;
    while (resources->FileExists(base + "[" + std::to_string(n) + "].png")) ++n;
    m_billboardFrameCount = n;
    return true;
}

bool CInstance::LoadMotion(const std::string& motion, CResourceManager* resources) {
    return LoadMotionSlot(false, motion, resources);
}

bool CInstance::LoadNextMotion(const std::string& motion, CResourceManager* resources) {
    return LoadMotionSlot(true, motion, resources);
}

bool CInstance::LoadMotionSlot(bool next, const std::string& motion, CResourceManager* resources) {
    // The slot is emptied before the checks, so a refused call also drops the old motion. The same
    // motion name is loaded afresh.
    if (next)
        ClearNextMotion();
    else
        ClearMotion();
    if (m_name.empty())
        return instance::Report(next ? "ネクストモーション【 " : "モーション【 ", motion,
                                " 】のロードにおいて、オブジェクトがロードされていませんでした");
    (next ? m_nextMotionName : m_motionName) = motion;
    if (motion.empty()) return true;
    (next ? m_nextMotionLoading : m_motionLoading) = true;
    if (m_threadLoading && m_loaderThread) {
        m_loaderThread->Push(
            new thread::CWorkerThread([this, next, resources] { return LoadMotionNow(next, resources); }));
        return true;
    }
    return LoadMotionNow(next, resources);
}

bool CInstance::LoadMotionNow(bool next, CResourceManager* resources) {
    std::unique_ptr<CMotionDataRef>& slot = next ? m_nextMotion : m_motion;
    const std::string& motion = next ? m_nextMotionName : m_motionName;
    SAnimationTime& time = next ? m_nextMotionTime : m_motionTime;
    std::atomic<bool>& mark = next ? m_nextMotionLoading : m_motionLoading;
    slot = std::make_unique<CMotionDataRef>();
    if (!resources || !slot->Load(*resources, m_name, motion)) {
        // Leaves the slot without a motion after a failure, while its name stays.
        slot.reset();
        return instance::Fail(mark, common::Cp932(next ? "ネクストモーション【 " : "モーション【 ") + m_name + " - " +
                                        motion + common::Cp932(" 】\nの読み込みに失敗しました"));
    }
    // Takes the range from the model's entry labelled with the motion's name. Without a model or
    // such an entry the slot keeps its earlier range; mode and frame are untouched either way.
    if (const CPolyData* model = m_polyData.Get()) {
        if (const SPolyMotionEntry* entry = FindMotionEntryByLabel(model->GetMotionEntries(), motion)) {
            time.startFrame = entry->frameStart;
            time.endFrame = entry->frameEnd;
            time.loopStart = entry->loopStart;
            time.loopEnd = entry->loopEnd;
        }
    }
    mark = false;
    return true;
}

int32_t CInstance::GetMotionBoneIndex(const std::string& bone) const {
    // The mark is tested first, because the loader thread may be replacing m_motion while it is
    // set.
    if (m_motionLoading || !m_motion) return -1;
    return m_motion->FindBoneIndex(bone);
}

bool CInstance::SetKind(int32_t kind) {
    if (kind == m_kind) return true;
    // Comes before the change of kind, as a running model job still reads m_kind.
    Clear();
    m_kind = kind;
    m_visible = true;
    return true;
}

void CInstance::SetPosition(float x, float y, float z) {
    {
        std::lock_guard lock(m_positionLock);
        if (m_position.x == x && m_position.y == y && m_position.z == z) return;
        m_position = {x, y, z};
    }
    // While the model loads, its job does the registering, and m_polyData must not be read here;
    // hence the mark is tested before the meshes. The position lock is already released: it is not
    // recursive, and GetPosition takes it again.
    if (m_collision && !m_polyLoading && HasCollisionMeshes() && !m_collision->RegisterInstance(*this))
        ReportError(common::Cp932("位置変更にともなう衝突判定データの更新に失敗しました"));
}

math3d::S3D CInstance::GetPosition() const {
    std::lock_guard lock(m_positionLock);
    return m_position;
}

void CInstance::SwapMotions() {
    // Each pending load lands in the slot it was asked for and would undo a swap made under it.
    if (m_motionLoading || m_nextMotionLoading || m_particleLoading) WaitForLoader();
    std::swap(m_motionTime, m_nextMotionTime);
    std::swap(m_motion, m_nextMotion);
}

CInstance* CInstance::GetLinkedInstance() const {
    // Links hands out the vector itself, so it may have been emptied.
    if (m_links.empty() || m_links[0] == -1 || !m_table) return nullptr;
    return m_table->GetRaw(m_links[0]);
}

bool CInstance::IsLoading() const {
    return m_polyLoading || m_motionLoading || m_nextMotionLoading || m_lightLoading || m_particleLoading;
}

void CInstance::StepAnimation(int32_t stepMs) {
    // Each mark is read before what its load writes: the model's load builds the bones.
    const bool modelLoading = m_polyLoading, motionLoading = m_motionLoading, nextLoading = m_nextMotionLoading;
    // Done even without a motion to play, so bones do not keep the last step's transforms.
    if (!modelLoading) m_bones.ResetBoneTransforms();
    // A slot's time waits for its load, which writes its ranges (an effect's load the first slot's).
    if (!motionLoading && !m_particleLoading) AdvanceAnimationTime(m_motionTime, stepMs, m_framesPerSecond);
    // Runs with blending off too, so the second slot keeps its own pace.
    if (!nextLoading) AdvanceAnimationTime(m_nextMotionTime, stepMs, m_framesPerSecond);
    // Times have advanced by now, so a hidden instance comes back at the right frame; just the
    // posing is saved.
    if (modelLoading || motionLoading || !m_motion || !m_visible) return;
    // Falls through to the first motion alone when the second is loading, absent or has another
    // number of tracks.
    if (m_blendMotions && !nextLoading && m_nextMotion) {
        const common::CInterfacePtr<CMotionData> a = m_motion->Get(), b = m_nextMotion->Get();
        if (a.Get() && b.Get() && a->GetTrackCount() == b->GetTrackCount()) {
            m_bones.UpdateFromBlend(m_motionTime.frame, *m_motion, *m_nextMotion, m_nextMotionTime.frame, m_blendRate);
            return;
        }
    }
    m_bones.UpdateFromMotion(m_motionTime.frame, *m_motion, stepMs);
}

// The lowest free number is used again: with 0, 1 and 2 in use, releasing 1 makes the next
// instance 1 and the one after it 3. A link still holding 1 then means the new instance.
int32_t CInstanceTable::Create() {
    auto instance = std::make_shared<CInstance>(this, m_threadLoading, m_loaderThread, m_collision);
    for (size_t i = 0; i < m_instances.size(); ++i) {
        if (!m_instances[i]) {
            m_instances[i] = std::move(instance);
            return static_cast<int32_t>(i);
        }
    }
    m_instances.push_back(std::move(instance));
    return GetCount() - 1;
}

// A slot that is already free also gives true. The instance lives on while someone holds a pointer
// from Get.
bool CInstanceTable::Release(int32_t k) {
    if (k < 0 || k >= GetCount()) return false;
    m_instances[static_cast<size_t>(k)].reset();
    return true;
}

std::shared_ptr<CInstance> CInstanceTable::Get(int32_t k) const {
    if (k < 0 || k >= GetCount()) return {};
    return m_instances[static_cast<size_t>(k)];
}

// Borrowed: valid while the table or another owner keeps the instance.
CInstance* CInstanceTable::GetRaw(int32_t k) const {
    if (k < 0 || k >= GetCount()) return nullptr;
    return m_instances[static_cast<size_t>(k)].get();
}

// Affects later loads; jobs already queued still run on the loader thread.
void CInstanceTable::SetThreadLoading(bool on) {
    m_threadLoading = on;
    for (auto& instance : m_instances)
        if (instance) instance->SetThreadLoading(on);
}

bool CInstanceTable::IsLoading() const {
    for (const auto& instance : m_instances)
        if (instance && instance->IsLoading()) return true;
    return false;
}

bool CInstanceTable::StepAll(int32_t elapsed, int32_t speed) {
    // With 16 elapsed at speed 2, followers step 32 ms and the others 16. Speed 0 stops the
    // followers' times, yet they are still posed.
    for (auto& instance : m_instances)
        if (instance) instance->StepAnimation(instance->FollowsSceneSpeed() ? elapsed * speed : elapsed);
    return true;
}

}  // namespace plovengine
