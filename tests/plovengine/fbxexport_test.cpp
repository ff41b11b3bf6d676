// The FBX text export: the whole text of a one-vertex model against the golden file transcribed
// by hand (converted to cp932 at build time), and the inserted pieces of other models.
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plovengine/export/fbxtext.h"
#include "plovengine/scene/instance.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/support/buildpaths.h"

namespace {

using plovengine::CInstance;
using plovengine::CInstanceTable;
using plovtest::J;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 39.370079 inches is exactly one unit after the reader's scale; the face's corners are all 0.
constexpr char kOneVertex[] = R"(pol 5
material "skin"
end
object "a" 0
  vertex 39.370079 0 0
  uv 0 0
  face 0 0 0 normal 0 0 1
end
)";

// Seven vertices so that corners 4, 5, 6 exist (the reader reverses a face's file corners).
constexpr char kSeven[] = R"(pol 5
material "skin"
end
object "a" 0
  vertex 0 0 0
  vertex 0 0 0
  vertex 0 0 0
  vertex 0 0 0
  vertex 0 0 0
  vertex 0 0 0
  vertex 0 0 0
  uv 0 0
  face 6 5 4 normal 0 0 1
end
)";

// The lines between two markers of the text (the first line holding `from` up to, not including,
// the first later line holding `to`).
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t a = text.find(from);
    if (a == std::string::npos) return "<missing " + from + ">";
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

class FbxExportTest : public plovtest::ModelTest {
protected:
    CInstance& Make(const std::string& pol, const std::string& name = "m") {
        std::vector<zpkpack::SEntry> entries = {plovtest::ZlbEntry("a\\b\\b.pol", plovtest::Pol(kSeven)),
                                                plovtest::ZlbEntry(J("表\\表.pol"), plovtest::Pol(kSeven))};
        OpenModel(pol, "", entries);
        table.SetThreadLoading(false);
        CInstance& instance = *table.Get(table.Create());
        EXPECT_TRUE(instance.SetKind(1));
        const bool loaded = instance.SetDataName(name, textures.get(), manager.get());
        plovengine::FlushReportedErrors();
        EXPECT_EQ(loaded, name != "nothing") << name;
        return instance;
    }
    CInstanceTable table{nullptr};
};

TEST_F(FbxExportTest, OneVertexModelEqualsTheGoldenText) {
    CInstance& instance = Make(kOneVertex);
    instance.SetPosition(1, 2, 3);
    const std::string text = plovengine::ExportInstanceFbxText(instance, 0);
    const std::string golden = ReadFile(std::string(TAMSEL_PLOV_FIXTURES) + "/single_vertex.fbx");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(text, golden);
    EXPECT_EQ(text.back(), '}');
    // The numbers of the golden case, so that a wrong golden cannot hide them.
    EXPECT_NE(text.find("\t\tVertices: *3 {\n\t\t\ta: 100.000000,0.000000,-0.000000\n\t\t} \n"), std::string::npos);
    EXPECT_NE(text.find("\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,0,-1\n\t\t} \n"), std::string::npos);
    EXPECT_NE(text.find("\"A\",100.000000,200.000000,-300.000000\n"), std::string::npos);
}

TEST_F(FbxExportTest, NamesCornersScaleAndTurn) {
    struct SCase {
        const char* data;
        int32_t number;
        std::string modelLine;
    };
    const std::vector<SCase> cases = {
        {"a\\b", 3, "\tModel: 1120774880, \"Model::a_b3\", \"Mesh\" {\n"},
        {"m", 12, "\tModel: 1120774880, \"Model::m12\", \"Mesh\" {\n"},
        // 表 is 0x95 0x5C: its second byte is no separator and stays.
        {"表", 0, J("\tModel: 1120774880, \"Model::表0\", \"Mesh\" {\n")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.data);
        CInstance& instance = Make(kSeven, J(c.data));
        const std::string text = plovengine::ExportInstanceFbxText(instance, c.number);
        EXPECT_NE(text.find(c.modelLine), std::string::npos);
        EXPECT_EQ(Between(text, "PolygonVertexIndex", "GeometryVersion"),
                  "PolygonVertexIndex: *3 {\n\t\t\ta: 4,6,-6\n\t\t} \n\t\t");
        EXPECT_EQ(
            Between(text, "Vertices: *", "}"), "Vertices: *21 {\n\t\t\ta: " + [] {
                std::string s;
                for (int i = 0; i < 7; ++i) s += i ? ",0.000000,0.000000,-0.000000" : "0.000000,0.000000,-0.000000";
                return s;
            }() + "\n\t\t");
    }
    // Scale and rotation are baked in, the position is not: (1, 0, 0) scaled by 2 and turned 90
    // degrees about y.
    CInstance& turned = Make(kOneVertex);
    turned.SetScale({2, 2, 2});
    turned.Rotation().angles[0] = 90;
    turned.Rotation().UpdateMatrix();
    math3d::SMatrix expected;
    math3d::SMatrix::Multiply(expected, turned.GetBaseMatrix(), turned.Rotation().matrix);
    const math3d::S3D p = math3d::S3D{200, 0, 0}.TransformCoord(expected);
    const std::string text = plovengine::ExportInstanceFbxText(turned, 0);
    char line[128];
    std::snprintf(line, sizeof line, "a: %f,%f,%f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(-p.z));
    EXPECT_NE(text.find(line), std::string::npos) << Between(text, "Vertices", "}");
    EXPECT_NE(text.find("\"A\",0.000000,0.000000,-0.000000\n"), std::string::npos);
}

// The writer's digits are those of "%f" and "%d" for values where a shortcut would differ: halves
// at the sixth decimal, the largest floats, negative zero, subnormals and the int extremes.
TEST(FbxTextTest, NumbersAreWrittenAsPrintfWritesThem) {
    const std::vector<float> values = {0.0f,        -0.0f,     0.5f,          0.0000005f, -0.0000015f,
                                       1.0f / 3.0f, 123456.7f, 3.4028235e38f, -FLT_MAX,   FLT_MIN,
                                       1e-45f,      2.5e-7f,   -99.99999f};
    const std::vector<int32_t> indices = {0, -1, 7, INT32_MAX, INT32_MIN, ~5};
    std::string expected = "\t\t\ta: ";
    char buf[64];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%f" : "%f", static_cast<double>(values[i]));
        expected += buf;
    }
    expected += "\n\t\t} \n\t\tPolygonVertexIndex: *6 {\n\t\t\ta: ";
    for (size_t i = 0; i < indices.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%d" : "%d", indices[i]);
        expected += buf;
    }
    const std::string text = plovengine::MakeFbxText(values, indices, "n0", {0, 0, 0});
    EXPECT_EQ(Between(text, "\t\t\ta: ", "\n\t\t} \n\t\tGeometryVersion"), expected);
}

TEST_F(FbxExportTest, EmptyListsAndMissingModels) {
    // The writer alone: no vertex and no triangle leave empty lists and zero counts.
    const std::string empty = plovengine::MakeFbxText({}, {}, "e0", {0, 0, 0});
    EXPECT_NE(empty.find("\t\tVertices: *0 {\n\t\t\ta: \n\t\t} \n\t\tPolygonVertexIndex: *0 {\n\t\t\ta: \n\t\t} \n"),
              std::string::npos);
    EXPECT_EQ(empty.back(), '}');
    // No model, or a model named that does not load: nothing to export.
    CInstance& none = Make(kOneVertex, "");
    EXPECT_EQ(plovengine::ExportInstanceFbxText(none, 0), "");
    CInstance& missing = Make(kOneVertex, "nothing");
    EXPECT_EQ(plovengine::ExportInstanceFbxText(missing, 0), "");
}

}  // namespace
