// An instance's bone settings and bone groups, read, edited and saved to its bone file; the world
// position of a point on a bone; and the debug line records of a line-list instance (free lines,
// a skeleton, the bone groups). Values are stored unchecked.
#include "plovengine/scene/debuglines.h"
#include "plovengine/script/scriptcommon.h"

namespace plovengine::script {
namespace {

using math3d::S3D;

// Bone record n of the instance's bone simulation; null when either is missing.
SBoneState* Bone(const Args& args, size_t i = 2) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, i);
    // The sign is tested before the cast because -1 would become a huge unsigned index. With 20
    // bones, 0 to 19 pass and 20 gives null.
    if (!instance || n < 0 || n >= instance->Bones().GetBoneCount()) return nullptr;
    return &instance->Bones().GetBones()[static_cast<size_t>(n)];
}

// Group record n of the instance; null when the instance is missing or n is outside the list. The
// pointer leads into the list itself, so it must not be kept across AddBoneGroup or
// RemoveBoneGroup, which change that list.
SBoneGroup* Group(const Args& args, size_t i = 2) {
    CInstance* instance = Instance(args);
    const int32_t n = Int(args, i);
    if (!instance || n < 0 || static_cast<size_t>(n) >= instance->Bones().GetGroups().size()) return nullptr;
    return &instance->Bones().GetGroups()[static_cast<size_t>(n)];
}

// Three arguments in a row as x, y and z: Point(args, 3) reads arguments 3, 4 and 5.
S3D Point(const Args& args, size_t i) { return {Float(args, i), Float(args, i + 1), Float(args, i + 2)}; }

// True whenever the instance exists; the point comes back unchanged without a model or bone.
void GetBoneWorldPosition(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (!instance) {
        result.InitBool(false);
        return;
    }
    // Argument 2 is the bone and 3 to 5 are the point. The qualified name picks the engine's
    // function rather than this script function of the same name.
    const S3D p = plovengine::GetBoneWorldPosition(*instance, Point(args, 3), Int(args, 2));
    // The result is what WriteRefFloats answers for the three references starting at argument 6.
    result.InitBool(WriteRefFloats(args, 6, {p.x, p.y, p.z}));
}

// The stored bone-file path (the model's path with ".bone" for its extension), relative to the
// current folder.
void SaveBoneFile(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // The tests run left to right: without an instance or a stored path no save is tried, and
    // otherwise the answer is that of the save itself.
    result.InitBool(instance && !instance->Bones().GetBoneFilePath().empty() && instance->Bones().SaveBoneFile());
}

// A missing bone and a bone that is switched off both give false.
void IsBoneSimulated(CHLLValue& result, Args& args) {
    const SBoneState* bone = Bone(args);
    result.InitBool(bone && bone->enabled);
}

// The result tells whether the bone exists, not its new state: switching a bone off gives true.
void SetBoneSimulated(CHLLValue& result, Args& args) {
    SBoneState* bone = Bone(args);
    if (bone) bone->enabled = Bool(args, 3);
    result.InitBool(bone != nullptr);
}

void GetBoneRotation(CHLLValue& result, Args& args) {
    const SBoneState* bone = Bone(args);
    S3D angles;
    // The stored rotation is turned into Euler angles in degrees here, so the script does not see
    // its internal form.
    if (bone) bone->rotation.ToEulerDegrees(angles);
    // The bone is tested first, so the angles are not written out when there was no rotation to
    // fill them from.
    result.InitBool(bone && WriteRefFloats(args, 3, {angles.x, angles.y, angles.z}));
}

// The member is a template argument, so one body serves both angle limits and each instantiation
// is still a plain function that fits a row of kRows.
template <S3D SBoneState::*Member>
void GetBoneVector(CHLLValue& result, Args& args) {
    const SBoneState* bone = Bone(args);
    result.InitBool(bone && WriteRefFloats(args, 3, {(bone->*Member).x, (bone->*Member).y, (bone->*Member).z}));
}

// Replaces the whole vector from arguments 3 to 5; a single component cannot be set alone. To
// change one, read the vector with the matching getter first and pass the other two back.
template <S3D SBoneState::*Member>
void SetBoneVector(CHLLValue& result, Args& args) {
    SBoneState* bone = Bone(args);
    if (bone) bone->*Member = Point(args, 3);
    result.InitBool(bone != nullptr);
}

// Serves mass, damping and collisionFactor; the result is false when there is no such bone and
// nothing was stored.
template <float SBoneState::*Member>
void SetBoneFloat(CHLLValue& result, Args& args) {
    SBoneState* bone = Bone(args);
    if (bone) bone->*Member = Float(args, 3);
    result.InitBool(bone != nullptr);
}

// The value itself is the result, so a missing bone reads as 0, just like a stored 0.
template <float SBoneState::*Member>
void GetBoneFloat(CHLLValue& result, Args& args) {
    const SBoneState* bone = Bone(args);
    result.InitFloat(bone ? bone->*Member : 0.0f);
}

// Valid group indices run from 0 to this count less one: a count of 3 means 0, 1 and 2. A missing
// instance counts as 0 groups.
void GetBoneGroupCount(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    result.InitInt(instance ? static_cast<int32_t>(instance->Bones().GetGroups().size()) : 0);
}

// A missing group reads as -1 here, not 0 as in the float getters. SetGroupInt can store -1 too,
// so the value alone does not prove that the group is missing.
template <int32_t SBoneGroup::*Member>
void GetGroupInt(CHLLValue& result, Args& args) {
    const SBoneGroup* group = Group(args);
    result.InitInt(group ? group->*Member : -1);
}

template <int32_t SBoneGroup::*Member>
void SetGroupInt(CHLLValue& result, Args& args) {
    SBoneGroup* group = Group(args);
    if (group) group->*Member = Int(args, 3);
    result.InitBool(group != nullptr);
}

// The outputs are the references at arguments 3 to 5; the group is tested before its members are
// read.
template <S3D SBoneGroup::*Member>
void GetGroupPoint(CHLLValue& result, Args& args) {
    const SBoneGroup* group = Group(args);
    result.InitBool(group && WriteRefFloats(args, 3, {(group->*Member).x, (group->*Member).y, (group->*Member).z}));
}

template <S3D SBoneGroup::*Member>
void SetGroupPoint(CHLLValue& result, Args& args) {
    SBoneGroup* group = Group(args);
    if (group) group->*Member = Point(args, 3);
    result.InitBool(group != nullptr);
}

// A radius of 0 is also what a newly added group has, so 0 does not tell a missing group from a
// new one.
void GetBoneGroupRadius(CHLLValue& result, Args& args) {
    const SBoneGroup* group = Group(args);
    result.InitFloat(group ? group->radius : 0.0f);
}

void SetBoneGroupRadius(CHLLValue& result, Args& args) {
    SBoneGroup* group = Group(args);
    if (group) group->radius = Float(args, 3);
    result.InitBool(group != nullptr);
}

// Appended with the defaults (sphere, points at the origin, radius 0, no bone).
void AddBoneGroup(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // The new group goes to the end, so its index is the count before the call: with 2 groups
    // present it becomes group 2. The result is a boolean, so a script takes the index from
    // GetBoneGroupCount.
    if (instance) instance->Bones().GetGroups().emplace_back();
    result.InitBool(instance != nullptr);
}

// The later groups move down by one.
void RemoveBoneGroup(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // Group tests both the instance and the index, so inside the branch the instance is not null
    // and the iterator given to erase is a valid one.
    const bool ok = Group(args) != nullptr;
    if (ok) {
        auto& groups = instance->Bones().GetGroups();
        // Removing group 1 of 4 makes the old 2 and 3 into 1 and 2. A script that removes several
        // should go from the highest index down.
        groups.erase(groups.begin() + Int(args, 2));
    }
    result.InitBool(ok);
}

// True for an instance whose list was already empty.
void ClearInstanceLines(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    if (instance) instance->DebugLines().clear();
    result.InitBool(instance != nullptr);
}

void AddInstanceLine(CHLLValue& result, Args& args) {
    CInstance* instance = Instance(args);
    // Arguments 2 to 4 are the first point with its value in 5, and 6 to 8 the second point with
    // its value in 9. The casts keep the bits, so -1 is stored as 0xFFFFFFFF; without them the
    // braces would reject the signed value as narrowing.
    if (instance)
        instance->DebugLines().push_back(
            {Point(args, 2), static_cast<uint32_t>(Int(args, 5)), Point(args, 6), static_cast<uint32_t>(Int(args, 9))});
    result.InitBool(instance != nullptr);
}

// Arguments: layer, line instance, model instance, then the two marked bones or groups.
CInstance* SecondInstance(const Args& args) {
    // The model is looked up in the layer given by argument 0, by the index in argument 2.
    CApp* app = App();
    return app ? app->GetInstance(Int(args, 0), Int(args, 2)) : nullptr;
}

void DrawSkeletonLines(CHLLValue& result, Args& args) {
    CInstance* lines = Instance(args);
    CInstance* model = SecondInstance(args);
    // Here the engine's own answer is passed on, so false can also mean that it refused the
    // drawing.
    result.InitBool(lines && model && plovengine::DrawSkeletonLines(*lines, *model, Int(args, 3), Int(args, 4)));
}

void DrawBoneGroupLines(CHLLValue& result, Args& args) {
    CInstance* lines = Instance(args);
    CInstance* model = SecondInstance(args);
    // Unlike the skeleton, the result here says no more than that both instances exist.
    if (lines && model) plovengine::DrawBoneGroupLines(*lines, *model, Int(args, 3), Int(args, 4));
    result.InitBool(lines && model);
}

// Pairs each function's identifier with its body. Some names differ from the fields behind them:
// drag is damping, contact damping is collisionFactor, and points P and Q are centre and second. A
// getter and its setter must name the same member.
constexpr SBodyRow kRows[] = {
    {kGetBoneWorldPosition, GetBoneWorldPosition},
    {kSaveBoneFile, SaveBoneFile},
    {kIsBoneSimulated, IsBoneSimulated},
    {kSetBoneSimulated, SetBoneSimulated},
    {kGetBoneRotation, GetBoneRotation},
    {kGetBoneAngleMin, GetBoneVector<&SBoneState::minimumAngles>},
    {kGetBoneAngleMax, GetBoneVector<&SBoneState::maximumAngles>},
    {kSetBoneAngleMin, SetBoneVector<&SBoneState::minimumAngles>},
    {kSetBoneAngleMax, SetBoneVector<&SBoneState::maximumAngles>},
    {kSetBoneMass, SetBoneFloat<&SBoneState::mass>},
    {kSetBoneDrag, SetBoneFloat<&SBoneState::damping>},
    {kSetBoneContactDamping, SetBoneFloat<&SBoneState::collisionFactor>},
    {kGetBoneMass, GetBoneFloat<&SBoneState::mass>},
    {kGetBoneDrag, GetBoneFloat<&SBoneState::damping>},
    {kGetBoneContactDamping, GetBoneFloat<&SBoneState::collisionFactor>},
    {kGetBoneGroupCount, GetBoneGroupCount},
    {kGetBoneGroupType, GetGroupInt<&SBoneGroup::kind>},
    {kGetBoneGroupPointP, GetGroupPoint<&SBoneGroup::centre>},
    {kGetBoneGroupPointQ, GetGroupPoint<&SBoneGroup::second>},
    {kGetBoneGroupRadius, GetBoneGroupRadius},
    {kGetBoneGroupBone, GetGroupInt<&SBoneGroup::boneIndex>},
    {kSetBoneGroupType, SetGroupInt<&SBoneGroup::kind>},
    {kSetBoneGroupPointP, SetGroupPoint<&SBoneGroup::centre>},
    {kSetBoneGroupPointQ, SetGroupPoint<&SBoneGroup::second>},
    {kSetBoneGroupRadius, SetBoneGroupRadius},
    {kSetBoneGroupBone, SetGroupInt<&SBoneGroup::boneIndex>},
    {kAddBoneGroup, AddBoneGroup},
    {kRemoveBoneGroup, RemoveBoneGroup},
    {kClearInstanceLines, ClearInstanceLines},
    {kAddInstanceLine, AddInstanceLine},
    {kDrawSkeletonLines, DrawSkeletonLines},
    {kDrawBoneGroupLines, DrawBoneGroupLines},
};

}  // namespace

// The span refers to the table without copying it; the table has static storage, so the span stays
// valid for the whole run.
std::span<const SBodyRow> BoneBodies() { return kRows; }

}  // namespace plovengine::script
