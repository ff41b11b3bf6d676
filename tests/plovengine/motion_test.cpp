// Motions read through the resource manager: the file, poses, parents, the extra data of the
// model's EX tree, sharing, the motion slot and the faults that fail a file.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "plovengine/resource/extextreload.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using plovtest::J;
using plovtest::ModelTest;
using plovtest::Mot;

// Three frames of one bone moving along x, turning about z at the last frame.
constexpr char kThreeFrames[] = R"(mot 3
bone "hip" 1 -1
key 0 0 0
key 10 0 0
key 20 0 0 0 0 0 1
bone "leg" 2 1
)";

// Archives here hold a motion and, when wanted, the EX text, but no polygon file, so these loads
// do not lean on the model itself.
class MotionTest : public ModelTest {
protected:
    // The text goes through Mot, so its bytes are what plovpack would write. Each call opens a new
    // archive and manager, which gives the fault cases below a fresh motion cache. The result is
    // returned unchecked because a null pointer is the expected answer for a bad file.
    common::CInterfacePtr<plovengine::CMotionData> LoadMotion(const std::string& mot, const std::string& ex = "") {
        std::vector<zpkpack::SEntry> entries = {plovtest::ZlbEntry("m\\walk.mot", Mot(mot))};
        if (!ex.empty()) {
            // The EX text is stored as the plain text and as the .ex form, the same pair OpenModel
            // writes for a model.
            entries.push_back({"m\\m.txtex", plovtest::Bytes(ex)});
            entries.push_back({"m\\m.txtex.ex", plovtest::EXBytes(ex)});
        }
        Open(entries, false);
        return manager->GetMotionData("m", "walk");
    }
};

TEST_F(MotionTest, PosesBetweenFrames) {
    auto motion = LoadMotion(kThreeFrames);
    ASSERT_TRUE(motion.IsValid());
    EXPECT_EQ(motion->GetFrameCount(), 3);
    ASSERT_EQ(motion->GetTrackCount(), 2);
    // The file names the parent by id: "leg" asks for id 1, which is "hip" at index 0. A track
    // keeps the index, not the id.
    EXPECT_EQ(motion->GetTracks()[1].parentIndex, 0);
    // Times are in frames. 1.25 lies a quarter of the way from 10 to 20, giving 12.5; times before
    // frame 0 or past frame 2 hold the nearest end key. x is in the description's units, and the
    // pose gives it times 0.0254.
    struct SCase {
        float time;
        float x;
    } cases[] = {{-1, 0}, {0, 0}, {0.5f, 5}, {1.25f, 12.5f}, {2.5f, 20}, {100, 20}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.time);
        const auto pose = motion->GetPose(c.time);
        ASSERT_EQ(pose.size(), 2u);
        EXPECT_FLOAT_EQ(pose[0].position.x, c.x * 0.0254f);
        // The default keys written for the second bone: identity at the origin.
        EXPECT_EQ(pose[1].rotation.w, 1.0f);
    }
    // Frame 2 stores (w, x, y, z) = (0, 0, 0, 1): half a turn about z.
    EXPECT_EQ(motion->GetPose(2.5f)[0].rotation.z, 1.0f);
    EXPECT_EQ(motion->GetPose(2.5f)[0].rotation.w, 0.0f);
}

TEST_F(MotionTest, ZeroFramesLoadAndPoseDefaults) {
    auto motion = LoadMotion("mot 0\nbone \"hip\" 1 -1\n");
    ASSERT_TRUE(motion.IsValid());
    EXPECT_TRUE(motion->GetTracks()[0].keys.empty());
    for (float t : {0.0f, 1.5f}) {
        const auto pose = motion->GetPose(t);
        ASSERT_EQ(pose.size(), 1u);
        EXPECT_EQ(pose[0].rotation.w, 1.0f);
        EXPECT_EQ(pose[0].position.x, 0.0f);
    }
    std::vector<math3d::SMatrix> matrices;
    // Frames 3 and 1 do not exist in a motion without keys, and the blend must still give one
    // default matrix per bone.
    plovengine::CMotionData::ComputeBlendedMatrices(*motion.Get(), 3, *motion.Get(), 1, 0.5f, matrices);
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0], math3d::SMatrix());
}

TEST_F(MotionTest, FaultyFilesFail) {
    const std::string cases[] = {
        "mot 1\nversion 1\nbone \"a\" 1 -1\n",
        "mot 1\nmagic \"MOT\" nonul\nbone \"a\" 1 -1\n",
        "mot 1\nmagic \"MOV\"\nbone \"a\" 1 -1\n",
        "mot -1\nbone \"a\" 1 -1\n",
        "mot 1\nbonecount -1\n",
        // 2^31 - 1 bones in a 20-byte file: refused before any track is made (the tests cap
        // allocations at 256 MiB).
        "mot 0\nbonecount 2147483647\nbone \"abc\" 1 -1\ncut 20\n",
        // One frame short of the promise.
        "mot 2\nbone \"a\" 1 -1\ncut 86\n",
        "mot 1\nbonecount 2\nbone \"a\" 1 -1\n",
    };
    for (const std::string& mot : cases) {
        SCOPED_TRACE(mot);
        // A refused file must leave no entry in the cache as well as return null.
        EXPECT_TRUE(LoadMotion(mot).IsNull());
        EXPECT_EQ(manager->GetMotionCache().GetCount(), 0u);
    }
    // Checks that "cut 20" really gave a 20-byte file, so the huge count is far beyond what the
    // data can hold.
    EXPECT_EQ(Mot(cases[5]).size(), 20u);
    // These faults show up as a null motion alone; nothing is reported.
    EXPECT_TRUE(Notices().empty());
}

TEST_F(MotionTest, ParentsResolveToTheFirstMatchAndLoopsAreCut) {
    // A bone line gives name, id and parent id. "b" and "d" share id 2, so the parent of "a" must
    // be index 1, the first match, and not 3. "c" names an id that no bone has, and "e" names
    // itself; both end up as roots.
    auto motion = LoadMotion(R"(mot 1
bone "a" 1 2
key 1 0 0
bone "b" 2 1
key 0 1 0
bone "c" 3 7
bone "d" 2 -1
bone "e" 5 5
)");
    ASSERT_TRUE(motion.IsValid());
    const auto& tracks = motion->GetTracks();
    // a -> b -> a is a loop: the link that closes it (b's) is cut.
    EXPECT_EQ(tracks[0].parentIndex, 1);
    EXPECT_EQ(tracks[1].parentIndex, -1);
    EXPECT_EQ(tracks[2].parentIndex, -1);
    EXPECT_EQ(tracks[4].parentIndex, -1);
    std::vector<math3d::SMatrix> matrices;
    // Walking up the parents ends because the loop was cut on loading; with both links kept, "a"
    // and "b" would lead to each other without end.
    plovengine::CMotionData::ComputeBlendedMatrices(*motion.Get(), 0, *motion.Get(), 0, 0, matrices);
    ASSERT_EQ(matrices.size(), 5u);
    // a's world position: its own (1, 0, 0) plus b's (0, 1, 0).
    EXPECT_FLOAT_EQ(matrices[0].m[3][0], 0.0254f);
    EXPECT_FLOAT_EQ(matrices[0].m[3][1], 0.0254f);
}

TEST_F(MotionTest, BlendedMatricesMixTwoMotions) {
    auto motion = LoadMotion(kThreeFrames);
    ASSERT_TRUE(motion.IsValid());
    std::vector<math3d::SMatrix> matrices;
    // Frame 0 has x = 0 and frame 1 has x = 10, so a weight of 0.5 gives 5 units, or 0.127 after
    // scaling.
    plovengine::CMotionData::ComputeBlendedMatrices(*motion.Get(), 0, *motion.Get(), 1, 0.5f, matrices);
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_FLOAT_EQ(matrices[0].m[3][0], 5 * 0.0254f);
    // The leg follows its parent.
    EXPECT_FLOAT_EQ(matrices[1].m[3][0], 5 * 0.0254f);
}

constexpr char kExtra[] = R"(モーション追加データ
*	walk
*	*	"10"
*	*	*	オブジェクトディフューズ乗算カラー = [1, 0.5, 0.25]
*	*	*	オブジェクトアルファ乗算カラー = 0.5
*	*	*	メッシュディフューズ乗算カラー
*	*	*	*	body = [0.1, 0.2, 0.3]
*	*	*	*	head = 7
*	*	*	メッシュテクスチャアニメーション
*	*	*	*	body = 3
*	*	"5"
*	*	*	オブジェクトディフューズ乗算カラー = [0, 0, 0]
*	*	*	メッシュアルファ乗算カラー
*	*	*	*	body = 0.25
*	run
*	*	"1"
*	*	*	オブジェクトアルファ乗算カラー = 1
)";

TEST_F(MotionTest, ExtraDataOfTheMotionsOwnTreeSortedByFrame) {
    auto motion = LoadMotion(kThreeFrames, kExtra);
    ASSERT_TRUE(motion.IsValid());
    // The motion's name joins model and motion with a slash, whatever separator the archive entry
    // used.
    EXPECT_EQ(motion->GetName(), "m/walk");
    const auto& diffuse = motion->GetObjectDiffuseKeys();
    // The text gives frame 10 before frame 5, so this order shows the keys were sorted.
    ASSERT_EQ(diffuse.size(), 2u);
    EXPECT_EQ(diffuse[0].frame, 5);
    EXPECT_EQ(diffuse[1].frame, 10);
    // Kind 1 blends towards the next key and kind 0 holds its value (see the MotionKeys test).
    // With no kind in the text, colour keys get 1 and texture keys get 0.
    EXPECT_EQ(diffuse[1].kind, 1);
    EXPECT_EQ(diffuse[1].value.y, 0.5f);
    // The text gives three numbers; the fourth component stays 0.
    EXPECT_EQ(diffuse[1].value.w, 0.0f);
    // The alpha key under "run" must not leak in: one key remains, the one from "walk".
    ASSERT_EQ(motion->GetObjectAlphaKeys().size(), 1u);
    EXPECT_EQ(motion->GetObjectAlphaKeys()[0].value, 0.5f);
    EXPECT_TRUE(motion->GetObjectAmbientKeys().empty());
    const auto& meshDiffuse = motion->GetMeshDiffuseKeys();
    ASSERT_EQ(meshDiffuse.count("body"), 1u);
    EXPECT_EQ(meshDiffuse.at("body")[0].value.z, 0.3f);
    // A scalar where an array belongs gives (0, 0, 0, 0).
    ASSERT_EQ(meshDiffuse.count("head"), 1u);
    EXPECT_EQ(meshDiffuse.at("head")[0].value.x, 0.0f);
    EXPECT_EQ(motion->GetMeshTextureKeys().at("body")[0].value, 3);
    EXPECT_EQ(motion->GetMeshTextureKeys().at("body")[0].kind, 0);
    EXPECT_EQ(motion->GetMeshAlphaKeys().at("body")[0].frame, 5);
}

TEST_F(MotionTest, AnUnreadableFrameNameIsReportedAndTheMotionStays) {
    auto motion = LoadMotion(kThreeFrames,
                             "モーション追加データ\n*\twalk\n*\t*\t\"3\"\n*\t*\t*\tオブジェクトアルファ乗算カラー = "
                             "1\n*\t*\tx\n*\t*\t*\tオブジェクトアルファ乗算カラー = 2\n");
    ASSERT_TRUE(motion.IsValid());
    // "x" is no frame number, so its key is dropped with one notice, while the key at frame 3 is
    // kept.
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], "E:フレーム番号の解析に失敗しました");
    EXPECT_EQ(motion->GetObjectAlphaKeys().size(), 1u);
}

TEST_F(MotionTest, SharedByModelAndMotionAndReloadedFromNewText) {
    std::vector<zpkpack::SEntry> none;
    // The file has to be in the folder before OpenFolder makes the manager.
    PutFolderFile("a/b.mot", Mot(kThreeFrames));
    OpenFolder();
    auto first = manager->GetMotionData("a", "b");
    auto second = manager->GetMotionData("a", "b");
    ASSERT_TRUE(first.IsValid());
    // Both requests give the same object, so a change to its extra data reaches every holder.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetName(), "a/b");
    EXPECT_TRUE(manager->GetMotionData("a", "c").IsNull());
    // With no motion "c" to apply to, the text is refused.
    EXPECT_FALSE(manager->ApplyMotionExtraData("a", "c", J("x = 1\n")));
    EXPECT_TRUE(manager->ApplyMotionExtraData(
        "a", "b", J("モーション追加データ\n*\tb\n*\t*\t\"4\"\n*\t*\t*\tオブジェクトアルファ乗算カラー = 0.75\n")));
    // The pointer taken before the new text sees the new key: the extra data is replaced in place,
    // without loading the motion again.
    ASSERT_EQ(first->GetObjectAlphaKeys().size(), 1u);
    EXPECT_EQ(first->GetObjectAlphaKeys()[0].frame, 4);
    // The script's form answers whether the motion was found: an unreadable frame name in the new
    // text is reported by the read, and the answer is still true.
    EXPECT_TRUE(plovengine::ApplyMotionEXText(
        *manager, "a", "b", J("モーション追加データ\n*\tb\n*\t*\tx\n*\t*\t*\tオブジェクトアルファ乗算カラー = 1\n")));
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], "E:フレーム番号の解析に失敗しました");
    EXPECT_FALSE(plovengine::ApplyMotionEXText(*manager, "a", "c", J("x = 1\n")));
}

TEST_F(MotionTest, TheMotionSlot) {
    PutFolderFile("m/walk.mot", Mot(kThreeFrames));
    OpenFolder();
    plovengine::CMotionDataRef slot;
    // An empty motion name counts as success and leaves the slot empty. Lookups on an empty slot
    // answer -1 or an empty pose instead of failing.
    EXPECT_TRUE(slot.Load(*manager, "m", ""));
    EXPECT_TRUE(slot.Get().IsNull());
    EXPECT_EQ(slot.FindBoneIndex("hip"), -1);
    EXPECT_TRUE(slot.GetPose(1).empty());
    ASSERT_TRUE(slot.Load(*manager, "m", "walk"));
    EXPECT_EQ(slot.GetName(), "walk");
    EXPECT_EQ(slot.FindBoneIndex("leg"), 1);
    EXPECT_EQ(slot.FindBoneIndex("arm"), -1);
    EXPECT_EQ(slot.GetPose(1).size(), 2u);
    // A failed load does not keep the old motion: the slot loses both "walk" and its name.
    EXPECT_FALSE(slot.Load(*manager, "m", "run"));
    EXPECT_TRUE(slot.Get().IsNull());
    EXPECT_EQ(slot.GetName(), "");
}

}  // namespace
