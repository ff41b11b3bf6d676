// The 3-D archive the build writes with the tools (plovpack pol, mot, zlb and litp, cgpack qnt, exbin -t,
// zpkpack --list), read the way the engine reads a game's "code3D.zpk".
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/plovengine/plovfixture.h"
#include "tests/support/buildpaths.h"
#include "tools/plovpack/plovmodel.h"

namespace {

using plovtest::PlovTest;

// Reads a file as the tools left it before packing. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> ReadBuilt(const std::string& name) {
    std::ifstream in(std::string(TAMSEL_PLOV_FIXTURES) + "/src/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PlovTest, TheBuiltArchiveReadsAsTheToolsWroteIt) {
    // The build's archive is copied under the name that is opened next, so the test works on a
    // copy and leaves the build's own file alone.
    std::filesystem::copy_file(std::string(TAMSEL_PLOV_FIXTURES) + "/code3D.zpk", N("code3D.zpk"));
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    ASSERT_TRUE(zpk->Open("code3D.zpk"));
    plovengine::CResourceManager& m = MakeManager(zpk.Get(), false);

    plovengine::CLoadedFileData pol;
    ASSERT_TRUE(m.LoadFileData("chara\\hero\\hero.pol", pol));
    // Equal byte for byte with the tool's output, so packing into the archive and unpacking again
    // lose nothing.
    EXPECT_EQ(std::vector<uint8_t>(pol.Data(), pol.Data() + pol.Size()), ReadBuilt("hero.pol"));
    EXPECT_TRUE(m.FileExists("chara\\hero\\walk.mot"));
    // plovpack's damaged header: refused before anything is sized, silently.
    EXPECT_FALSE(m.LoadFileData("damaged.pol", pol));

    IEXTreeReader* hero = m.GetEXTree("chara\\hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetInt("Scale", 0), 3);
    // The path joins the tree's name and its node with a dot. The node has no value of its own.
    EXPECT_EQ(m.GetEXInstaller()->GetDataReader()->GetType("chara\\hero.Motion"), exfile::kTypeValuelessNode);

    EXPECT_TRUE(m.HasMotion("chara\\hero"));
    // Motion names come without folder and extension: "chara\\hero\\walk.mot" is listed as "walk",
    // the form GetMotionData takes below.
    EXPECT_EQ(m.ListMotionNames("chara\\hero"), std::vector<std::string>{"walk"});

    auto light = m.LoadLightParamList("light.litp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetValues()[8], 0.5f);
    // These two are compared as bits because float comparison cannot check them: 0x7FC00001 is a
    // NaN, which is unequal even to itself, and 0x80000000 is negative zero, which equals plain
    // zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(light->GetValues()[33]), 0x7FC00001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(light->GetValues()[34]), 0x80000000u);
    EXPECT_EQ(light->GetValues()[23], 140.0f);

    // The model and its motion, as plovpack wrote them from their descriptions.
    plovengine::CGameTextureCache textures(m);
    {
        // Inside this block the model hides the tree reader that is also called `hero`.
        auto hero = m.GetPolyData("chara\\hero", true, textures);
        ASSERT_TRUE(hero.IsValid());
        EXPECT_EQ(hero->GetVertices().size(), 7u);
        ASSERT_EQ(hero->GetMeshes().size(), 2u);
        EXPECT_TRUE(hero->GetMeshes()[1]->alphaBlending);
        EXPECT_EQ(hero->GetMeshes()[1]->faces[0][0].colour, 0x80FF0000u);
        EXPECT_EQ(hero->FindRootBone(), 0);
        // Exact comparison of floats is fine here, since 0.5 has an exact binary form.
        EXPECT_EQ(hero->GetVertices()[1].weights, (std::vector<float>{0.5f, 0.5f}));
        EXPECT_EQ(hero->FindMaterial(0, 0)->GetColourTextures().size(), 1u);
        auto walk = m.GetMotionData("chara\\hero", "walk");
        ASSERT_TRUE(walk.IsValid());
        EXPECT_EQ(walk->GetFrameCount(), 4);
        ASSERT_EQ(walk->GetTrackCount(), 3);
        EXPECT_EQ(walk->GetTracks()[2].parentIndex, 1);
        // Frame 2.5 lies between two whole frames, so the pose is interpolated. The position is
        // 2.5 file units, scaled by 0.0254 to 0.0635.
        EXPECT_FLOAT_EQ(walk->GetPose(2.5f)[0].position.x, 2.5f * 0.0254f);
    }

    auto texture = m.GetSurface("chara\\hero\\tex.png");
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetHeight(), 32);
    // Covers the whole test, including the refused "damaged.pol" above.
    EXPECT_TRUE(Notices().empty());
}

TEST(PlovpackValues, ParseOrSayWhy) {
    plovpack::LitpValues values{};
    std::string error;
    std::string text;
    // Gives "0 1,2 3," and so on up to "40 ", so spaces and commas both separate values and a
    // separator after the last one is accepted.
    for (int i = 0; i < 41; ++i) text += std::to_string(i) + (i % 2 ? "," : " ");
    ASSERT_TRUE(plovpack::ParseLitpValues(text, values, error)) << error;
    EXPECT_EQ(values[40], 40.0f);
    EXPECT_FALSE(plovpack::ParseLitpValues("1 2 3", values, error));
    EXPECT_EQ(error, "expected 41 values, found 3");
    // The text already ends in a space, so the "x" is an extra item after 41 good values and must
    // still be refused.
    EXPECT_FALSE(plovpack::ParseLitpValues(text + "x", values, error));
    // Replaces the leading "0" by "q". The message counts values from 0, unlike the line numbers
    // of the descriptions below, which start at 1.
    EXPECT_FALSE(plovpack::ParseLitpValues(std::string(text).replace(0, 1, "q"), values, error));
    EXPECT_EQ(error, "value 0 (\"q\") is not a number");
}

TEST(PlovpackDescriptions, ParseOrSayWhy) {
    struct SCase {
        const char* text;
        const char* error;
    } pol[] = {
        {"", "line 1: empty description"},
        {"pol 4\nobject \"a 0\n", "line 2: unterminated name"},
        {"pol 4\nobject \"a\" 0\nvertex 1 2\nend\n", "line 3: vertex needs 3 numbers"},
        {"pol 4\nobject \"a\" 0\nface 0 1 2 normal 1 2\nend\n", "line 3: normal takes 3 or 9 numbers"},
        {"pol 4\nmaterial \"a\"\n", "line 2: material without end"},
        {"pol 4\nwobble\n", "line 2: unknown statement wobble"},
    };
    for (const SCase& c : pol) {
        // A new file and message for each case, so that no text from the case before can satisfy
        // the comparison.
        plovpack::SPolFile file;
        std::string error;
        EXPECT_FALSE(plovpack::ParsePolDescription(c.text, file, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    plovpack::SMotFile mot;
    std::string error;
    EXPECT_FALSE(plovpack::ParseMotDescription("mot 2\nkey 1 2 3\n", mot, error));
    EXPECT_EQ(error, "line 2: key before the first bone");
    // The layout, byte by byte: a version-2 object with one weighted vertex and no faces.
    plovpack::SPolFile file;
    // The vertex line holds the position 1 0 0, then a bone number and its weight, 7 and 0.5.
    ASSERT_TRUE(plovpack::ParsePolDescription("pol 2\nobject \"o\" 3\nvertex 1 0 0 7 0.5\nend\n", file, error));
    const std::vector<uint8_t> bytes = plovpack::BuildPol(file);
    // Written out by hand so that the writer is checked without the reader. Numbers are stored
    // lowest byte first: 1.0f is 0x3F800000 and appears as 00 00 80 3F, and 0.5f ends in 00 3F.
    // Counts take four bytes, except the vertex's weight count and bone number, which take two.
    // Empty lists still write their zero count.
    const std::vector<uint8_t> expected = {
        'P', 'O', 'L', 0, 2, 0, 0,    0,    0,   0, 0, 0,              // magic, version, roots
        1,   0,   0,   0, 0, 0, 0,    0,    'o', 0, 3, 0, 0, 0,        // objects, tag, name, material
        1,   0,   0,   0, 0, 0, 0x80, 0x3F, 0,   0, 0, 0, 0, 0, 0, 0,  // vertex
        1,   0,   7,   0, 0, 0, 0,    0x3F,                            // int16 weights
        0,   0,   0,   0, 0, 0, 0,    0,    0,   0, 0, 0, 0, 0, 0, 0,  // UV 1, 2, colours, alphas
        0,   0,   0,   0, 0, 0, 0,    0};                              // faces, bones
    EXPECT_EQ(bytes, expected);
}

}  // namespace
