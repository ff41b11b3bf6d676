/*
 * Poses a skeleton from motion keys and lets the enabled bones swing under gravity, damping and
 * sphere collisions. Setup orders the bones and reads their settings and collision groups from the
 * .bone file. UpdateFromMotion then applies the first pose, runs Step and calls UpdateMatrices.
 * Step changes local rotations and positions, while the world matrices are rebuilt by
 * UpdateMatrices alone, so the whole of Step works on those of the update before. UpdateFromBlend
 * bypasses the simulation and fills the output matrices from two motions.
 */
#include "plovengine/model/bonesimulation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/math3d/vectors.h"
#include "plovengine/model/polydata.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

using math3d::Cross;
using math3d::Dot;
using math3d::Length;
using math3d::S3D;
using math3d::Scaled;
using math3d::SMatrix;
using math3d::SQuaternion;

S3D Translation(const SMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Hamilton product, a on the left.
SQuaternion Multiply(const SQuaternion& a, const SQuaternion& b) {
    SQuaternion q;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return q;
}

// out = a x b for affine matrices (last column 0, 0, 0, 1): the general product without the
// terms that are zero, summed in the same order, so the result is the same.
void MultiplyAffine(SMatrix& out, const SMatrix& a, const SMatrix& b) {
    // Built aside, so out may be the same matrix as a or b.
    SMatrix r;
    for (int i = 0; i < 4; ++i) {
        const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2];
        for (int j = 0; j < 3; ++j) {
            float sum = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j];
            // Of a's rows only the translation row ends in 1, so b's translation enters here
            // alone.
            if (i == 3) sum += b.m[3][j];
            r.m[i][j] = sum;
        }
        r.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    out = r;
}

namespace bonesimulation {
bool ReadVector(fileimage::CFileImageAnalyser& r, S3D& v) {
    return r.ReadFloat(v.x) && r.ReadFloat(v.y) && r.ReadFloat(v.z);
}
}  // namespace bonesimulation

void WriteVector(fileimage::CFileImageMaker& w, const S3D& v) {
    w.WriteFloat(v.x);
    w.WriteFloat(v.y);
    w.WriteFloat(v.z);
}

// Ascending without duplicates, as inserting one by one into a sorted list would leave them; sorted
// once, since inserting each would move the list's tail every time.
void SortMembers(std::vector<int32_t>& members) {
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
}

}  // namespace

void CBoneSimulation::Clear() {
    m_posed = false;
    m_path.clear();
    m_groups.clear();
    m_enabled = false;
    m_bones.clear();
    m_order.clear();
    m_matrices.Matrices().clear();
}

bool CBoneSimulation::Setup(const CPolyData* polyData, CResourceManager& manager) {
    try {
        return SetupBones(polyData, manager);
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves an empty simulation, not a half-built one.
        Clear();
        return false;
    }
}

bool CBoneSimulation::SetupBones(const CPolyData* polyData, CResourceManager& manager) {
    Clear();
    if (!polyData) return false;
    const std::vector<SPolyBone>& bones = polyData->GetBones();
    const auto n = static_cast<int32_t>(bones.size());
    if (n < 1) return true;
    // The walk below, MoveBone and UpdateMatrices index by parentIndex after testing only for -1,
    // so no other value outside the list may pass.
    for (const SPolyBone& b : bones)
        if (b.parentIndex < -1 || b.parentIndex >= n) return false;
    // Depths, each bone's made once from its parent's: walking every chain to its root would cost
    // its depth per bone. A bone met again on its own walk closes a parent loop.
    std::vector<int32_t> depth(static_cast<size_t>(n), -1);  // -1 unknown, -2 on the current walk
    std::vector<int32_t> walk;
    // With parents 1, 2, -1 the walk from bone 0 marks 0, 1 and 2 and ends with d at -1; going
    // back gives bone 2 depth 0, bone 1 depth 1 and bone 0 depth 2. A walk that meets a known
    // depth counts on from it. With parents 1, 0 it returns to bone 0, still marked -2, and the
    // setup fails.
    for (int32_t i = 0; i < n; ++i) {
        int32_t b = i;
        while (b != -1 && depth[static_cast<size_t>(b)] == -1) {
            depth[static_cast<size_t>(b)] = -2;
            walk.push_back(b);
            b = bones[static_cast<size_t>(b)].parentIndex;
        }
        if (b != -1 && depth[static_cast<size_t>(b)] == -2) return false;
        int32_t d = b == -1 ? -1 : depth[static_cast<size_t>(b)];
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) depth[static_cast<size_t>(*it)] = ++d;
        walk.clear();
    }
    m_bones.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        m_bones[static_cast<size_t>(i)].index = i;
        m_bones[static_cast<size_t>(i)].parentIndex = bones[static_cast<size_t>(i)].parentIndex;
    }
    // Shallower bones first, index order among equals: every ancestor comes before its descendants.
    m_order.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) m_order[static_cast<size_t>(i)] = i;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int32_t a, int32_t b) {
        return depth[static_cast<size_t>(a)] < depth[static_cast<size_t>(b)];
    });
    for (SBoneState& b : m_bones) b.previousPosition = Translation(b.world);

    m_path = common::ReplaceExtension(polyData->GetPath(), ".bone");
    CLoadedFileData file;
    // After a failed load the bones and their order stay, so motions can still pose the model.
    if (!manager.LoadFileData(m_path, file)) return false;
    if (file.HasData() && file.Size() > 0 && !ReadBoneFileImage(file.Data(), static_cast<size_t>(file.Size()))) {
        // Nothing of a file that does not read is used: with every bone disabled, each follows
        // its motion.
        for (SBoneState& b : m_bones) {
            // ReadImage may have changed some bones before it failed. The two indices come from
            // the model, not the file, and are carried over.
            SBoneState fresh;
            fresh.index = b.index;
            fresh.parentIndex = b.parentIndex;
            b = fresh;
        }
        m_groups.clear();
        return false;
    }
    m_enabled = std::any_of(m_bones.begin(), m_bones.end(), [](const SBoneState& b) { return b.enabled; });
    return true;
}

bool CBoneSimulation::ReadBoneFileImage(const uint8_t* data, size_t size) {
    try {
        return ReadImage(data, size);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads in the order MakeBoneFileImage writes, so the two must change together. The bones have to
// exist already, as the file's count must equal theirs. A false return can leave earlier bones and
// groups changed.
bool CBoneSimulation::ReadImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser r(data, size);
    std::string magic;
    int32_t version = 0, count = 0;
    if (!r.ReadString(magic) || magic != kMagic || !r.ReadInt32(version) || version != kVersion ||
        !r.ReadInt32(count) || count != GetBoneCount() || count < 1)
        return false;
    int32_t enabledCount = 0;
    for (SBoneState& b : m_bones) {
        int32_t enabled = 0;
        S3D minimum, maximum;
        float damping = 0, mass = 0, factor = 0;
        if (!r.ReadInt32(enabled) || !bonesimulation::ReadVector(r, minimum) ||
            !bonesimulation::ReadVector(r, maximum) || !r.ReadFloat(damping) || !r.ReadFloat(mass) ||
            !r.ReadFloat(factor))
            return false;
        // Each step moves every simulated bone through its simulated ancestors: past the bound that
        // work, quadratic in a chain's length, would stall every frame.
        if (enabled != 0 && ++enabledCount > kMaxSimulatedBones) return false;
        b.enabled = enabled != 0;
        b.minimumAngles = minimum;
        b.maximumAngles = maximum;
        b.damping = damping;
        b.mass = mass;
        b.collisionFactor = factor;
    }
    m_groups.clear();
    int32_t groups = 0;
    if (!r.ReadInt32(groups)) return false;
    // The smallest group record is 40 bytes: a count beyond what is left is short data at once.
    constexpr size_t kGroupHead = 40;
    // The 40 bytes are 4 for the kind, 24 for two vectors and 12 for radius, bone index and member
    // count; three groups need 120 bytes left.
    if (groups > kMaxGroups || (groups > 0 && !r.HasRoomFor(static_cast<uint64_t>(groups), kGroupHead))) return false;
    for (int32_t g = 0; g < groups; ++g) {
        SBoneGroup group;
        int32_t members = 0;
        if (!r.ReadInt32(group.kind) || !bonesimulation::ReadVector(r, group.centre) ||
            !bonesimulation::ReadVector(r, group.second) || !r.ReadFloat(group.radius) ||
            !r.ReadInt32(group.boneIndex) || !r.ReadInt32(members))
            return false;
        if (members > 0 && !r.HasRoomFor(static_cast<uint64_t>(members), 4)) return false;
        if (members > 0) group.members.resize(static_cast<size_t>(members));
        // These unchecked reads rely on the room test above, 4 bytes for each member.
        for (int32_t& m : group.members) m = r.ReadInt32Unchecked();
        SortMembers(group.members);
        m_groups.push_back(std::move(group));
    }
    return true;
}

std::vector<uint8_t> CBoneSimulation::MakeBoneFileImage() const {
    fileimage::CFileImageMaker w;
    w.WriteString(kMagic);
    w.WriteInt32(kVersion);
    w.WriteInt32(GetBoneCount());
    for (const SBoneState& b : m_bones) {
        w.WriteInt32(b.enabled ? 1 : 0);
        WriteVector(w, b.minimumAngles);
        WriteVector(w, b.maximumAngles);
        w.WriteFloat(b.damping);
        w.WriteFloat(b.mass);
        w.WriteFloat(b.collisionFactor);
    }
    w.WriteInt32(static_cast<int32_t>(m_groups.size()));
    for (const SBoneGroup& g : m_groups) {
        w.WriteInt32(g.kind);
        WriteVector(w, g.centre);
        WriteVector(w, g.second);
        w.WriteFloat(g.radius);
        w.WriteInt32(g.boneIndex);
        w.WriteInt32(static_cast<int32_t>(g.members.size()));
        for (int32_t m : g.members) w.WriteInt32(m);
    }
    return w.TakeData();
}

bool CBoneSimulation::SaveBoneFile() const {
    // A file the load would refuse is not written: the one on disk stays.
    const auto enabled = std::count_if(m_bones.begin(), m_bones.end(), [](const SBoneState& b) { return b.enabled; });
    if (enabled > kMaxSimulatedBones || m_groups.size() > static_cast<size_t>(kMaxGroups)) {
        common::TraceOutputLine(common::FormatString(
            "%s: %d simulated bones and %zu groups, more than a bone file holds (%d, %d): not written", m_path.c_str(),
            static_cast<int>(enabled), m_groups.size(), kMaxSimulatedBones, kMaxGroups));
        return false;
    }
    const std::vector<uint8_t> image = MakeBoneFileImage();
    return filesystem::WriteWholeFileSafely(m_path, image.data(), static_cast<uint32_t>(image.size()));
}

// Sorts a copy, so the caller's group keeps its order. kMaxGroups is tested on saving, not here.
void CBoneSimulation::AddGroup(const SBoneGroup& group) {
    SBoneGroup g = group;
    SortMembers(g.members);
    m_groups.push_back(std::move(g));
}

// Shows in the matrices after the next UpdateMatrices.
void CBoneSimulation::ResetBoneTransforms() {
    for (SBoneState& b : m_bones) {
        b.offset = {};
        b.scale = {1, 1, 1};
    }
}

bool CBoneSimulation::Fits(const CMotionDataRef& motion) const {
    const common::CInterfacePtr<CMotionData> data = motion.Get();
    return data.IsValid() && static_cast<size_t>(data->GetTrackCount()) == m_bones.size();
}

// Gives all bones, simulated ones too, the pose of frame 0, once until Clear. Step does not write
// a simulated bone's position, so it comes from here. A motion that does not fit leaves m_posed
// false, and a later one can still set the pose.
void CBoneSimulation::ApplyFirstPose(const CMotionDataRef& motion) {
    // A motion of another bone count poses nothing: its tracks are never evaluated, frame after frame.
    if (m_posed || !Fits(motion)) return;
    const std::vector<SMotionKey> pose = motion.GetPose(0);
    if (pose.size() != m_bones.size()) return;
    for (size_t i = 0; i < m_bones.size(); ++i) {
        m_bones[i].rotation = pose[i].rotation;
        m_bones[i].position = pose[i].position;
    }
    m_posed = true;
}

// Without a motion there is no step, yet the matrices are rebuilt, so changed offsets and scales
// still show. A motion that does not fit passes an empty pose: disabled bones keep their last keys
// while simulated ones go on.
void CBoneSimulation::UpdateFromMotion(float frameTime, const CMotionDataRef& motion, int32_t elapsedMs) {
    ApplyFirstPose(motion);
    if (motion.Get().IsValid())
        Step(static_cast<float>(elapsedMs) * 0.001f,
             Fits(motion) ? motion.GetPose(frameTime) : std::vector<SMotionKey>());
    UpdateMatrices();
}

// Bone offsets, scales and simulated rotations play no part here, and the bones' own world
// matrices stay as they were. With either motion missing, m_matrices is left alone.
void CBoneSimulation::UpdateFromBlend(float frameA, const CMotionDataRef& motionA, const CMotionDataRef& motionB,
                                      float frameB, float blend) {
    ApplyFirstPose(motionA);
    const common::CInterfacePtr<CMotionData> a = motionA.Get();
    const common::CInterfacePtr<CMotionData> b = motionB.Get();
    if (a.IsValid() && b.IsValid())
        CMotionData::ComputeBlendedMatrices(*a.Get(), frameA, *b.Get(), frameB, blend, m_matrices.Matrices());
}

// The order matters: the integrated velocity drives the move, collisions set the flags, and the
// velocity is then measured anew and reduced by those flags. previousPosition is renewed last,
// because MoveBone and the measurement need the old one.
void CBoneSimulation::Step(float dt, const std::vector<SMotionKey>& pose) {
    if (!pose.empty() && pose.size() == m_bones.size())
        for (size_t i = 0; i < m_bones.size(); ++i)
            if (!m_bones[i].enabled) {
                m_bones[i].rotation = pose[i].rotation;
                m_bones[i].position = pose[i].position;
            }
    if (std::none_of(m_bones.begin(), m_bones.end(), [](const SBoneState& b) { return b.enabled; })) return;
    for (SBoneState& b : m_bones) {
        b.force = {};
        b.force = b.force + S3D{0, b.mass * kGravity, 0};
        b.force = b.force + Scaled(b.velocity, -b.damping);
        // Mass cancels out for gravity but weakens damping: damping 1 at speed 4 with mass 2 slows
        // the bone by 2 per second. A mass of 0 leaves the velocity unchanged.
        b.acceleration = b.mass == 0.0f ? S3D{} : Scaled(b.force, 1.0f / b.mass);
        b.velocity = b.velocity + Scaled(b.acceleration, dt);
    }
    for (SBoneState& b : m_bones)
        if (b.enabled) MoveBone(b.index, Scaled(b.velocity, dt));
    ResolveGroupCollisions();
    // A step of no time has no speed to measure: the velocities stay as integrated.
    if (dt != 0.0f)
        for (SBoneState& b : m_bones) {
            if (!b.enabled) continue;
            // A move of 0.1 in 0.02 seconds gives a speed of 5.
            b.velocity = Scaled(Translation(b.world) - b.previousPosition, 1.0f / dt);
            if (b.collided) b.velocity = Scaled(b.velocity, b.collisionFactor);
        }
    for (SBoneState& b : m_bones) b.previousPosition = Translation(b.world);
}

// Moves a bone by turning its ancestors; its own rotation stays. The walk starts at the parent and
// ends at the first ancestor that is not enabled, so a bone directly under a disabled one turns
// nothing.
void CBoneSimulation::MoveBone(int32_t index, const S3D& displacement) {
    if (index < 0 || index >= GetBoneCount()) return;
    const SBoneState& bone = m_bones[static_cast<size_t>(index)];
    if (!bone.enabled) return;
    // Displacements from Step and from collisions both count from previousPosition, not from the
    // current world position.
    const S3D target = bone.previousPosition + displacement;
    const S3D end = Translation(bone.world);
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
        if (Length(end - target) <= kReachedDistance) return;
        for (int32_t j = bone.parentIndex; j != -1 && m_bones[static_cast<size_t>(j)].enabled;
             j = m_bones[static_cast<size_t>(j)].parentIndex) {
            SBoneState& joint = m_bones[static_cast<size_t>(j)];
            const S3D origin = S3D{}.TransformCoord(joint.world);
            SMatrix inverse;
            joint.world.Inverse(inverse);
            const S3D a = (end - origin).Normalize().TransformCoord(inverse).Normalize();
            const S3D b = (target - origin).Normalize().TransformCoord(inverse).Normalize();
            // For unit vectors at angle t, s is twice the cosine of t / 2, so the cross product
            // over s has length sin(t / 2) and s / 2 is the quaternion's w. At 90 degrees s is
            // 1.414 and both parts are 0.707. Exactly opposite directions give 0: no single axis
            // exists and the joint keeps its rotation.
            const float s = std::sqrt(2.0f * Dot(a, b) + 2.0f);
            if (s != 0.0f) {
                const S3D axis = Scaled(Cross(a, b), 1.0f / s);
                const SQuaternion r{axis.x, axis.y, axis.z, s / 2.0f};
                SQuaternion rotated = Multiply(joint.rotation, r);
                S3D angles;
                rotated.ToEulerDegrees(angles);
                // The limits bound the joint's whole rotation, not just this turn, in degrees for
                // each axis; equal limits pin that axis.
                angles.x = std::clamp(angles.x, joint.minimumAngles.x, joint.maximumAngles.x);
                angles.y = std::clamp(angles.y, joint.minimumAngles.y, joint.maximumAngles.y);
                angles.z = std::clamp(angles.z, joint.minimumAngles.z, joint.maximumAngles.z);
                joint.rotation.SetEulerDegrees(angles);
            }
            if (Length(end - target) <= kReachedDistance) break;
        }
    }
}

void CBoneSimulation::ResolveGroupCollisions() {
    for (SBoneState& b : m_bones) b.collided = false;
    const auto bones = GetBoneCount();
    auto valid = [&](int32_t i) { return i >= 0 && i < bones; };
    // Each group is tested against the next one in the list, so four groups make three tests and
    // their order counts. Writing k + 1 on the left keeps an empty list from wrapping the unsigned
    // size.
    for (size_t k = 0; k + 1 < m_groups.size(); ++k) {
        const SBoneGroup& a = m_groups[k];
        const SBoneGroup& b = m_groups[k + 1];
        if (a.kind != SBoneGroup::kSphere || b.kind != SBoneGroup::kSphere) continue;
        // A group on no bone has no place: the pair is skipped.
        if (!valid(a.boneIndex) || !valid(b.boneIndex)) continue;
        const S3D ca = a.centre.TransformCoord(m_bones[static_cast<size_t>(a.boneIndex)].world);
        const S3D cb = b.centre.TransformCoord(m_bones[static_cast<size_t>(b.boneIndex)].world);
        const float d = Length(ca - cb);
        if (d > a.radius + b.radius) continue;
        m_bones[static_cast<size_t>(a.boneIndex)].collided = true;
        m_bones[static_cast<size_t>(b.boneIndex)].collided = true;
        // Radii 2 and 3 at distance 4 overlap by 1, so the push is 1 long, pointing from b to a,
        // and goes to a's bone alone. Coinciding centres give no direction, hence a zero push.
        const S3D push = d == 0.0f ? S3D{} : Scaled(ca - cb, (a.radius + b.radius - d) / d);
        MoveBone(a.boneIndex, push);
    }
}

void CBoneSimulation::UpdateMatrices() {
    // m_order puts parents first, so a child multiplies by its parent's matrix of this update, not
    // of the last one.
    for (int32_t i : m_order) {
        SBoneState& b = m_bones[static_cast<size_t>(i)];
        SMatrix w = math3d::MakeMatrixFromQuaternionAndPosition(b.rotation, b.position);
        // Scale first (rows 0 to 2 scaled), then the offset on the translation row.
        for (int c = 0; c < 3; ++c) {
            w.m[0][c] *= b.scale.x;
            w.m[1][c] *= b.scale.y;
            w.m[2][c] *= b.scale.z;
        }
        // Added after the scaling and before the parent's matrix, so the offset is unscaled by its
        // own bone and lies in the parent's space.
        w.m[3][0] += b.offset.x;
        w.m[3][1] += b.offset.y;
        w.m[3][2] += b.offset.z;
        if (b.parentIndex != -1)
            MultiplyAffine(b.world, w, m_bones[static_cast<size_t>(b.parentIndex)].world);
        else
            b.world = w;
    }
    m_matrices.Resize(GetBoneCount());
    for (size_t i = 0; i < m_bones.size(); ++i) m_matrices[i] = m_bones[i].world;
}

}  // namespace plovengine
