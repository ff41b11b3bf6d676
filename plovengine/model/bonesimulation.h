// The bones of one skinned instance: a copy of its model's bone tree whose enabled bones swing
// under gravity and damping and are pulled back towards where they were by a few passes of
// cyclic coordinate descent, sphere groups on bones pushing each other apart, and the bone
// matrices the skinned draw reads. Settings come from the model's ".bone" file (docs/formats.md)
// and can be saved back.
//
// Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "plovengine/draw/matrixlist.h"
#include "plovengine/model/motiondata.h"

namespace plovengine {

class CPolyData;
class CResourceManager;

struct SBoneState {
    int32_t index = 0;
    int32_t parentIndex = -1;
    math3d::SQuaternion rotation;
    math3d::S3D position;
    // Reset every frame; the instance may set them before its update.
    math3d::S3D offset;
    math3d::S3D scale{1, 1, 1};
    math3d::SMatrix world;
    bool enabled = false;
    math3d::S3D minimumAngles{-180, -180, -180};  // degrees
    math3d::S3D maximumAngles{180, 180, 180};
    math3d::S3D force;
    float damping = 0.5f;
    math3d::S3D acceleration;
    float mass = 1.0f;
    math3d::S3D velocity;
    bool collided = false;
    float collisionFactor = 0.2f;
    // The world position at the end of the last step.
    math3d::S3D previousPosition;
};

struct SBoneGroup {
    static constexpr int32_t kSphere = 0;
    static constexpr int32_t kCapsule = 1;  // drawn by the debug view, never collides

    int32_t kind = kSphere;
    math3d::S3D centre;  // in the bone's space; a capsule's first end
    math3d::S3D second;  // a capsule's second end
    float radius = 0;
    int32_t boneIndex = -1;
    std::vector<int32_t> members;  // ascending, no duplicates
};

class CBoneSimulation {
public:
    static constexpr char kMagic[] = "BON";
    static constexpr int32_t kVersion = 0;
    static constexpr int32_t kSettingsSize = 40;
    static constexpr int32_t kMaxPasses = 5;
    static constexpr float kGravity = -9.8f;
    static constexpr float kReachedDistance = 1e-5f;
    // Bounds of a bone file: a step moves every simulated bone through its simulated ancestors and
    // every group pair may move one more, so a file enabling more bones or naming more groups is
    // refused (its settings are not used).
    static constexpr int32_t kMaxSimulatedBones = 1024;
    static constexpr int32_t kMaxGroups = 4096;

    // Rebuilds everything from the model's bone tree and reads its bone file (the model's path
    // with ".bone"). True for a model without bones (empty, disabled) and for a missing or empty
    // file; false without a model, for a parent outside the bones or a parent loop (no bones
    // then), and for a bone file that does not read (the bones stay with their default settings
    // and no groups, so each follows its motion). Memory that cannot be had fails it as well.
    bool Setup(const CPolyData* polyData, CResourceManager& manager);
    void Clear();

    // Every bone's offset to zero and scale to one.
    void ResetBoneTransforms();
    // Poses the bones from the motion at frameTime, steps the simulation by elapsedMs and
    // recomputes the bone matrices.
    void UpdateFromMotion(float frameTime, const CMotionDataRef& motion, int32_t elapsedMs);
    // The bone matrices of a blend of two motions; bones and simulation are left alone.
    void UpdateFromBlend(float frameA, const CMotionDataRef& motionA, const CMotionDataRef& motionB, float frameB,
                         float blend);
    // World matrices in ancestor order, then the bone matrices.
    void UpdateMatrices();
    // Rotates the enabled ancestors of an enabled bone so that it moves by the displacement from
    // its previous position. World matrices are not recomputed here.
    void MoveBone(int32_t index, const math3d::S3D& displacement);
    // Consecutive sphere groups that touch push the first one's bone away from the second's.
    void ResolveGroupCollisions();

    // Writes the bone file to its stored path, relative to the current folder, in one step: a
    // failed write keeps the file that was there. More simulated bones or groups than a bone file
    // holds are not written (traced, false).
    bool SaveBoneFile() const;
    // The file image SaveBoneFile writes.
    std::vector<uint8_t> MakeBoneFileImage() const;
    // Reads a bone file image into the bones and groups; false for another magic or version, a
    // bone count other than the bones', more than kMaxSimulatedBones enabled or kMaxGroups groups,
    // short data or memory that cannot be had (what was read before stays).
    bool ReadBoneFileImage(const uint8_t* data, size_t size);

    // Appends a group, its members made ascending without duplicates.
    void AddGroup(const SBoneGroup& group);

    std::vector<SBoneState>& GetBones() { return m_bones; }
    const std::vector<SBoneState>& GetBones() const { return m_bones; }
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_bones.size()); }
    std::vector<SBoneGroup>& GetGroups() { return m_groups; }
    const std::vector<SBoneGroup>& GetGroups() const { return m_groups; }
    const CMatrixList& GetBoneMatrices() const { return m_matrices; }
    bool IsEnabled() const { return m_enabled; }
    bool IsPosed() const { return m_posed; }
    const std::string& GetBoneFilePath() const { return m_path; }

private:
    bool SetupBones(const CPolyData* polyData, CResourceManager& manager);
    bool ReadImage(const uint8_t* data, size_t size);
    // The motion is loaded and has a track for every bone.
    bool Fits(const CMotionDataRef& motion) const;
    void ApplyFirstPose(const CMotionDataRef& motion);
    void Step(float dt, const std::vector<SMotionKey>& pose);

    std::vector<SBoneState> m_bones;
    // Bone indices, ancestors before descendants.
    std::vector<int32_t> m_order;
    bool m_enabled = false;
    std::vector<SBoneGroup> m_groups;
    std::string m_path;
    bool m_posed = false;
    CMatrixList m_matrices;
};

}  // namespace plovengine
