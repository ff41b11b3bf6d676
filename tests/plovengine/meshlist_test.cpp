// Mesh lists: draw groups and their palettes, vertices shared by equal corners, the 88-byte vertex
// layout, 16- and 32-bit indices, the mesh-list cache, the limits of skinned vertices; the vertex
// keys, the bone-slot remap and the draw materials underneath.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/draw/constmeshlist.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CConstMeshList;
using plovengine::CDrawMaterial;
using plovengine::SVertexKey;
using plovtest::ModelTest;

using MeshListPtr = common::CInterfacePtr<CConstMeshList>;

// Four positions; the faces share corners 1 and 2, then repeat a face with another colour for
// corner 1 and with other second texture coordinates for corner 1.
constexpr char kShared[] = R"(pol 5
material "skin"
end
object "body" 0
  vertex 0 0 0
  vertex 10 0 0
  vertex 0 10 0
  vertex 10 10 0
  uv 0 0
  uv 1 0
  uv2 0.5 0.5
  uv2 0.25 0.25
  colour 0xFFFFFFFF
  colour 0xFF00FF00
  face 0 1 2 uv 0 1 0 uv2 2 2 2 colour 0 0 0 normal 0 0 1
  face 1 3 2 uv 1 1 0 uv2 2 2 2 colour 0 0 0 normal 0 0 1
  face 1 3 2 uv 1 1 0 uv2 2 2 2 colour 0 0 1 normal 0 0 1
  face 1 3 2 uv 1 1 0 uv2 2 2 3 colour 0 0 0 normal 0 0 1
end
)";

// Bones 0 to 12; vertex 0 on bones 7 and 3, vertex 1 on 12, vertex 2 on 9.
std::string SkinnedModel() {
    std::string pol = R"(pol 5
material "skin"
end
object "body" 0
  vertex 0 0 0 7 0.6 3 0.4
  vertex 10 0 0 12 1
  vertex 0 10 0 9 1
  uv 0 0
  face 0 1 2 normal 0 0 1
end
)";
    // A bone's id equals its position in the file here, so the tests can use one number for both.
    for (int b = 0; b < 13; ++b) pol += "bone \"b" + std::to_string(b) + "\" " + std::to_string(b) + " -1 0 0 0\n";
    return pol;
}

// Lists are uploaded to a recording engine, which keeps the raw bytes of each buffer, so the tests
// can compare layouts without a device. A test that uploads several times finds its latest buffer
// at the back of the engine's vectors.
class MeshListTest : public ModelTest {
protected:
    // Packs the bytes as an archive entry under the name that the manager looks up for model "m",
    // so the model goes through the normal loading path.
    common::CInterfacePtr<plovengine::CPolyData> LoadBytes(const std::vector<uint8_t>& pol, bool merge = true) {
        Open({plovtest::ZlbEntry("m\\m.pol", pol)}, false);
        return manager->GetPolyData("m", merge, *textures);
    }
    // Makes a list directly, past the manager's cache, so a test can change the model and build
    // again. A failed Build gives an empty pointer, and the reason is left in the notices.
    MeshListPtr Build(const plovengine::CPolyData& model, bool skinned) {
        MeshListPtr list(new CConstMeshList("m", nullptr));
        if (!list->Build(model, skinned, surfaceTextures)) return {};
        return list;
    }
    // The vertex buffer's bytes and index buffer's bytes as the recording engine got them.
    void Upload(CConstMeshList& list, const plovengine::CPolyData& model, bool tangents = false) {
        // Takes the skinning flag from the list itself, so the bytes fit the way it was built. A
        // failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(list.CreateVertexBuffer(model, tangents, list.IsSkinned(), engine.Get()));
        ASSERT_TRUE(list.CreateIndexBuffer(engine.Get()));
    }

    plovengine::CSurfaceTextureCache surfaceTextures;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
};

TEST_F(MeshListTest, EqualCornersShareAVertexAndAnyDifferenceMakesAnother) {
    auto model = Load(kShared);
    ASSERT_TRUE(model.IsValid());
    MeshListPtr list = Build(*model.Get(), false);
    ASSERT_TRUE(list.IsValid());
    ASSERT_EQ(list->GetDrawGroups().size(), 1u);
    const auto& group = *list->GetDrawGroups()[0];
    EXPECT_EQ(group.meshName, "body");
    EXPECT_EQ(group.GetTriangleCount(), 4);
    EXPECT_EQ(group.firstIndex, 0);
    // Four corners shared by the first two faces, one more for the colour, one for the UV.
    EXPECT_EQ(list->GetVertexCount(), 6);
    EXPECT_EQ(group.lowestVertex, 0);
    EXPECT_EQ(group.vertexRange, 6);
    // Sharing saves vertices, not indices: four faces still take 4 * 3.
    EXPECT_EQ(list->GetIndexCount(), 12);
    EXPECT_FALSE(list->UsesIndex32());
    ASSERT_NE(group.material, nullptr);
    EXPECT_EQ(group.material->name, "skin");
}

TEST_F(MeshListTest, FacelessMeshesGiveAnEmptyList) {
    auto model = Load("pol 5\nmaterial \"skin\"\nend\nobject \"body\" 0\nvertex 0 0 0\nend\n");
    ASSERT_TRUE(model.IsValid());
    MeshListPtr list = Build(*model.Get(), false);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list->GetDrawGroups().empty());
    EXPECT_EQ(list->GetVertexCount(), 0);
    // With nothing to upload, both calls succeed without asking the engine for a buffer. Success
    // here therefore does not mean that the list can be bound, which is why IsVertexBufferReady
    // stays false.
    EXPECT_TRUE(list->CreateVertexBuffer(*model.Get(), false, false, engine.Get()));
    EXPECT_TRUE(list->CreateIndexBuffer(engine.Get()));
    EXPECT_TRUE(engine->vertexBuffers.empty());
    EXPECT_FALSE(list->IsVertexBufferReady());
}

// n faces of their own three corners each, and with extra 1 or 2 one face more that reuses 2 or 1
// of those corners and adds the rest: 3n + extra vertices.
std::vector<uint8_t> ManyVertices(int faces, int extra) {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"skin", 0, {}, {}}};
    plovpack::SPolObject o;
    o.name = "body";
    o.uv1.push_back({0, 0});
    // The x coordinate is the position's own number, which a float holds exactly at these sizes,
    // so no two positions coincide.
    for (int i = 0; i < faces * 3 + extra; ++i) o.vertices.push_back({static_cast<float>(i), 0, 0, {}});
    // Gives all corners the same normal. A reused position thus yields an equal corner and shares
    // its vertex; another normal would add one and spoil the count.
    auto face = [&](int a, int b, int c) {
        plovpack::SPolFace f;
        f.position = {a, b, c};
        f.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        o.faces.push_back(f);
    };
    for (int i = 0; i < faces; ++i) face(3 * i, 3 * i + 1, 3 * i + 2);
    // With one extra, the face (0, 1, 3n) reuses two corners and adds one; with two, (0, 3n, 3n +
    // 1) reuses one and adds two.
    if (extra == 1) face(0, 1, faces * 3);
    if (extra == 2) face(0, faces * 3, faces * 3 + 1);
    pol.objects.push_back(std::move(o));
    return plovpack::BuildPol(pol);
}

TEST_F(MeshListTest, SixteenBitIndicesWhileTheVerticesAllow) {
    struct SCase {
        int faces, extra;
        int32_t vertices;
        bool index32;
    };
    // The vertex counts come from 21844 * 3 + 2 = 65534, 21845 * 3 = 65535 and 21845 * 3 + 1 =
    // 65536. The switch falls between the last two: 65535 vertices end at number 65534, so the
    // number 65535 (0xFFFF) first appears in a 32-bit list.
    for (const SCase& c :
         {SCase{21844, 2, 65534, false}, SCase{21845, 0, 65535, false}, SCase{21845, 1, 65536, true}}) {
        SCOPED_TRACE(c.vertices);
        auto model = LoadBytes(ManyVertices(c.faces, c.extra));
        ASSERT_TRUE(model.IsValid());
        MeshListPtr list = Build(*model.Get(), false);
        ASSERT_TRUE(list.IsValid());
        EXPECT_EQ(list->GetVertexCount(), c.vertices);
        EXPECT_EQ(list->UsesIndex32(), c.index32);
        Upload(*list.Get(), *model.Get());
        // The cases share one recording engine, so the buffer of this case is the last one.
        const auto* index = engine->indexBuffers.back();
        EXPECT_EQ(index->wide, c.index32);
        EXPECT_EQ(index->bytes, list->MakeIndexBytes());
        const size_t triangles = static_cast<size_t>(c.faces) + (c.extra ? 1 : 0);
        // For 65534 vertices that is 21845 triangles * 3 * 2 = 131070 bytes; for 65536 it is 21846
        // * 3 * 4 = 262152.
        EXPECT_EQ(index->bytes.size(), triangles * 3 * (c.index32 ? 4 : 2));
        // The highest vertex number is written whole.
        uint32_t highest = 0;
        for (size_t at = 0; at < index->bytes.size(); at += c.index32 ? 4 : 2) {
            uint32_t v = index->bytes[at] | (index->bytes[at + 1] << 8);
            // The top byte is widened to unsigned before the shift, because a uint8_t promotes to
            // int and a shift by 24 could run into the sign bit.
            if (c.index32) v |= (index->bytes[at + 2] << 16) | (static_cast<uint32_t>(index->bytes[at + 3]) << 24);
            highest = std::max(highest, v);
        }
        // A list of 65536 vertices must contain 65535, stored as FF FF 00 00; a number cut short
        // would lower the maximum.
        EXPECT_EQ(highest, static_cast<uint32_t>(c.vertices - 1));
    }
}

TEST_F(MeshListTest, PalettesKeepTheMeshBoneOrderWithoutRepeats) {
    auto model = Load(SkinnedModel(), "", {}, false);
    ASSERT_TRUE(model.IsValid());
    // Build takes the palette from this bone list, not from the vertices' weights, so the test can
    // set the order and a repeat by hand. Bone 9, which vertex 2 uses, is left out and the build
    // still succeeds.
    model->GetMeshes()[0]->bones = {7, 3, 7, 12};
    MeshListPtr list = Build(*model.Get(), true);
    ASSERT_TRUE(list.IsValid());
    const auto& group = *list->GetDrawGroups()[0];
    EXPECT_EQ(group.palette.Indices(), (std::vector<int32_t>{7, 3, 12}));
    EXPECT_EQ(group.palette.GetEntryCount(), 3);
    EXPECT_EQ(group.palette.GetBoneNumber(1), 3);
    // A slot past the end, here 3 of 3 entries, gives bone 0.
    EXPECT_EQ(group.palette.GetBoneNumber(3), 0);
    // The reverse direction of the palette: from bone number to slot.
    EXPECT_EQ(group.boneSlots.at(12), 2);
    EXPECT_TRUE(list->IsSkinned());

    // Under the palette (3, 7, 9): the corner on bones (7, 3) gets slots (1, 0), bone 12 none.
    model->GetMeshes()[0]->bones = {3, 7, 9};
    // The bone list is read during Build, so the change needs a new list. Bones 3, 7 and 9 become
    // slots 0, 1 and 2.
    list = Build(*model.Get(), true);
    ASSERT_TRUE(list.IsValid());
    Upload(*list.Get(), *model.Get());
    const auto& bytes = engine->vertexBuffers.back()->bytes;
    ASSERT_EQ(bytes.size(), 3u * 88);
    const auto& keys = list->GetVertices();
    for (size_t v = 0; v < keys.size(); ++v) {
        // The slots lie at 68: position, normal and tangent take 36 bytes, the two colours 8 and
        // the three UV pairs 24. Four slot bytes put the weights at 72, and their 16 bytes end the
        // vertex at 88.
        const uint8_t* slots = &bytes[v * 88 + 68];
        float weights[4];
        std::memcpy(weights, &bytes[v * 88 + 72], 16);
        // Vertices are numbered in the order the stored corners are met, which is reversed from
        // the file, so the position is read from the key instead of being assumed from `v`.
        switch (keys[v].corner.vertex) {
        case 0:
            EXPECT_EQ(std::vector<uint8_t>(slots, slots + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
            EXPECT_FLOAT_EQ(weights[0], 0.6f);
            EXPECT_FLOAT_EQ(weights[1], 0.4f);
            EXPECT_EQ(weights[2], 0.0f);
            break;
        // A bone outside the palette has slot -1, which is 255 as a byte; the vertex is kept and
        // the build does not fail.
        case 1: EXPECT_EQ(slots[0], 255); break;
        case 2: EXPECT_EQ(slots[0], 2); break;
        default: ADD_FAILURE();
        }
    }
    // Unskinned, the same model writes no slots and the weights (1, 0, 0, 0).
    list = Build(*model.Get(), false);
    ASSERT_TRUE(list.IsValid());
    // The palette is filled without skinning too; just the vertex data leaves it out.
    EXPECT_TRUE(list->GetDrawGroups()[0]->palette.Indices().size() == 3);
    Upload(*list.Get(), *model.Get());
    const auto& plain = engine->vertexBuffers.back()->bytes;
    float one = 0;
    std::memcpy(&one, &plain[72], 4);
    EXPECT_EQ(one, 1.0f);
    EXPECT_EQ(plain[68], 0);
}

// 65 positions on four bones each (4i .. 4i + 3); 21 faces of their own corners fill 252 bones,
// and one more face (62, 63, 64) passes the limit of 256: it starts a second mesh, in which
// position 62 has other slots.
std::vector<uint8_t> SplitModel() {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"skin", 0, {}, {}}};
    plovpack::SPolObject o;
    o.name = "body";
    o.uv1.push_back({0, 0});
    // Position i uses bones 4i to 4i + 3 with equal weights, so no two positions share a bone and
    // each new one costs four.
    for (int i = 0; i < 65; ++i)
        o.vertices.push_back({static_cast<float>(i),
                              0,
                              0,
                              {{4 * i, 0.25f}, {4 * i + 1, 0.25f}, {4 * i + 2, 0.25f}, {4 * i + 3, 0.25f}}});
    auto face = [&](int a, int b, int c) {
        plovpack::SPolFace f;
        f.position = {a, b, c};
        f.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        o.faces.push_back(f);
    };
    for (int i = 0; i < 21; ++i) face(3 * i, 3 * i + 1, 3 * i + 2);
    // Positions 63 and 64 would add bones 252 to 259 to the 252 already used, giving 260. Position
    // 62 brings nothing new, but its bones 248 to 251 are needed again in the second mesh.
    face(62, 63, 64);
    pol.objects.push_back(std::move(o));
    // 65 positions * 4 bones, so each weight names a bone that exists.
    for (int b = 0; b < 260; ++b) pol.bones.push_back({"b" + std::to_string(b), b, -1, 0, 0, 0, 1, 0, 0, 0});
    return plovpack::BuildPol(pol);
}

TEST_F(MeshListTest, OneCornerUnderTwoPalettesIsTwoVertices) {
    auto model = LoadBytes(SplitModel(), false);
    ASSERT_TRUE(model.IsValid());
    ASSERT_EQ(model->GetMeshes().size(), 2u);
    MeshListPtr skinned = Build(*model.Get(), true);
    ASSERT_TRUE(skinned.IsValid());
    ASSERT_EQ(skinned->GetDrawGroups().size(), 2u);
    const auto& second = *skinned->GetDrawGroups()[1];
    // The second palette starts afresh with the bones of position 62, so bone 248 is slot 0 here.
    // Three positions of four bones make the 12 entries.
    EXPECT_EQ(second.palette.Indices().front(), 248);
    EXPECT_EQ(second.palette.Indices().size(), 12u);
    // The first group's 21 faces use 63 indices and, as they share no corner, 63 vertices as well;
    // both counts go on from there.
    EXPECT_EQ(second.firstIndex, 63);
    EXPECT_EQ(second.lowestVertex, 63);
    EXPECT_EQ(second.vertexRange, 3);
    // Position 62 counts twice, because its slots are part of the vertex key: 63 + 3.
    EXPECT_EQ(skinned->GetVertexCount(), 66);
    // Without skinning the corner is one vertex, used by both groups.
    MeshListPtr plain = Build(*model.Get(), false);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain->GetVertexCount(), 65);
    // Corners are stored reversed, so position 62 came first in its face: vertex 60.
    EXPECT_EQ(plain->GetDrawGroups()[1]->lowestVertex, 60);
    // The group uses the new vertices 63 and 64 and the earlier 60. The range covers everything
    // between the lowest and the highest, so it is 5 although three vertices are used.
    EXPECT_EQ(plain->GetDrawGroups()[1]->vertexRange, 5);
}

TEST_F(MeshListTest, SkinnedVerticesBeyondTheirRoomFailWithAMessage) {
    // A bone number of 1024 in a mesh's bone list.
    std::string pol =
        "pol 5\nmaterial \"skin\"\nend\nobject \"body\" 0\nvertex 0 0 0 1024 1\nvertex 1 0 0 0 1\n"
        "vertex 0 1 0 0 1\nuv 0 0\nface 0 1 2\nend\n";
    // 1025 bones make number 1024 a real bone. If it were missing, its weight would move to the
    // root bone and the range check would not be reached.
    for (int b = 0; b < 1025; ++b) pol += "bone \"b" + std::to_string(b) + "\" " + std::to_string(b) + " -1 0 0 0\n";
    auto model = Load(pol);
    ASSERT_TRUE(model.IsValid());
    EXPECT_TRUE(Build(*model.Get(), false).IsValid());  // unskinned lists read no bones
    EXPECT_FALSE(Build(*model.Get(), true).IsValid());
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back(), "E:メッシュ【 body 】のボーン番号が0～1023の範囲外です");

    // Five bones on a vertex (only a model made in memory could hold them).
    auto fine = Load(SkinnedModel());
    ASSERT_TRUE(fine.IsValid());
    // The vertex layout has room for four slots and four weights. Both lists get five entries, and
    // Build has to refuse them rather than drop the fifth.
    auto& vertex = const_cast<plovengine::SPolyVertex&>(fine->GetVertices()[0]);
    vertex.boneIndices = {1, 2, 3, 4, 5};
    vertex.weights = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    EXPECT_FALSE(Build(*fine.Get(), true).IsValid());
    EXPECT_EQ(Notices().back(), "E:メッシュ【 body 】の頂点に5つ以上のボーンかウェイトがあります");
}

// A weight on a bone id the model lacks is no error: it moves with the root bone ("hip(Root)", the
// second bone here), which takes a palette slot like any other bone.
TEST_F(MeshListTest, AWeightOnAnUnknownBoneMovesWithTheRoot) {
    const std::string pol =
        "pol 5\nmaterial \"skin\"\nend\nobject \"body\" 0\nvertex 0 0 0 1 0.5 99 0.5\nvertex 1 0 0 99 1\n"
        "vertex 0 1 0 1 1\nuv 0 0\nface 0 1 2\nend\nbone \"arm\" 1 2 0 0 0\nbone \"hip(Root)\" 2 -1 0 0 0\n";
    auto model = Load(pol);
    ASSERT_TRUE(model.IsValid());
    MeshListPtr list = Build(*model.Get(), true);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
    // The palette holds bone positions, not ids: 1 is "hip(Root)" with id 2, and 0 is "arm" with
    // id 1. The root is therefore slot 0 and the arm slot 1.
    EXPECT_EQ(list->GetDrawGroups()[0]->palette.Indices(), (std::vector<int32_t>{1, 0}));
    Upload(*list.Get(), *model.Get());
    const auto& bytes = engine->vertexBuffers.back()->bytes;
    const auto& keys = list->GetVertices();
    ASSERT_EQ(bytes.size(), keys.size() * 88);
    for (size_t v = 0; v < keys.size(); ++v) {
        const std::vector<uint8_t> slots(&bytes[v * 88 + 68], &bytes[v * 88 + 70]);
        switch (keys[v].corner.vertex) {
        // The arm at slot 1 and, in place of the unknown bone 99, the root at slot 0. Position 1
        // has 99 alone, so its slot 0 is the root too.
        case 0: EXPECT_EQ(slots, (std::vector<uint8_t>{1, 0})); break;
        case 1: EXPECT_EQ(slots, (std::vector<uint8_t>{0, 0})); break;
        case 2: EXPECT_EQ(slots, (std::vector<uint8_t>{1, 0})); break;
        default: ADD_FAILURE();
        }
    }
}

TEST_F(MeshListTest, AMeshWithoutItsMaterialFailsTheBuild) {
    auto model = Load(kShared);
    ASSERT_TRUE(model.IsValid());
    // Takes the material away after loading, so the mesh still refers to it when Build looks it
    // up.
    ASSERT_TRUE(model->RemoveMaterial(model->GetMaterials().at(0).get()));
    EXPECT_FALSE(Build(*model.Get(), false).IsValid());
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back(), "E:メッシュ【 body 】にマテリアルが存在しません");
}

float F(const uint8_t* p) {
    float f;
    // Copies the bytes because the buffer is a plain byte array; reading it through a float
    // pointer would break the aliasing rules.
    std::memcpy(&f, p, 4);
    return f;
}

// One vertex written field by field: position, normal, tangent, colour 0 (ARGB as little-endian
// bytes), colour 1, three UV pairs, slots, weights.
std::vector<uint8_t> HandVertex(const float p[3], const float n[3], uint32_t argb, uint32_t colour1, const float uv[6],
                                const uint8_t slots[4], const float w[4]) {
    std::vector<uint8_t> out;
    auto f = [&](float v) {
        // Writes the float's bits low byte first whatever the host's byte order, so the expected
        // bytes do not come from the same kind of copy as the ones under test.
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    };
    for (int i = 0; i < 3; ++i) f(p[i]);
    for (int i = 0; i < 3; ++i) f(n[i]);
    // The tangent is zero, so the result fits vertices made with tangents switched off.
    for (int i = 0; i < 3; ++i) f(0);
    // 0x80112233 becomes 33 22 11 80.
    out.push_back(static_cast<uint8_t>(argb));  // blue
    out.push_back(static_cast<uint8_t>(argb >> 8));
    out.push_back(static_cast<uint8_t>(argb >> 16));
    out.push_back(static_cast<uint8_t>(argb >> 24));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(colour1 >> (8 * i)));
    for (int i = 0; i < 6; ++i) f(uv[i]);
    for (int i = 0; i < 4; ++i) out.push_back(slots[i]);
    for (int i = 0; i < 4; ++i) f(w[i]);
    return out;
}

TEST_F(MeshListTest, TheVertexLayoutByHand) {
    // Every UV set and extra bytes (a third UV set), an ARGB colour, bones 1 and 0.
    // A third UV set layers the material: it has a base and a layer child.
    constexpr char kFull[] = R"(pol 5
material "skin"
  material "base"
  end
  material "layer"
  end
end
object "body" 0
  vertex 100 200 300 1 0.75 0 0.25
  vertex 10 0 0 0 1
  vertex 0 10 0 0 1
  uv 0.5 -0.25
  uv2 0.125 -0.5
  uv3 0.75 -0.125
  colour 0x80112233
  extra 0x7F
  face 0 1 2 uv 0 0 0 uv2 1 1 1 uv3 2 2 2 colour 0 0 0 extra 0 0 0 normal 0 0 1
end
bone "a" 0 -1 0 0 0
bone "b" 1 -1 0 0 0
)";
    auto model = Load(kFull);
    ASSERT_TRUE(model.IsValid());
    MeshListPtr list = Build(*model.Get(), true);
    ASSERT_TRUE(list.IsValid());
    Upload(*list.Get(), *model.Get());
    const auto* vb = engine->vertexBuffers.back();
    EXPECT_EQ(vb->elements, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Position 0 is the last corner of the reversed face, so its vertex is searched for by key.
    // The ASSERT below keeps a failed search from reading past the buffer.
    size_t at = 0;
    while (at < list->GetVertices().size() && list->GetVertices()[at].corner.vertex != 0) ++at;
    ASSERT_LT(at, list->GetVertices().size());
    // Positions are scaled by 0.0254 on the way from the file: 100 becomes 2.54.
    const float p[3] = {100 * 0.0254f, 200 * 0.0254f, 300 * 0.0254f};
    const float n[3] = {0, 0, 1};
    // v is stored plus one.
    const float uv[6] = {0.5f, 0.75f, 0.125f, 0.5f, 0.75f, 0.875f};
    // The palette is the mesh's bones ascending (0, 1): bone 1 is slot 1.
    const uint8_t slots[4] = {1, 0, 0, 0};
    // The weights keep the order of the vertex line, 0.75 for bone 1 and then 0.25 for bone 0, and
    // so match the slots 1, 0.
    const float w[4] = {0.75f, 0.25f, 0, 0};
    // The extra value 0x7F ends up in the top byte of colour 1, which is the last of its four
    // bytes in memory.
    const std::vector<uint8_t> expected = HandVertex(p, n, 0x80112233u, 0x7F000000u, uv, slots, w);
    EXPECT_EQ(std::vector<uint8_t>(vb->bytes.begin() + static_cast<ptrdiff_t>(at * 88),
                                   vb->bytes.begin() + static_cast<ptrdiff_t>(at * 88 + 88)),
              expected);
    // Offset 48 is the v of the first UV pair, which starts at 44: -0.25 + 1 = 0.75.
    EXPECT_EQ(F(&vb->bytes[at * 88 + 48]), 0.75f);
}

TEST_F(MeshListTest, WithoutAThirdUVSetColourOneIsOpaqueWhite) {
    auto model = Load(kShared);
    ASSERT_TRUE(model.IsValid());
    MeshListPtr list = Build(*model.Get(), false);
    ASSERT_TRUE(list.IsValid());
    const std::vector<uint8_t> bytes = list->MakeVertexBytes(*model.Get(), false, false);
    for (size_t v = 0; v < static_cast<size_t>(list->GetVertexCount()); ++v) {
        const uint8_t* vertex = &bytes[v * 88];
        // Bytes 40 to 43 are colour 1, behind the 36 bytes of vectors and the 4 of colour 0.
        EXPECT_EQ(std::vector<uint8_t>(vertex + 40, vertex + 44), (std::vector<uint8_t>(4, 255)));
        // The missing third pair, at 60 and 64, is plain zero: the one that is added to a stored v
        // is not added here.
        EXPECT_EQ(F(vertex + 60), 0.0f);
        EXPECT_EQ(F(vertex + 64), 0.0f);
        EXPECT_EQ(F(vertex + 72), 1.0f);  // unskinned weights (1, 0, 0, 0)
    }
}

TEST_F(MeshListTest, TheManagerCachesNamedModelsAndBuildsArrayModelsAfresh) {
    auto model = Load(kShared);
    ASSERT_TRUE(model.IsValid());
    MeshListPtr first = manager->GetConstMeshList(*model.Get(), false, surfaceTextures);
    // The second request must return the very same object, not an equal one.
    MeshListPtr again = manager->GetConstMeshList(*model.Get(), false, surfaceTextures);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(first->GetName(), "m");
    // The skinned list is another one, cached apart.
    MeshListPtr skinned = manager->GetConstMeshList(*model.Get(), true, surfaceTextures);
    ASSERT_TRUE(skinned.IsValid());
    EXPECT_NE(skinned.Get(), first.Get());
    // The skinning flag is part of what the cache looks up; without it a skinned draw could get a
    // list without slots.
    EXPECT_EQ(skinned.Get(), manager->GetConstMeshList(*model.Get(), true, surfaceTextures).Get());
    EXPECT_EQ(manager->GetMeshListCache().GetCount(), 2u);

    auto made = manager->CreatePolyData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
                                        false, *textures);
    ASSERT_TRUE(made.IsValid());
    // A model made from arrays gets a new list with each request and leaves the cache count at 2,
    // so whoever asks has to hold on to the list.
    MeshListPtr a = manager->GetConstMeshList(*made.Get(), false, surfaceTextures);
    MeshListPtr b = manager->GetConstMeshList(*made.Get(), false, surfaceTextures);
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->GetVertexCount(), 3);
    EXPECT_EQ(manager->GetMeshListCache().GetCount(), 2u);
}

// ---- vertex keys and the bone-slot remap ----------------------------------------------------

TEST(VertexKeys, OrderAndEquality) {
    SVertexKey a, b;
    a.corner.vertex = b.corner.vertex = 1;
    // Equal keys must not compare as less in either direction, or a sort using this comparison
    // would be undefined.
    EXPECT_FALSE(plovengine::CompareVertexKeys(a, b));
    EXPECT_TRUE(plovengine::VertexKeysEqual(a, b));
    b.corner.u1 = -0.0f;  // equal as floats
    EXPECT_TRUE(plovengine::VertexKeysEqual(a, b));
    // As signed numbers 0x80000000 would be negative and come first; here it must come after
    // 0x7FFFFFFF.
    b.corner.colour = 0x80000000u;  // compared unsigned
    a.corner.colour = 0x7FFFFFFFu;
    EXPECT_TRUE(plovengine::CompareVertexKeys(a, b));
    // Makes the colours equal again, so that the slot count decides the next comparison.
    b.corner.colour = a.corner.colour;
    b.slotCount = 1;  // fewer slots first
    EXPECT_TRUE(plovengine::CompareVertexKeys(a, b));
    EXPECT_FALSE(plovengine::VertexKeysEqual(a, b));

    plovengine::CVertexIndexMap map;
    // The map hands out numbers in the order in which new keys arrive, starting at 0, and returns
    // the old number for a key it knows.
    EXPECT_EQ(map.GetIndex(a), 0);
    EXPECT_EQ(map.GetIndex(b), 1);
    SVertexKey c = a;
    c.corner.u1 = -0.0f;
    // The hash has to agree with the comparison: 0 and -0 differ in their bits but must lead to
    // the same entry.
    EXPECT_EQ(map.GetIndex(c), 0);  // -0 finds 0
    SVertexKey nan = a;
    nan.corner.v2 = std::numeric_limits<float>::quiet_NaN();
    // A corner with a NaN can't be found again, so each use of it adds a vertex.
    EXPECT_EQ(map.GetIndex(nan), 2);
    EXPECT_EQ(map.GetIndex(nan), 3);  // NaN equals nothing, not even itself
    for (int i = 0; i < 1000; ++i) {
        SVertexKey k;
        k.corner.vertex = i + 10;
        // Numbers 0 to 3 are taken, two of them by the NaN key, so the new keys start at 4. Their
        // positions start at 10 to stay clear of position 1 above.
        EXPECT_EQ(map.GetIndex(k), i + 4);
    }
    SVertexKey k;
    k.corner.vertex = 500;
    // Position 500 was added at i = 490, hence 490 + 4.
    EXPECT_EQ(map.GetIndex(k), 494);  // found again after the table grew
}

TEST(VertexKeys, SkinWeights) {
    // Four slot bytes and four floats, the last 20 bytes of the 88-byte vertex.
    uint8_t out[20];
    const int32_t slots[3] = {5, 6, -1};
    const float weights[2] = {0.75f, 0.25f};
    // Slots and weights have separate counts. The -1 becomes 255, while the unused fourth slot is
    // 0, and missing weights are filled with 0.
    plovengine::WriteSkinWeights(out, slots, 3, weights, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{5, 6, 255, 0}));
    EXPECT_EQ(F(out + 4), 0.75f);
    EXPECT_EQ(F(out + 8), 0.25f);
    EXPECT_EQ(F(out + 12), 0.0f);
    EXPECT_EQ(F(out + 16), 0.0f);
    // Without weights the first is set to 1, so the vertex still has a full weight. Null is fine
    // for a count of 0.
    plovengine::WriteSkinWeights(out, slots, 0, nullptr, 0);
    EXPECT_EQ(F(out + 4), 1.0f);
    EXPECT_EQ(out[0], 0);
}

// ---- draw materials -------------------------------------------------------------------------

std::unique_ptr<CDrawMaterial> Material(const std::string& name, bool variants, int children) {
    auto m = std::make_unique<CDrawMaterial>();
    m->name = name;
    m->variants = variants;
    // Children are named after the parent and their position, "v0", "v1" and so on, which lets the
    // cases below tell them apart. They get no children, so the recursion ends after one level.
    for (int i = 0; i < children; ++i) m->children.push_back(Material(name + std::to_string(i), false, 0));
    return m;
}

TEST(DrawMaterials, FindByKeyVariantAndLayer) {
    plovengine::DrawMaterialTable table;
    table[1] = Material("v", true, 3);       // variants
    table[2] = Material("layer", false, 1);  // a layered material with one child
    table[3] = Material("bare", false, 0);
    table[4] = Material("layers", false, 2);
    struct SCase {
        int32_t key, variant;
        bool second, found;
        const char* primary;
        const char* secondary;  // null: not written
    };
    // A variant past the end (3 of 3) or below zero falls back to the first child. Asking for a
    // second material needs children: "layer" has one, so its secondary is set to null, while
    // "bare" has none and is not found at all.
    const SCase cases[] = {
        {1, 2, false, true, "v2", nullptr},  {1, 3, false, true, "v0", nullptr},
        {1, -1, false, true, "v0", nullptr}, {3, 0, false, true, "bare", nullptr},
        {2, 0, true, true, "layer0", ""},    {4, 0, true, true, "layers0", "layers1"},
        {3, 0, true, false, nullptr, ""},    {9, 0, false, false, nullptr, nullptr},
        {1, 1, true, true, "v0", "v1"},  // a variant child without children: the top's layers
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + "/" + std::to_string(c.variant));
        // Both pointers start at the sentinel, so a pointer that was left alone can be told from
        // one that was set to null. The primary is written even when the key is unknown; the
        // secondary is written just when it was asked for.
        CDrawMaterial sentinel;
        CDrawMaterial* primary = &sentinel;
        CDrawMaterial* secondary = &sentinel;
        EXPECT_EQ(plovengine::FindDrawMaterial(table, c.key, c.variant, c.second, primary, secondary), c.found);
        if (c.primary) {
            ASSERT_NE(primary, nullptr);
            EXPECT_EQ(primary->name, c.primary);
        } else {
            EXPECT_EQ(primary, nullptr);
        }
        if (!c.secondary) {
            EXPECT_EQ(secondary, &sentinel);
        } else if (*c.secondary == 0) {
            EXPECT_EQ(secondary, nullptr);
        } else if (secondary == nullptr)
            ADD_FAILURE() << "no secondary";
        else
            EXPECT_EQ(secondary->name, c.secondary);
    }
}

TEST(DrawMaterials, ReadinessNormalMapsAndTextures) {
    plovengine::CSurfaceTextureCache cache;
    CDrawMaterial m;
    // A material without textures has nothing to wait for.
    EXPECT_TRUE(m.IsReady());
    EXPECT_EQ(m.GetTexture(-1), nullptr);
    m.textures.push_back(nullptr);  // an empty entry is skipped
    EXPECT_TRUE(m.IsReady());
    // A freshly made texture has nothing loaded and so counts as not ready.
    auto pending = std::make_shared<plovengine::CSurfaceTexture>();
    m.children.push_back(Material("child", false, 0));
    m.children.push_back(nullptr);
    m.children[0]->textures.push_back(pending);
    // The pending texture belongs to a child, so readiness has to look through the children, and
    // past the null one.
    EXPECT_FALSE(m.IsReady());
    EXPECT_FALSE(m.HasSecondExtraTexture());
    m.children[0]->extraTexture2 = pending;
    EXPECT_TRUE(m.HasSecondExtraTexture());
    plovengine::DrawMaterialTable table;
    EXPECT_FALSE(plovengine::AnyHasSecondExtraTexture(table));
    table[0] = Material("plain", false, 0);
    EXPECT_FALSE(plovengine::AnyHasSecondExtraTexture(table));
    table[0]->children.push_back(Material("n", false, 0));
    table[0]->children[0]->extraTexture2 = pending;
    // The extra texture is on a child of the table's material, not on the material itself, and
    // must still be found.
    EXPECT_TRUE(plovengine::AnyHasSecondExtraTexture(table));
    // Comes after the empty entry and so has index 1.
    m.textures.push_back(pending);
    EXPECT_EQ(m.GetTexture(1), pending.get());
    // An index past the end falls back to entry 0.
    EXPECT_EQ(m.GetTexture(7), nullptr);  // the first entry, which is empty
}

}  // namespace
