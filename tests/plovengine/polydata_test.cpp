// Models built through the resource manager: meshes split by bones and sub-materials, the debug
// text, motion entries, bones, bounding data, caching, texture failures, mesh settings from EX
// data, merging and re-applying.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/model/tangent.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using plovtest::J;
using plovtest::ModelTest;

// The tests feed model text through the fixture's loading and then compare the built meshes,
// counts and lookups with values worked out by hand. Helper functions assemble the text: Object
// wraps a body in an object block, while ThreeHundredBones, BonesObject and TenFaces produce
// bodies of known size. Simple cases go through Load, cases about the cache and archives open the
// source first and ask the manager directly, and cases that re-apply EX text put files in a folder
// and call ApplyPolyExtraData on a model that is already cached. Two conversions run through the
// expected numbers: positions are scaled by 0.0254, and the corners of a face are stored in
// reverse file order.
constexpr char kTriangle[] = "vertex 0 0 0\nvertex 10 0 0\nvertex 0 0 10\nuv 0.5 -0.5\nface 0 1 2 normal 0 1 0\n";

// The body must end with a newline, because "end" is appended directly after it. The name is put
// between quotes unescaped, so it must not contain a quote itself.
std::string Object(const std::string& name, int material, const std::string& body = kTriangle) {
    return "object \"" + name + "\" " + std::to_string(material) + "\n" + body + "end\n";
}

// 300 bones; "body" of 298 faces whose face k uses vertices k..k+2, each vertex weighted to its own
// bone, so the faces need 256 bones by face 253.
std::string ThreeHundredBones() {
    // All corners share this single uv, so texture coordinates never add a difference between
    // faces or meshes.
    std::string body = "uv 0.5 -0.5\n";
    // The last two numbers are bone and weight: vertex i hangs on bone i alone, so a face brings
    // in as many bones as it has new vertices.
    for (int i = 0; i < 300; ++i) body += "vertex " + std::to_string(i) + " 0 0 " + std::to_string(i) + " 1\n";
    // After face k the mesh has used k + 3 bones, so face 253 brings it to exactly 256 and face
    // 254 would need a 257th.
    for (int k = 0; k < 298; ++k)
        body +=
            "face " + std::to_string(k) + " " + std::to_string(k + 1) + " " + std::to_string(k + 2) + " normal 0 1 0\n";
    // The three small objects hang on bone 0, which the first part of "body" already uses, so
    // merging one of them there costs no extra bone.
    const std::string one =
        "vertex 0 0 0 0 1\nvertex 1 0 0 0 1\nvertex 0 0 1 0 1\nuv 0.5 -0.5\nface 0 1 2 normal 0 1 0\n";
    // Glass and floor share material 0 with the body, so the flags from its name are what keep
    // glass apart while floor can merge. Collision has material 1.
    std::string text = "pol 4\n" + Object("body", 0, body) + Object("glass(alpha)(both)", 0, one) +
                       Object("floor", 0, one) + Object("collision", 1, one);
    // The parent is -1 for every bone, which makes the skeleton flat; only the number of bones
    // matters here.
    for (int i = 0; i < 300; ++i) text += "bone \"b" + std::to_string(i) + "\" " + std::to_string(i) + " -1 0 0 0\n";
    return text;
}

TEST_F(ModelTest, DebugTextOfASplitSortedAndMergedModel) {
    // 300 body vertices and three objects of 3 give 309 vertices. Each vertex has one normal, and
    // the back face of the double-sided glass adds 3 negated ones, giving 312.
    auto model = Load(ThreeHundredBones());
    ASSERT_TRUE(model.IsValid());
    // The first mesh holds faces 0 to 253 of the body plus the merged floor face, 254 + 1 = 255.
    // The second holds faces 254 to 297, which are 44 faces over bones 254 to 299, so 46 bones.
    // Bones 254 and 255 are counted in both meshes.
    const std::string expected = J(
        "頂点数 = 309\n法線数 = 312\nボーン数 = 300\n\nオブジェクト数 = 4\n"
        "[  0] \"body\" 統合(1)\n    Mat( 0,  0), Alpha(0), Sprite(0), UVWrap(0), 使用ボーン数 = 256, ポリゴン数 =  255\n"
        "[  1] \"body\" 統合(0)\n    Mat( 0,  0), Alpha(0), Sprite(0), UVWrap(0), 使用ボーン数 =  46, ポリゴン数 =   44\n"
        "[  2] \"glass(alpha)(both)\" 統合(0)\n    Mat( 0,  0), Alpha(1), Sprite(0), UVWrap(0), 使用ボーン数 =   1, "
        "ポリゴン数 =    2\n"
        "[  3] \"collision\" 統合(0)\n    Mat( 1,  0), Alpha(0), Sprite(0), UVWrap(0), 使用ボーン数 =   1, "
        "ポリゴン数 =    1\n");
    EXPECT_EQ(model->GetDebugText(), expected);
    // 255 + 44 + 2 + 1 over the four meshes; the glass counts twice because its back face is a
    // real face.
    EXPECT_EQ(model->GetFaceCount(), 302);
    // The first split mesh was closed before the face that would take it past 256 bones.
    EXPECT_EQ(model->GetMeshes()[1]->faces.front()[2].vertex, 254);
    EXPECT_TRUE(model->GetMeshes()[3]->IsCollision());
    const auto& glass = *model->GetMeshes()[2];
    EXPECT_TRUE(glass.alphaBlending && glass.doubleSided && glass.lighting && glass.makeShadow);
    // Without merging the floor keeps its own mesh.
    auto unmerged = Load(ThreeHundredBones(), "", {}, false);
    // Two parts of the body, glass, floor and collision: the split at 256 bones happens whether or
    // not merging is on.
    EXPECT_EQ(unmerged->GetMeshes().size(), 5u);
}

// An object whose faces use the bones first..last, one vertex weighted to each.
std::string BonesObject(const std::string& name, int first, int last) {
    // Vertex numbers in the faces start at 0 within the object, while the bone numbers run from
    // first to last. A range of n bones gives n vertices and n - 2 faces, so 0 to 199 gives 200
    // and 198.
    std::string body = "uv 0.5 -0.5\n";
    for (int b = first; b <= last; ++b) body += "vertex " + std::to_string(b) + " 0 0 " + std::to_string(b) + " 1\n";
    for (int k = 0; k + 2 <= last - first; ++k)
        body +=
            "face " + std::to_string(k) + " " + std::to_string(k + 1) + " " + std::to_string(k + 2) + " normal 0 1 0\n";
    return Object(name, 0, body);
}

// A mesh goes into the first earlier surviving mesh that can take it as it stands then: the third
// passes the bone limit beside the first but fits the second, the fourth fits the first.
TEST_F(ModelTest, AMeshMergesIntoTheFirstEarlierMeshThatCanTakeIt) {
    // Bones of a and b together are 0 to 299, 300 in all, so b stays separate. With c, a would
    // reach 0 to 260, which is 261 and still over 256, but c lies wholly inside b's 100 to 299.
    // The bones of d are already in a.
    std::string pol = "pol 4\n" + BonesObject("a", 0, 199) + BonesObject("b", 100, 299) + BonesObject("c", 150, 260) +
                      BonesObject("d", 0, 2);
    for (int i = 0; i < 300; ++i) pol += "bone \"b" + std::to_string(i) + "\" " + std::to_string(i) + " -1 0 0 0\n";
    auto model = Load(pol);
    ASSERT_TRUE(model.IsValid());
    const auto& meshes = model->GetMeshes();
    // The size is asserted before the meshes are indexed, so a wrong merge ends the test here
    // instead of reading past the end.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->mergeCount, 1);
    // 198 faces of a and the single face of d.
    EXPECT_EQ(meshes[0]->GetFaceCount(), 198 + 1);
    EXPECT_EQ(meshes[1]->mergeCount, 1);
    // 198 faces of b and 109 of c, which spans 111 bones.
    EXPECT_EQ(meshes[1]->GetFaceCount(), 198 + 109);
    // Still 200, because shared bones are counted once when meshes join.
    EXPECT_EQ(meshes[1]->bones.size(), 200u);
}

TEST_F(ModelTest, CollisionIsOnlyTheExactLowerCaseName) {
    // Merging is off so that each object keeps a mesh of its own and file order gives the index;
    // the near misses differ in case, suffix and prefix.
    auto model = Load("pol 4\n" + Object("collision", 0) + Object("Collision", 0) + Object("collision2", 0) +
                          Object("my collision", 0),
                      "", {}, false);
    ASSERT_TRUE(model.IsValid());
    int collisions = 0;
    for (const auto& mesh : model->GetMeshes()) collisions += mesh->IsCollision() ? 1 : 0;
    EXPECT_EQ(collisions, 1);
    EXPECT_TRUE(model->GetMeshes()[0]->IsCollision());
}

TEST_F(ModelTest, NormalKeysAreSharedOnlyWithinOneObjectAndGroup) {
    // Vertices 1 and 2 occur in both faces of a, once with 0 and once with -0 as normal x. Were
    // the two zeros told apart, a would need 6 keys instead of 4. Object b repeats the same normal
    // and vertex numbers, yet gets 3 keys of its own.
    auto model = Load("pol 4\n" +
                          Object("a", 0,
                                 "vertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nvertex 1 0 1\nuv 0.5 -0.5\n"
                                 "face 0 1 2 normal 0 1 0\nface 1 3 2 normal -0 1 0\n") +
                          Object("b", 0),
                      "", {}, false);
    ASSERT_TRUE(model.IsValid());
    // a: four vertices with one normal (0 equals -0); b: three more.
    EXPECT_EQ(model->GetNormalKeys().size(), 7u);
}

TEST_F(ModelTest, SubMaterialsOutsideTheChildrenBecomeZero) {
    // The root has children 0 to 2, so sub 5 is out of range and sub 2 is the last valid one. The
    // two faces therefore end in separate meshes of the same object.
    auto model = Load(R"(pol 4
material "root"
  material "s0"
  end
  material "s1"
  end
  material "s2"
  end
end
object "body" 0
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 0 1
  uv 0.5 -0.5
  face 0 1 2 sub 5
  face 0 2 1 sub 2
end
)");
    ASSERT_TRUE(model.IsValid());
    ASSERT_EQ(model->GetMeshes().size(), 2u);
    EXPECT_EQ(model->GetMeshes()[0]->subMaterial, 0);
    EXPECT_EQ(model->GetMeshes()[1]->subMaterial, 2);
    // Lookups after loading apply the same fallback as the mesh split, so asking with the raw
    // number 5 reaches the child that the mesh uses.
    EXPECT_EQ(model->FindMaterial(0, 5)->GetName(), "s0");
    EXPECT_EQ(model->ResolveSubMaterialIndex(0, 5), 0);
    // An index within the range comes back unchanged.
    EXPECT_EQ(model->ResolveSubMaterialIndex(0, 1), 1);
    // Without materials there are no tangents.
    EXPECT_TRUE(model->GetTangents().empty());
}

TEST_F(ModelTest, TangentsFollowTheVCoordinates) {
    using math3d::S2D;
    using math3d::S3D;
    // A right angle with unit sides: the edge p0 to p1 is the x axis and p0 to p2 the y axis, so
    // each result shows directly which edge contributed.
    const S3D p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    // The tangent is edge1 * (v2 - v0) - edge2 * (v1 - v0). With all v equal this is the zero
    // vector, which cannot be normalised, and (1, 0, 0) is expected instead; the differing u plays
    // no part.
    EXPECT_EQ(plovengine::ComputeTriangleTangent(p0, p1, p2, S2D{0, 0.5f}, S2D{1, 0.5f}, S2D{0, 0.5f}), (S3D{1, 0, 0}));
    // Only v1 differs, so the first term vanishes and minus edge2 remains.
    EXPECT_EQ(plovengine::ComputeTriangleTangent(p0, p1, p2, S2D{0, 0}, S2D{0, 1}, S2D{0, 0}), (S3D{0, -1, 0}));
    // Edge1 times 3 must come back with length 1.
    EXPECT_EQ(plovengine::ComputeTriangleTangent(p0, p1, p2, S2D{0, 0}, S2D{0, 0}, S2D{0, 3}), (S3D{1, 0, 0}));
    // A model with a normal texture gets one unit tangent per vertex.
    auto model = Load("pol 4\nmaterial \"skin\"\n  texture \"n.png\" 8\nend\n" +
                          Object("body", 0,
                                 "vertex 0 0 0\nvertex 10 0 0\nvertex 0 10 0\nuv 0.1 -0.1\nuv 0.1 -0.5\n"
                                 "uv 0.1 -0.9\nface 0 1 2 uv 0 1 2 normal 0 0 1\n"),
                      "", {plovtest::QntEntry("m\\n.png", plovtest::Solid(4, 4, 128, 128, 255, 255))});
    ASSERT_TRUE(model.IsValid());
    // Asserted as a count so that the loop below cannot pass by having nothing to check.
    ASSERT_EQ(model->GetTangents().size(), 3u);
    // Corners reversed, v + 1: T = (0.254, -0.254, 0)(0.8) - (0, -0.254, 0)(0.4).
    for (const S3D& t : model->GetTangents()) {
        // The weighted difference is (0.2032, -0.1016, 0), in the ratio 2 to -1, and dividing by
        // its length leaves 2 and -1 over the root of 5.
        EXPECT_NEAR(t.x, 2 / std::sqrt(5.0f), 1e-6f);
        EXPECT_NEAR(t.y, -1 / std::sqrt(5.0f), 1e-6f);
        EXPECT_EQ(t.z, 0.0f);
    }
}

TEST_F(ModelTest, MotionEntriesFromEX) {
    // The three entries cover a missing loop range, keys in a different order with an explicit
    // loop range, and a label with no keys at all.
    auto model = Load("pol 4\n" + Object("body", 0), R"(モーション
*	歩き
*	*	モーション名 = "walk"
*	*	フレーム = [10, 50]
*	走り
*	*	フレーム = [0, 20]
*	*	ループフレーム = [5, 15]
*	*	モーション名 = "run"
*	止まり
)");
    ASSERT_TRUE(model.IsValid());
    const auto& entries = model->GetMotionEntries();
    ASSERT_EQ(entries.size(), 3u);
    const auto* walk = plovengine::FindMotionEntryByLabel(entries, J("歩き"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->motionName, "walk");
    EXPECT_EQ(walk->frameStart, 10.0f);
    EXPECT_EQ(walk->frameEnd, 50.0f);
    // With no loop range given, the loop covers the whole frame range, 10 to 50.
    EXPECT_EQ(walk->loopStart, 10.0f);
    EXPECT_EQ(walk->loopEnd, 50.0f);
    const auto* run = plovengine::FindMotionEntryByMotionName(entries, "run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->label, J("走り"));
    EXPECT_EQ(run->loopStart, 5.0f);
    EXPECT_EQ(run->loopEnd, 15.0f);
    // An entry without keys is kept in its place with an empty name and zero frames, so the entry
    // count still follows the labels.
    EXPECT_EQ(entries[2].motionName, "");
    EXPECT_EQ(entries[2].frameEnd, 0.0f);
    // A label that is not found gives null, so callers have to test the result before using it.
    EXPECT_EQ(plovengine::FindMotionEntryByLabel(entries, "none"), nullptr);
}

TEST_F(ModelTest, ModelSettingsFromEX) {
    // The offset has only two numbers; the missing z becomes 0. The shadow bone radius is not set
    // in the text, so its check is for the default.
    auto model = Load("pol 4\n" + Object("body", 0), "オフセット位置 = [1, 2]\nスケール = 2.5\n");
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetOffset(), (math3d::S3D{1, 2, 0}));
    EXPECT_EQ(model->GetScale(), 2.5f);
    EXPECT_FLOAT_EQ(model->GetShadowBoneRadius(), 0.1f);
}

TEST_F(ModelTest, RootBone) {
    // Each bone line gives name, id, parent id and position. The expected root is an index in the
    // bone list, not an id: in the fourth case the bone with id 2 is index 1.
    struct SCase {
        const char* bones;
        int32_t root;
    } cases[] = {
        {"", 0},
        {"bone \"a\" 1 -1 0 0 0\nbone \"b\" 2 1 0 0 0\n", 0},
        {"bone \"a\" 1 -1 0 0 0\nbone \"b\" 2 -1 0 0 0\n", 0},
        {"bone \"a\" 1 -1 0 0 0\nbone \"bRoot\" 2 -1 0 0 0\n", 1},
        {"bone \"a\" 1 -1 0 0 0\nbone \"b(Root)\" 2 1 0 0 0\nbone \"cRoot\" 3 -1 0 0 0\n", 1},
        {"bone \"a\" 1 2 0 0 0\nbone \"b\" 2 1 0 0 0\n", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.bones);
        // Bones alone are enough for a valid model; no object is needed.
        auto model = Load(std::string("pol 4\n") + c.bones);
        ASSERT_TRUE(model.IsValid());
        EXPECT_EQ(model->FindRootBone(), c.root);
    }
}

TEST_F(ModelTest, BoundingDataAndQueries) {
    // A model without vertices is valid but has no box: the query reports false, so lo and hi
    // carry no result.
    auto empty = Load("pol 4\n");
    ASSERT_TRUE(empty.IsValid());
    math3d::S3D lo, hi;
    EXPECT_FALSE(empty->GetBoundingBox(lo, hi));
    EXPECT_EQ(empty->GetBoundingRadius(), 0.0f);
    // The radius is the distance of the farthest vertex from the origin: 40 for (0, 40, 0) against
    // about 31.6 for (10, 0, 30). Measuring to the far corner of the box would give about 51.
    auto model = Load("pol 4\n" + Object("body", 0,
                                         "vertex -10 0 0\nvertex 10 0 30\nvertex 0 40 0\nuv 0.5 -0.5\n"
                                         "face 0 1 2\n"));
    ASSERT_TRUE(model->GetBoundingBox(lo, hi));
    EXPECT_EQ(lo, (math3d::S3D{-10 * 0.0254f, 0, 0}));
    EXPECT_EQ(hi, (math3d::S3D{10 * 0.0254f, 40 * 0.0254f, 30 * 0.0254f}));
    EXPECT_FLOAT_EQ(model->GetBoundingRadius(), 40 * 0.0254f);
    // Corners reversed: file corners 0, 1, 2 are mesh corners 2, 1, 0.
    EXPECT_EQ(model->GetPolygonVertexIndices(), (std::vector<int32_t>{2, 0, ~1}));
    std::vector<plovengine::ModelTriangle> triangles;
    // The predicate chooses which meshes contribute; accepting all of them yields the single face.
    EXPECT_TRUE(model->CollectTriangles(triangles, [](const plovengine::CPolyMesh&) { return true; }));
    ASSERT_EQ(triangles.size(), 1u);
    // The first corner of the triangle is file vertex 2, following the reversed mesh order.
    EXPECT_EQ(triangles[0][0], model->GetVertices()[2].position);
    math3d::SMatrix shift;
    shift.SetTranslation(1, 2, 3);
    const std::vector<float> moved = model->GetTransformedPositions(shift);
    // Three floats for each of the 3 vertices.
    ASSERT_EQ(moved.size(), 9u);
    // The first vertex has x = -10 * 0.0254, moved by 1.
    EXPECT_FLOAT_EQ(moved[0], 1 - 0.254f);
    // Its z is 0, moved to 3 and then negated. Negating before the shift would give +3, so the
    // order of the two steps matters.
    EXPECT_FLOAT_EQ(moved[2], -3.0f);
}

TEST_F(ModelTest, AModelIsReadOnceAndShared) {
    OpenModel("pol 4\n" + Object("body", 0));
    // Both entry points go through one cache, so the second call must return the same object
    // without touching the archive.
    auto first = manager->GetPolyDataDefault("m", *textures);
    auto second = manager->GetPolyData("m", false, *textures);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(archive->Loads("m\\m.pol.zlb"), 1);
    EXPECT_EQ(first->GetName(), "m");
    EXPECT_EQ(first->GetPath(), "m\\m.pol");
    // An unknown name yields a null pointer that the caller has to check.
    EXPECT_TRUE(manager->GetPolyData("missing", true, *textures).IsNull());
}

TEST_F(ModelTest, AMissingTextureFailsTheModelWithItsPath) {
    // The file name repeats the last part of the model path, so "chara\a" is looked up as
    // chara\a\a.pol. The texture is resolved against that same folder, as the full path in the
    // notice shows.
    Open({plovtest::ZlbEntry("chara\\a\\a.pol",
                             plovtest::Pol("pol 4\nmaterial \"skin\"\n  texture \"t.png\" 1\nend\n" + Object("b", 0)))},
         false);
    EXPECT_TRUE(manager->GetPolyData("chara\\a", true, *textures).IsNull());
    // One failure gives exactly one notice, not a second one for the model.
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], "E:テクスチャ【 chara\\a\\t.png 】\nの読み込みに失敗しました");
    // The failed model leaves no cache entry behind.
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
}

// ---- Mesh settings ------------------------------------------------------------------------

TEST_F(ModelTest, PartialSelection) {
    // No mesh is named exactly "arm". With 0 the setting therefore reaches nothing; with 1 it
    // reaches armL and armR but not leg.
    for (int partial : {0, 1}) {
        SCOPED_TRACE(partial);
        auto model = Load(
            "pol 4\n" + Object("armL", 0) + Object("armR", 0) + Object("leg", 0),
            "メッシュ追加データ\n*\tarm\n*\t*\t部分指定 = " + std::to_string(partial) + "\n*\t*\tシャドウ描画 = 0\n",
            {}, false);
        ASSERT_TRUE(model.IsValid());
        // Merging is off, as merged meshes would no longer show each object's own name and
        // setting.
        for (const auto& mesh : model->GetMeshes())
            EXPECT_EQ(mesh->shadowDraw, !(partial && mesh->name != "leg")) << mesh->name;
    }
}

TEST_F(ModelTest, MeshSettingsTable) {
    // Each case sets one value on a fresh model, so no setting can hide the effect of another. An
    // unknown blend name gives mode 0, and an unknown key after a known one does not undo the
    // known one.
    struct SCase {
        const char* values;
        std::function<void(const plovengine::CPolyMesh&)> check;
    } cases[] = {
        {"ブレンドモード = \"加算合成\"", [](const auto& m) { EXPECT_EQ(m.blendMode, 1); }},
        {"ブレンドモード = \"加算\"", [](const auto& m) { EXPECT_EQ(m.blendMode, 0); }},
        {"シャドウ描画 = 0", [](const auto& m) { EXPECT_TRUE(!m.shadowDraw && m.shadowValue == 0); }},
        {"シャドウ描画 = 0.5", [](const auto& m) { EXPECT_TRUE(m.shadowDraw && m.shadowValue == 0.5f); }},
        {"ＵＶ座標スクロール = [0.25, 0.5]",
         [](const auto& m) { EXPECT_TRUE(m.uvScrollU == 0.25f && m.uvScrollV == 0.5f); }},
        {"スペキュラ色 = [0.5]",
         [](const auto& m) {
             // Missing colour components become 0, except for the fourth, which becomes 1.
             EXPECT_EQ(m.specularColour, (std::array<float, 4>{0.5f, 0, 0, 1}));
         }},
        {"両面レンダリング = 1", [](const auto& m) { EXPECT_TRUE(m.doubleSided && m.GetFaceCount() == 2); }},
        {"高さ当たり判定 = 1", [](const auto& m) { EXPECT_TRUE(m.IsHeightCollision()); }},
        {"ライティング = 0\n*\t*\t未知 = 5", [](const auto& m) { EXPECT_FALSE(m.lighting); }},
        {"スプライト抜き = 1", [](const auto& m) { EXPECT_TRUE(m.sprite); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.values);
        auto model =
            Load("pol 4\n" + Object("body", 0), std::string("メッシュ追加データ\n*\tbody\n*\t*\t") + c.values + "\n");
        ASSERT_TRUE(model.IsValid());
        c.check(*model->GetMeshes()[0]);
    }
}

TEST_F(ModelTest, MeshesDifferingOnlyInSpecularAreNotMerged) {
    // Both objects have the same material and flags, so without EX text nothing keeps them apart.
    const std::string pol = "pol 4\n" + Object("a", 0) + Object("b", 0);
    EXPECT_EQ(Load(pol)->GetMeshes().size(), 1u);
    EXPECT_EQ(Load(pol, "メッシュ追加データ\n*\tb\n*\t*\tスペキュラ強度 = 0.5\n")->GetMeshes().size(), 2u);
    // Forbidding the merge on a alone is enough, although b has no such setting: both sides must
    // permit it.
    EXPECT_EQ(Load(pol, "メッシュ追加データ\n*\ta\n*\t*\tメッシュ統合許可 = 0\n")->GetMeshes().size(), 2u);
}

// The faces are identical on purpose: duplicates are kept, so the count stays at 10.
std::string TenFaces(const std::string& name) {
    std::string body = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nuv 0.5 -0.5\n";
    for (int i = 0; i < 10; ++i) body += "face 0 1 2 normal 0 1 0\n";
    return Object(name, 0, body);
}

TEST_F(ModelTest, DoubleSidedFacesSurviveReapplying) {
    const std::string ex = "モーション\n*\t歩き\n*\t*\tモーション名 = \"walk\"\n";
    PutFolderFile("m/m.pol", plovtest::Pol("pol 4\n" + TenFaces("a(both)")));
    PutFolderFile("m/m.txtex", J(ex));
    OpenFolder();
    // Not cached yet: the text is installed, nothing re-applied.
    EXPECT_FALSE(manager->ApplyPolyExtraData("m", J(ex)));
    auto model = manager->GetPolyData("m", true, *textures);
    ASSERT_TRUE(model.IsValid());
    // This reference is used across both re-applications below, which works because they change
    // the mesh in place instead of building a new one.
    const auto& mesh = *model->GetMeshes()[0];
    // Ten front faces at 0 to 9, then their back faces at 10 to 19.
    ASSERT_EQ(mesh.GetFaceCount(), 20);
    // The back faces turn round: corners 1 and 2 swapped, normals negated.
    EXPECT_EQ(mesh.faces[10][1].vertex, mesh.faces[0][2].vertex);
    EXPECT_EQ(model->GetNormalKeys()[static_cast<size_t>(mesh.faces[10][0].normalKey)].normal, (math3d::S3D{0, -1, 0}));
    EXPECT_TRUE(manager->ApplyPolyExtraData("m", J(ex + "メッシュ追加データ\n*\t\"\"\n*\t*\tシャドウ描画 = 0\n")));
    // Adding back faces to all 20 present faces would give 40; only the front faces may be the
    // source.
    EXPECT_EQ(mesh.GetFaceCount(), 20);
    EXPECT_EQ(model->GetFaceCount(), 20);
    EXPECT_FALSE(mesh.shadowDraw);
    // Entries are read anew, not appended.
    EXPECT_EQ(model->GetMotionEntries().size(), 1u);
    // Turned single-sided by the new text: the back faces go.
    EXPECT_TRUE(manager->ApplyPolyExtraData("m", J("メッシュ追加データ\n*\t\"\"\n*\t*\t両面レンダリング = 0\n")));
    // The explicit 0 in the text wins over the "(both)" in the object's name.
    EXPECT_EQ(mesh.GetFaceCount(), 10);
    // The new text has no motion section, so the earlier entries must be gone.
    EXPECT_TRUE(model->GetMotionEntries().empty());
}

TEST_F(ModelTest, AnAtlasMeshKeepsItsMaterialsSpriteFlagWhenReapplied) {
    // Both meshes move onto the atlas page; the page's material is not a sprite material, the
    // ones they were made with are.
    PutFolderFile("m/m.pol", plovtest::Pol(R"P(pol 4
material "leaf(sprite)"
  texture "a.png" 1
end
material "twig(sprite)"
  texture "b.png" 1
end
)P" + Object("a", 0) + Object("b", 1)));
    PutFolderFile("m/a.png", plovtest::QntBytes(plovtest::Solid(16, 16, 255, 0, 0, 255)));
    PutFolderFile("m/b.png", plovtest::QntBytes(plovtest::Solid(16, 16, 0, 255, 0, 255)));
    OpenFolder();
    auto model = manager->GetPolyData("m", true, *textures);
    ASSERT_TRUE(model.IsValid());
    // The added page sits under key 1000, beside the file's own materials.
    ASSERT_EQ(model->GetMaterials().count(1000), 1u);
    for (const auto& mesh : model->GetMeshes()) {
        // Checked first, because the sprite test means nothing unless the mesh really moved to the
        // page.
        ASSERT_EQ(mesh->materialKey, 1000) << mesh->name;
        EXPECT_TRUE(mesh->sprite) << mesh->name;
    }
    // The text says nothing about sprites, so the flag has to be restored from what the mesh was
    // made with; reading it from the current material would clear it.
    EXPECT_TRUE(manager->ApplyPolyExtraData("m", J("スケール = 1\n")));
    for (const auto& mesh : model->GetMeshes()) EXPECT_TRUE(mesh->sprite) << mesh->name;
}

TEST_F(ModelTest, ReapplyingInArchiveModeIsRefused) {
    OpenModel("pol 4\n" + TenFaces("a(both)"));
    auto model = manager->GetPolyData("m", true, *textures);
    ASSERT_TRUE(model.IsValid());
    EXPECT_FALSE(manager->ApplyPolyExtraData("m", J("スケール = 2\n")));
    // The refusal must also leave the model untouched, at the default scale.
    EXPECT_EQ(model->GetScale(), 1.0f);
}

TEST_F(ModelTest, MergedDoubleSidedMeshesKeepTheirFrontFacesWhenReapplied) {
    std::string b = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nuv 0.5 -0.5\n";
    // The corner order differs from that in a, so faces of the two objects cannot be mistaken for
    // each other.
    for (int i = 0; i < 5; ++i) b += "face 0 2 1 normal 0 1 0\n";
    PutFolderFile("m/m.pol", plovtest::Pol("pol 4\n" + TenFaces("a(both)") + Object("b(both)", 0, b)));
    OpenFolder();
    auto model = manager->GetPolyData("m", true, *textures);
    ASSERT_TRUE(model.IsValid());
    ASSERT_EQ(model->GetMeshes().size(), 1u);
    const auto& mesh = *model->GetMeshes()[0];
    // Ten and five faces, each with a back face.
    ASSERT_EQ(mesh.GetFaceCount(), 30);
    // A copy, since re-applying rewrites the list in the mesh. Merging joined two finished meshes,
    // so here the order is a front 0 to 9, a back 10 to 19, b front 20 to 24, b back 25 to 29.
    const std::vector<plovengine::SPolyFace> before = mesh.faces;
    EXPECT_TRUE(manager->ApplyPolyExtraData("m", J("スケール = 1\n")));
    ASSERT_EQ(mesh.GetFaceCount(), 30);
    // A face is compared by vertex and normal key at each corner; the key is what separates faces
    // that differ only in their normals.
    auto same = [](const plovengine::SPolyFace& x, const plovengine::SPolyFace& y) {
        for (size_t k = 0; k < 3; ++k)
            if (x[k].vertex != y[k].vertex || x[k].normalKey != y[k].normalKey) return false;
        return true;
    };
    // Front faces of a, then of b, then their back faces.
    for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(same(mesh.faces[i], before[i])) << i;
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(same(mesh.faces[10 + i], before[20 + i])) << i;
    for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(same(mesh.faces[15 + i], before[10 + i])) << i;
}

}  // namespace

namespace {

TEST_F(ModelTest, LoaderThreadsAskingAtOnceShareOneModelAndMotion) {
    OpenModel("pol 4\nmaterial \"skin\"\n  texture \"t.png\" 1\nend\n" + Object("body", 0) + Object("arm(both)", 0), "",
              {plovtest::QntEntry("m\\t.png", plovtest::Solid(4, 4, 1, 2, 3, 255)),
               plovtest::ZlbEntry("m\\walk.mot", plovtest::Mot("mot 2\nbone \"a\" 1 -1\nkey 1 2 3\n"))});
    constexpr int kThreads = 8;
    // Sized in advance: each thread writes only its own element and the vectors never grow, so the
    // results need no lock.
    std::vector<common::CInterfacePtr<plovengine::CPolyData>> models(kThreads);
    std::vector<common::CInterfacePtr<plovengine::CMotionData>> motions(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop variable changes while threads are
    // starting.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            models[static_cast<size_t>(i)] = manager->GetPolyData("m", true, *textures);
            motions[static_cast<size_t>(i)] = manager->GetMotionData("m", "walk");
        });
    // All threads must have finished before their results are read, and gtest checks stay on the
    // main thread.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(models[static_cast<size_t>(i)].IsValid());
        EXPECT_EQ(models[static_cast<size_t>(i)].Get(), models[0].Get());
        EXPECT_EQ(motions[static_cast<size_t>(i)].Get(), motions[0].Get());
    }
    // Eight simultaneous requests must leave one cached model and one texture, not copies made by
    // threads that found the cache still empty.
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 1u);
    EXPECT_EQ(textures->GetCount(), 1u);
    // The test's own pointers have to go first: ReleaseUnused drops only what nobody else holds.
    models.clear();
    motions.clear();
    manager->ReleaseUnused();
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetMotionCache().GetCount(), 0u);
}

}  // namespace
