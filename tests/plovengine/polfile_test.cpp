// Polygon files of every version read through the resource manager: what each version carries,
// colours, weights, bones, and the faults that fail a file.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "plovengine/model/polfilereader.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using plovtest::J;
using plovtest::ModelTest;
using plovtest::Pol;

constexpr char kTriangle[] = R"(
  vertex 0 0 0
  vertex 10 0 0
  vertex 0 10 0
  uv 0.5 -0.5
  face 0 1 2 normal 0 1 0
)";

std::string Model(int version, const std::string& objectBody = kTriangle, const std::string& tail = "") {
    return "pol " + std::to_string(version) + "\nobject \"body\" 0\n" + objectBody + "end\n" + tail;
}

TEST_F(ModelTest, EveryVersionFromZeroToFiveReads) {
    for (int version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        auto model = Load(Model(version));
        ASSERT_TRUE(model.IsValid());
        ASSERT_EQ(model->GetVertices().size(), 3u);
        EXPECT_FLOAT_EQ(model->GetVertices()[1].position.x, 0.254f);
        ASSERT_EQ(model->GetMeshes().size(), 1u);
        EXPECT_EQ(model->GetMeshes()[0]->name, "body");
    }
}

TEST_F(ModelTest, VersionsOutsideZeroToFiveAndOtherMagicsAreRefused) {
    for (const std::string& pol : {Model(6), Model(-1), "pol 4\nmagic \"PAL\"\n" + Model(4).substr(6)}) {
        EXPECT_TRUE(Load(pol).IsNull()) << pol;
        EXPECT_TRUE(Notices().empty());
        EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    }
}

TEST_F(ModelTest, VersionTwoLayout) {
    // No scale floats after texture references, int16 weight counts and ids, uint32 colours, an
    // alpha list, no third UV set (not even written).
    auto model = Load(R"(pol 2
material "skin"
  texture "t.png" 1 0.5 0.25
end
object "body" 0
  vertex 0 0 0 1 0.25 2 0.75
  vertex 10 0 0 2 1
  vertex 0 10 0 2 1
  uv 0.5 -0.5
  uv3 0.1 -0.1
  colour 0x11223344
  colour 0x55667788
  alpha 0x80
  face 0 1 2 colour 0 1 0 alpha 0 0 0
end
bone "a" 1 -1 0 0 0
bone "b" 2 1 0 0 0
)",
                      "", {plovtest::QntEntry("m\\t.png", plovtest::Solid(4, 4, 1, 2, 3, 255))});
    ASSERT_TRUE(model.IsValid());
    const auto& refs = model->FindMaterial(0, 0)->GetTextureRefs();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].uScale, 1.0f);
    EXPECT_EQ(refs[0].vScale, 1.0f);
    const auto& v0 = model->GetVertices()[0];
    EXPECT_EQ(v0.boneIndices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(v0.weights, (std::vector<float>{0.25f, 0.75f}));
    const auto& mesh = *model->GetMeshes()[0];
    EXPECT_FALSE(mesh.hasThirdUV);
    // Corners are stored in reverse: mesh corner 0 is the file's corner 2.
    EXPECT_EQ(mesh.faces[0][0].colour, 0x80223344u);
    EXPECT_EQ(mesh.faces[0][1].colour, 0x80667788u);
}

TEST_F(ModelTest, VersionZeroColoursAreClampedBeforeScaling) {
    struct SCase {
        const char* rgb;
        uint32_t argb;
    } cases[] = {{"1 0.5 0", 0xFFFF7F00u}, {"2 -1 0.5", 0xFFFF007Fu}, {"0 0 0", 0xFF000000u}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rgb);
        auto model = Load(Model(0, std::string(kTriangle) + "colour " + c.rgb + "\n"));
        ASSERT_TRUE(model.IsValid());
        EXPECT_EQ(model->GetMeshes()[0]->faces[0][0].colour, c.argb);
    }
    // Without colours the corners are opaque white.
    auto plain = Load(Model(0));
    EXPECT_EQ(plain->GetMeshes()[0]->faces[0][2].colour, 0xFFFFFFFFu);
}

TEST_F(ModelTest, AnEmptyObjectSlotMakesNoObject) {
    auto model =
        Load("pol 4\nempty\n" + Model(4).substr(6) + "object \"two\" 0\n" + kTriangle + "end\n", "", {}, false);
    ASSERT_TRUE(model.IsValid());
    ASSERT_EQ(model->GetMeshes().size(), 2u);
    // Object indices count real objects only.
    EXPECT_EQ(model->GetNormalKeys().front().object, 0);
    EXPECT_EQ(model->GetNormalKeys().back().object, 1);
}

TEST_F(ModelTest, WeightsAreScaledAndCut) {
    struct SCase {
        const char* weights;
        std::vector<int32_t> bones;
        std::vector<float> values;
    } cases[] = {
        {"0 0.5 1 0.4", {0, 1}, {0.5f / 0.9f, 0.4f / 0.9f}},
        {"0 0.6 1 0.43", {0, 1}, {0.6f, 0.43f}},
        // Six weights: the four largest, equal ones in file order, then scaled to sum 1.
        {"0 0.1 1 0.3 2 0.2 3 0.3 4 0.05 5 0.05", {1, 3, 2, 0}, {0.3f / 0.9f, 0.3f / 0.9f, 0.2f / 0.9f, 0.1f / 0.9f}},
        // Kept weights that sum to zero are not divided.
        {"0 0 1 0 2 0 3 0 4 0", {0, 1, 2, 3}, {0, 0, 0, 0}},
    };
    const std::string bones =
        "bone \"b0\" 0 -1 0 0 0\nbone \"b1\" 1 0 0 0 0\nbone \"b2\" 2 0 0 0 0\n"
        "bone \"b3\" 3 0 0 0 0\nbone \"b4\" 4 0 0 0 0\nbone \"b5\" 5 0 0 0 0\n";
    for (int version : {1, 4}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::to_string(version) + ": " + c.weights);
            const std::string body = std::string("vertex 0 0 0 ") + c.weights +
                                     "\nvertex 1 0 0 0 1\nvertex 0 1 0 0 1\n" + "uv 0.5 -0.5\nface 0 1 2\n";
            auto model = Load(Model(version, body, bones));
            ASSERT_TRUE(model.IsValid());
            const auto& v = model->GetVertices()[0];
            EXPECT_EQ(v.boneIndices, c.bones);
            ASSERT_EQ(v.weights.size(), c.values.size());
            for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(v.weights[i], c.values[i]);
        }
    }
}

TEST_F(ModelTest, AVertexWithoutWeightsFailsAModelWithBones) {
    const std::string body = "vertex 0 0 0 0 1\nvertex 1 0 0\nvertex 0 1 0 0 1\nuv 0.5 -0.5\nface 0 1 2\n";
    EXPECT_TRUE(Load(Model(4, body, "bone \"b\" 0 -1 0 0 0\n")).IsNull());
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(
        Notices()[0],
        "E:ボーンが存在するPOLデータにおいて、ボーン関連づけが存在しない頂点が含まれていました\n\nオブジェクト名 = [body]");
    // Without bones the same vertex is fine.
    EXPECT_TRUE(Load(Model(4, body)).IsValid());
}

TEST_F(ModelTest, BonesKeepTheirRotationParentAndScaledPosition) {
    auto model = Load(Model(4, "vertex 0 0 0 7 1\nvertex 1 0 0 7 1\nvertex 0 1 0 9 1\nuv 0.5 -0.5\nface 0 1 2\n",
                            "bone \"root\" 5 -1 10 0 0 1 0 0 0\nbone \"arm\" 7 5 0 20 0 0 1 0 0\n"
                            "bone \"lost\" 8 99 0 0 0\n"));
    ASSERT_TRUE(model.IsValid());
    const auto& bones = model->GetBones();
    ASSERT_EQ(bones.size(), 3u);
    // Stored w first: (1, 0, 0, 0) is the identity.
    EXPECT_EQ(bones[0].rotation.x, 0.0f);
    EXPECT_EQ(bones[0].rotation.w, 1.0f);
    EXPECT_EQ(bones[1].rotation.x, 1.0f);
    EXPECT_EQ(bones[1].rotation.w, 0.0f);
    EXPECT_FLOAT_EQ(bones[0].position.x, 0.254f);
    EXPECT_EQ(bones[1].parentIndex, 0);
    EXPECT_EQ(bones[2].parentIndex, -1);
    // A weight naming no bone keeps index -1.
    EXPECT_EQ(model->GetVertices()[0].boneIndices, std::vector<int32_t>{1});
    EXPECT_EQ(model->GetVertices()[2].boneIndices, std::vector<int32_t>{-1});
}

TEST_F(ModelTest, FaultyFilesFailSilently) {
    const std::string deep = [] {
        std::string text = "pol 4\n";
        for (int i = 0; i < 65; ++i) text += "material \"m\"\n";
        for (int i = 0; i < 65; ++i) text += "end\n";
        return text;
    }();
    const std::string cases[] = {
        // A face index past the vertex list, the UV list, the colour list.
        Model(4, "vertex 0 0 0\nvertex 1 0 0\nuv 0.5 -0.5\nface 0 1 2\n"),
        Model(4, "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nuv 0.5 -0.5\nface 0 1 2 uv 0 0 1\n"),
        Model(4, "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nuv 0.5 -0.5\ncolour 0xFF000000\nface 0 1 2 colour 0 1 0\n"),
        Model(4, "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nuv 0.5 -0.5\nface 0 1 -1\n"),
        // An object tag other than -1 and 0.
        "pol 4\nobject \"x\" 0 tag 2\nend\n",
        // A legacy block that does not start with 1, or holds a tag other than 0.
        "pol 0\nlegacy 2\nend\n",
        "pol 1\nlegacy\nobject \"x\" 0 tag -1\nend\nend\n",
        // Cut short inside the faces and inside the bones.
        Model(4) + "cut 60\n",
        Model(4, kTriangle, "bone \"b\" 0 -1 0 0 0\ncut 200\n"),
        // Material trees 65 levels deep.
        deep,
    };
    for (const std::string& pol : cases) {
        SCOPED_TRACE(pol);
        EXPECT_TRUE(Load(pol).IsNull());
        EXPECT_TRUE(Notices().empty());
    }
    // 64 levels still read.
    std::string ok = "pol 4\n";
    for (int i = 0; i < 64; ++i) ok += "material \"m\"\n";
    for (int i = 0; i < 64; ++i) ok += "end\n";
    EXPECT_TRUE(Load(ok).IsValid());
}

TEST_F(ModelTest, CountsBeyondTheBytesLeftFailBeforeAnythingIsSized) {
    // Counts near 2^31 in tiny files: read under the tests' 256 MiB allocation cap.
    auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    const std::vector<uint8_t> good = Pol(Model(4));
    // "POL\0", version, root count 0, object count 1, tag 0, "body\0", material, vertex count.
    const size_t vertexCount = 4 + 4 + 4 + 4 + 4 + 5 + 4;
    for (const std::vector<uint8_t>& bytes :
         {patched(good, vertexCount, 0x7FFFFFFFu), patched(good, 8, 0x7FFFFFFFu), patched(good, 12, 0x7FFFFFFFu)}) {
        plovengine::CPolFileReader reader;
        EXPECT_FALSE(reader.Read(bytes.data(), bytes.size()));
    }
    plovengine::CPolFileReader reader;
    EXPECT_TRUE(reader.Read(good.data(), good.size()));
}

TEST_F(ModelTest, LegacyObjectsAreReadAndDropped) {
    auto model = Load(Model(1, kTriangle,
                            "legacy\nobject \"old\" 0\nvertex 1000 0 0\nvertex 0 0 0\nvertex 0 1 0\nuv 0.5 -0.5\n"
                            "face 0 1 2\nend\nend\n"));
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetMeshes().size(), 1u);
    EXPECT_EQ(model->GetVertices().size(), 3u);
    EXPECT_FLOAT_EQ(model->GetBoundingRadius(), 0.254f);
}

TEST_F(ModelTest, FacesAreSortedByTheirLowestCorner) {
    auto model = Load(Model(4, R"(
  vertex 0 5 0
  vertex 1 5 0
  vertex 0 6 0
  vertex 0 -2 0
  vertex 1 -2 0
  vertex 0 -1 0
  uv 0.5 -0.5
  face 0 1 2
  face 3 4 5
)"));
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetMeshes()[0]->faces[0][0].vertex, 5);
    EXPECT_EQ(model->GetMeshes()[0]->faces[1][0].vertex, 2);
}

}  // namespace
