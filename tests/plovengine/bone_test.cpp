// Bone settings and the bone simulation: ".bone" files read through the resource manager and saved
// beside the game, the faults that fail a setup, posing from a motion, the step of enabled bones
// and the sphere groups.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"
#include "plovengine/model/bonesimulation.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using math3d::S3D;
using math3d::SMatrix;
using plovengine::CBoneSimulation;
using plovengine::SBoneGroup;
using plovtest::Bon;
using plovtest::ModelTest;
using plovtest::Mot;

// Three bones: a root and two children of it ("a" at x, "b" below it).
constexpr char kModel[] = R"(pol 5
material "skin"
end
object "body" 0
  vertex 0 0 0 0 1
  vertex 10 0 0 1 1
  vertex 0 40 0 2 1
  uv 0 0
  face 0 1 2 normal 0 0 1
end
bone "root" 0 -1 0 0 0
bone "a" 1 0 40 0 0
bone "b" 2 0 40 -20 0
)";

// Two frames; every track moves and turns so that a bone left to its key shows it.
constexpr char kWalk[] = R"(mot 2
bone "root" 0 -1
key 1 2 3 0.9238795 0 0 0.3826834
key 1 2 3 0.9238795 0 0 0.3826834
bone "a" 1 0
key 40 0 0 0.9238795 0.3826834 0 0
key 40 0 0 0.9238795 0.3826834 0 0
bone "b" 2 0
key 40 -20 0 0.7071068 0 0.7071068 0
key 40 -20 0 0.7071068 0 0.7071068 0
)";

bool Near(const S3D& a, const S3D& b, float e = 1e-5f) {
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

bool Finite(const SMatrix& m) {
    for (const auto& row : m.m)
        for (float f : row)
            if (!std::isfinite(f)) return false;
    return true;
}

S3D Translation(const SMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

class BoneTest : public ModelTest {
protected:
    // The model "m" with the bone file (none when empty) and the motion "walk".
    bool Prepare(const std::string& bone, const std::string& pol = kModel) {
        std::vector<zpkpack::SEntry> entries = {plovtest::ZlbEntry("m\\walk.mot", Mot(kWalk))};
        if (!bone.empty()) entries.push_back(plovtest::ZlbEntry("m\\m.bone", Bon(bone)));
        model = Load(pol, "", entries);
        EXPECT_TRUE(model.IsValid());
        EXPECT_TRUE(motion.Load(*manager, "m", "walk"));
        return bones.Setup(model.Get(), *manager);
    }

    // Every bone holds its key of the motion.
    void ExpectBonesFollowTheMotion() {
        const auto pose = motion.GetPose(0);
        ASSERT_EQ(pose.size(), bones.GetBones().size());
        for (size_t i = 0; i < pose.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& b = bones.GetBones()[i];
            EXPECT_EQ(b.rotation.x, pose[i].rotation.x);
            EXPECT_EQ(b.rotation.y, pose[i].rotation.y);
            EXPECT_EQ(b.rotation.z, pose[i].rotation.z);
            EXPECT_EQ(b.rotation.w, pose[i].rotation.w);
            EXPECT_TRUE(b.position == pose[i].position);
        }
    }

    common::CInterfacePtr<plovengine::CPolyData> model;
    plovengine::CMotionDataRef motion;
    CBoneSimulation bones;
};

constexpr char kSettings[] = R"(bon
bone 1 -10 -20 -30 10 20 30 0.25 2 0.5
bone 0
bone 7 -1 -2 -3 1 2 3 0.75 0 0.125
group 0 1 2 3 4 5 6 0.5 1 3 1 3
group 1 0 0 0 0 1 0 0.2 2
)";

// What SaveBoneFile writes for kSettings: enabled as 1 or 0, the members as read.
constexpr char kSettingsSaved[] = R"(bon
bone 1 -10 -20 -30 10 20 30 0.25 2 0.5
bone 0
bone 1 -1 -2 -3 1 2 3 0.75 0 0.125
group 0 1 2 3 4 5 6 0.5 1 1 3
group 1 0 0 0 0 1 0 0.2 2
)";

TEST_F(BoneTest, SettingsReadSaveAndReadAgain) {
    ASSERT_TRUE(Prepare(kSettings));
    EXPECT_EQ(bones.GetBoneFilePath(), "m\\m.bone");
    EXPECT_TRUE(bones.IsEnabled());
    ASSERT_EQ(bones.GetBoneCount(), 3);
    const auto& b = bones.GetBones();
    EXPECT_TRUE(b[0].enabled);
    EXPECT_FALSE(b[1].enabled);
    EXPECT_TRUE(b[2].enabled);  // any value but 0
    EXPECT_TRUE(b[0].minimumAngles == (S3D{-10, -20, -30}));
    EXPECT_TRUE(b[0].maximumAngles == (S3D{10, 20, 30}));
    EXPECT_EQ(b[0].damping, 0.25f);
    EXPECT_EQ(b[0].mass, 2.0f);
    EXPECT_EQ(b[0].collisionFactor, 0.5f);
    EXPECT_EQ(b[1].damping, 0.5f);  // the defaults the description writes
    ASSERT_EQ(bones.GetGroups().size(), 2u);
    const SBoneGroup& g = bones.GetGroups()[0];
    EXPECT_EQ(g.members, (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(g.centre == (S3D{1, 2, 3}));
    EXPECT_TRUE(g.second == (S3D{4, 5, 6}));
    EXPECT_EQ(g.radius, 0.5f);
    EXPECT_EQ(g.boneIndex, 1);
    EXPECT_EQ(bones.GetGroups()[1].kind, SBoneGroup::kCapsule);

    // Saved relative to the current folder, not into the archive or the debug folder.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    std::filesystem::create_directories(N("m"));
    const bool written = bones.SaveBoneFile();
    std::filesystem::current_path(saved);
    ASSERT_TRUE(written);
    const std::string bytes = Slurp(N("m/m.bone"));
    const std::vector<uint8_t> expected = Bon(kSettingsSaved);
    EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));

    CBoneSimulation again;
    ASSERT_TRUE(again.Setup(model.Get(), *manager));
    ASSERT_TRUE(again.ReadBoneFileImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(again.MakeBoneFileImage(), bones.MakeBoneFileImage());
}

// Random settings and groups: the image reads into fresh bones and makes the same image again.
TEST_F(BoneTest, RandomSettingsReadBackTheSame) {
    ASSERT_TRUE(Prepare(kSettings));
    std::mt19937 random(133);
    const auto number = [&] { return static_cast<float>(static_cast<int32_t>(random() % 20001) - 10000) / 64.0f; };
    const auto vector = [&] { return S3D{number(), number(), number()}; };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        CBoneSimulation written;
        ASSERT_TRUE(written.Setup(model.Get(), *manager));
        for (auto& b : written.GetBones()) {
            b.enabled = random() % 2;
            b.minimumAngles = vector();
            b.maximumAngles = vector();
            b.damping = number();
            b.mass = number();
            b.collisionFactor = number();
        }
        const size_t groups = round == 0 ? CBoneSimulation::kMaxGroups - written.GetGroups().size() : random() % 20;
        for (size_t g = 0; g < groups; ++g) {
            SBoneGroup group;
            group.kind = static_cast<int32_t>(random() % 2);
            group.centre = vector();
            group.second = vector();
            group.radius = number();
            group.boneIndex = static_cast<int32_t>(random() % 4) - 1;
            for (int n = static_cast<int>(random() % 6); n > 0; --n)
                group.members.push_back(static_cast<int32_t>(random() % 3));
            written.AddGroup(group);
        }
        const std::vector<uint8_t> image = written.MakeBoneFileImage();
        CBoneSimulation read;
        ASSERT_TRUE(read.Setup(model.Get(), *manager));
        ASSERT_TRUE(read.ReadBoneFileImage(image.data(), image.size()));
        EXPECT_TRUE(read.MakeBoneFileImage() == image);
    }
}

// A chain of bones one past what a file simulates: with all of them simulated the save writes
// nothing (the load would refuse the file), with one fewer the file loads back.
TEST_F(BoneTest, MoreSimulatedBonesThanAFileHoldsAreNotSaved) {
    std::string pol = std::string(kModel).substr(0, std::string(kModel).find("bone \""));
    const int32_t count = CBoneSimulation::kMaxSimulatedBones + 1;
    for (int32_t i = 0; i < count; ++i)
        pol += "bone \"b" + std::to_string(i) + "\" " + std::to_string(i) + " " + std::to_string(i - 1) + " 0 1 0\n";
    ASSERT_TRUE(Prepare("", pol));
    ASSERT_EQ(bones.GetBoneCount(), count);
    for (auto& b : bones.GetBones()) b.enabled = true;
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    std::filesystem::create_directories(N("m"));
    std::string trace;
    platform::SetDebuggerCapture(&trace);
    const bool tooMany = bones.SaveBoneFile();
    platform::SetDebuggerCapture(nullptr);
    bones.GetBones().back().enabled = false;
    const bool fitting = bones.SaveBoneFile();
    std::filesystem::current_path(saved);
    EXPECT_FALSE(tooMany);
    EXPECT_NE(trace.find("not written"), std::string::npos) << trace;
    ASSERT_TRUE(fitting);
    const std::string bytes = Slurp(N("m/m.bone"));
    CBoneSimulation again;
    ASSERT_TRUE(again.Setup(model.Get(), *manager));
    ASSERT_TRUE(again.ReadBoneFileImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(again.MakeBoneFileImage() == bones.MakeBoneFileImage());
}

TEST_F(BoneTest, AFailedSaveKeepsTheOldFileWhole) {
    ASSERT_TRUE(Prepare(kSettings));
    Touch("m/m.bone", "the old file");
    // The replacement is written beside the file first; the disk gives out halfway through it.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    platform::files::SetWriteFaultForTests(4);
    const bool written = bones.SaveBoneFile();
    platform::files::SetWriteFaultForTests(-1);
    std::filesystem::current_path(saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(Slurp(N("m/m.bone")), "the old file");
}

TEST_F(BoneTest, FilesThatDoNotReadFailTheSetupAndBonesFollowTheMotion) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong magic", "bon\nmagic \"BOM\"\nbone 1\nbone 1\nbone 1\n"},
        {"version 1", "bon\nversion 1\nbone 1\nbone 1\nbone 1\n"},
        {"one bone more", "bon\nbonecount 4\nbone 1\nbone 1\nbone 1\n"},
        {"one bone less", "bon\nbone 1\nbone 1\n"},
        // Every settings record read, the group cut short.
        {"short group", "bon\nbone 1\nbone 1\nbone 1\ngroup 0 0 0 0 0 0 0 1 0\ncut 150\n"},
        {"short records", "bon\nbone 1\nbone 1\nbone 1\ncut 60\n"},
        {"huge group count", "bon\nbone 1\nbone 1\nbone 1\ngroupcount 2147483647\n"},
        {"huge member count", "bon\nbone 1\nbone 1\nbone 1\ngroup 0 0 0 0 0 0 0 1 0 2\nmembercount 2147483647\n"},
        {"negative member count", "bon\nbone 1\nbone 1\nbone 1\ngroup 0 0 0 0 0 0 0 1 0\nmembercount -1\n"},
    };
    for (const auto& [name, bone] : cases) {
        SCOPED_TRACE(name);
        const bool ok = Prepare(bone);
        if (std::string(name) == "negative member count") {
            // No members is a group without members.
            EXPECT_TRUE(ok);
            ASSERT_EQ(bones.GetGroups().size(), 1u);
            EXPECT_TRUE(bones.GetGroups()[0].members.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(bones.IsEnabled());
        EXPECT_EQ(bones.GetBoneCount(), 3);
        EXPECT_TRUE(bones.GetGroups().empty());
        bones.UpdateFromMotion(0.5f, motion, 16);
        bones.UpdateFromMotion(1.0f, motion, 16);
        ExpectBonesFollowTheMotion();
    }
}

TEST_F(BoneTest, ModelsWithoutBonesOrWithParentLoops) {
    constexpr char kNoBones[] =
        "pol 5\nmaterial \"m\"\nend\nobject \"o\" 0\nvertex 0 0 0\nvertex 1 0 0\n"
        "vertex 0 1 0\nuv 0 0\nface 0 1 2\nend\n";
    EXPECT_TRUE(Prepare("", kNoBones));
    EXPECT_EQ(bones.GetBoneCount(), 0);
    EXPECT_FALSE(bones.IsEnabled());
    bones.UpdateFromMotion(1, motion, 16);
    EXPECT_EQ(bones.GetBoneMatrices().GetCount(), 0);

    // "a" and "b" name each other as parent.
    constexpr char kLoop[] =
        "pol 5\nmaterial \"m\"\nend\nobject \"o\" 0\nvertex 0 0 0 0 1\nvertex 1 0 0 0 1\n"
        "vertex 0 1 0 0 1\nuv 0 0\nface 0 1 2\nend\nbone \"root\" 0 -1 0 0 0\n"
        "bone \"a\" 1 2 0 0 0\nbone \"b\" 2 1 0 0 0\n";
    EXPECT_FALSE(Prepare("", kLoop));
    EXPECT_EQ(bones.GetBoneCount(), 0);
    constexpr char kSelf[] =
        "pol 5\nmaterial \"m\"\nend\nobject \"o\" 0\nvertex 0 0 0 0 1\nvertex 1 0 0 0 1\n"
        "vertex 0 1 0 0 1\nuv 0 0\nface 0 1 2\nend\nbone \"root\" 0 0 0 0 0\n";
    EXPECT_FALSE(Prepare("", kSelf));
    EXPECT_FALSE(bones.Setup(nullptr, *manager));
}

TEST_F(BoneTest, WithoutEnabledBonesEachTakesItsKeyThroughTheTree) {
    ASSERT_TRUE(Prepare(""));  // no bone file: defaults
    EXPECT_FALSE(bones.IsEnabled());
    bones.UpdateFromMotion(1, motion, 16);
    EXPECT_TRUE(bones.IsPosed());
    ExpectBonesFollowTheMotion();
    const auto pose = motion.GetPose(1);
    const SMatrix root = math3d::MakeMatrixFromQuaternionAndPosition(pose[0].rotation, pose[0].position);
    SMatrix a;
    SMatrix::Multiply(a, math3d::MakeMatrixFromQuaternionAndPosition(pose[1].rotation, pose[1].position), root);
    ASSERT_EQ(bones.GetBoneMatrices().GetCount(), 3);
    EXPECT_TRUE(*bones.GetBoneMatrices().GetMatrix(0) == root);
    EXPECT_TRUE(*bones.GetBoneMatrices().GetMatrix(1) == a);
    EXPECT_EQ(bones.GetBoneMatrices().GetMatrix(3), nullptr);

    // Scale and offset of a frame enter the bone's own matrix (scale first, offset last).
    bones.GetBones()[0].scale = {2, 2, 2};
    bones.GetBones()[0].offset = {0, 1, 0};
    bones.UpdateFromMotion(1, motion, 16);
    SMatrix scaled;
    SMatrix::Multiply(scaled, math3d::MakeScaleMatrix(2, 2, 2), root);
    SMatrix::Multiply(scaled, scaled, math3d::MakeTranslationMatrix(0, 1, 0));
    EXPECT_TRUE(*bones.GetBoneMatrices().GetMatrix(0) == scaled);
    bones.ResetBoneTransforms();
    EXPECT_TRUE(bones.GetBones()[0].scale == (S3D{1, 1, 1}));
    EXPECT_TRUE(bones.GetBones()[0].offset == S3D{});
}

TEST_F(BoneTest, ALoneEnabledBoneTurnsNothingButKeepsItsVelocity) {
    ASSERT_TRUE(Prepare("bon\nbone 0\nbone 1\nbone 0\n"));
    bones.UpdateFromMotion(0, motion, 100);
    const auto pose = motion.GetPose(0);
    // The first frame: the matrices were still the identities, so nothing moved.
    EXPECT_TRUE(bones.GetBones()[1].velocity == S3D{});
    EXPECT_TRUE(Near(bones.GetBones()[1].acceleration, {0, -9.8f, 0}));
    const S3D placed = Translation(*bones.GetBoneMatrices().GetMatrix(1));
    bones.UpdateFromMotion(0, motion, 100);
    // Re-estimated from where the first frame put it: 0.1 s from the origin.
    EXPECT_TRUE(Near(bones.GetBones()[1].velocity, {placed.x * 10, placed.y * 10, placed.z * 10}, 1e-4f));
    const S3D v = bones.GetBones()[1].velocity;
    bones.UpdateFromMotion(0, motion, 100);
    // Gravity and the damping of that velocity were integrated; nothing moved since.
    EXPECT_TRUE(Near(bones.GetBones()[1].acceleration, {-0.5f * v.x, -9.8f - 0.5f * v.y, -0.5f * v.z}, 1e-4f));
    EXPECT_TRUE(Near(bones.GetBones()[1].velocity, S3D{}, 1e-4f));
    // The root is disabled: the chain ends at once and the root keeps its key.
    EXPECT_EQ(bones.GetBones()[0].rotation.z, pose[0].rotation.z);
    EXPECT_EQ(bones.GetBones()[0].rotation.w, pose[0].rotation.w);
}

TEST_F(BoneTest, AZeroStepKeepsTheVelocities) {
    ASSERT_TRUE(Prepare("bon\nbone 1\nbone 1\nbone 0\n"));
    bones.UpdateFromMotion(0, motion, 16);
    bones.GetBones()[1].velocity = {1, 2, 3};
    bones.UpdateFromMotion(0, motion, 0);
    EXPECT_TRUE(bones.GetBones()[1].velocity == (S3D{1, 2, 3}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Finite(*bones.GetBoneMatrices().GetMatrix(i)));
}

class BoneGroupTest : public BoneTest {
protected:
    // The root at the origin, "a" at (1, 0, 0), "b" at (1, -0.5, 0); root and "a" enabled, the
    // root's turn about z limited to what points "a" at (1, 0.1, 0).
    void Place() {
        ASSERT_TRUE(Prepare(""));
        auto& b = bones.GetBones();
        b[1].position = {1, 0, 0};
        b[2].position = {1, -0.5f, 0};
        bones.UpdateMatrices();
        for (auto& bone : b) bone.previousPosition = Translation(bone.world);
        b[0].enabled = b[1].enabled = true;
        limit = std::atan(0.1f) * math3d::kRadToDeg;
        b[0].minimumAngles.z = 0;
        b[0].maximumAngles.z = limit;
    }
    static SBoneGroup Sphere(int32_t bone, float radius, S3D centre = {}) {
        SBoneGroup g;
        g.boneIndex = bone;
        g.radius = radius;
        g.centre = centre;
        return g;
    }
    float limit = 0;
};

TEST_F(BoneGroupTest, OverlappingNeighboursPushTheFirstBoneAway) {
    Place();
    // Centres 0.5 apart, radii 0.3 each: 0.1 of overlap, along +y from "b" to "a".
    bones.AddGroup(Sphere(1, 0.3f));
    bones.AddGroup(Sphere(2, 0.3f));
    bones.ResolveGroupCollisions();
    EXPECT_TRUE(bones.GetBones()[1].collided);
    EXPECT_TRUE(bones.GetBones()[2].collided);
    EXPECT_FALSE(bones.GetBones()[0].collided);
    bones.UpdateMatrices();
    // "a" now points at its old place moved by 0.1 along +y.
    const S3D a = Translation(*bones.GetBoneMatrices().GetMatrix(1));
    EXPECT_TRUE(Near(a, S3D{1, 0.1f, 0}.Normalize(), 1e-4f)) << a.x << " " << a.y;
}

TEST_F(BoneGroupTest, OnlyConsecutiveSpheresOnBonesAreTested) {
    struct SCase {
        const char* name;
        std::vector<SBoneGroup> groups;
    };
    SBoneGroup capsule = Sphere(2, 0.3f);
    capsule.kind = SBoneGroup::kCapsule;
    const std::vector<SCase> cases = {
        // Groups 0 and 2 overlap; group 1 is far from both.
        {"groups 0 and 2", {Sphere(1, 0.3f), Sphere(0, 0.1f, {0, 100, 0}), Sphere(2, 0.3f)}},
        {"a capsule", {Sphere(1, 0.3f), capsule}},
        {"a group on no bone", {Sphere(1, 0.3f), Sphere(-1, 5)}},
        {"a group past the bones", {Sphere(7, 5), Sphere(1, 0.3f)}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Place();
        for (const SBoneGroup& g : c.groups) bones.AddGroup(g);
        const auto before = bones.GetBones()[0].rotation;
        bones.ResolveGroupCollisions();
        for (const auto& b : bones.GetBones()) EXPECT_FALSE(b.collided);
        EXPECT_EQ(bones.GetBones()[0].rotation.z, before.z);
    }
}

TEST_F(BoneGroupTest, AddGroupSortsTheMembers) {
    Place();
    SBoneGroup g = Sphere(1, 1);
    g.members = {3, 1, 3, 0};
    bones.AddGroup(g);
    EXPECT_EQ(bones.GetGroups()[0].members, (std::vector<int32_t>{0, 1, 3}));
}

}  // namespace
