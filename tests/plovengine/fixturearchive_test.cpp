// The 3-D archive the build writes with the tools (plovpack zlb and litp, cgpack qnt, exbin -t,
// zpkpack --list), read the way the engine reads a game's "code3D.zpk".
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::PlovTest;

std::vector<uint8_t> ReadSource(const std::string& name) {
    std::ifstream in(std::string(TAMSEL_PLOV_SOURCES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PlovTest, TheBuiltArchiveReadsAsTheToolsWroteIt) {
    std::filesystem::copy_file(std::string(TAMSEL_PLOV_FIXTURES) + "/code3D.zpk", N("code3D.zpk"));
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    ASSERT_TRUE(zpk->Open("code3D.zpk"));
    plovengine::CResourceManager& m = MakeManager(zpk.Get(), false);

    plovengine::CLoadedFileData pol;
    ASSERT_TRUE(m.LoadFileData("chara\\hero\\hero.pol", pol));
    EXPECT_EQ(std::vector<uint8_t>(pol.Data(), pol.Data() + pol.Size()), ReadSource("hero.pol"));
    EXPECT_TRUE(m.FileExists("chara\\hero\\walk.mot"));
    // plovpack's damaged header: refused before anything is sized, silently.
    EXPECT_FALSE(m.LoadFileData("damaged.pol", pol));

    IEXTreeReader* hero = m.GetEXTree("chara\\hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetInt("Scale", 0), 3);
    EXPECT_EQ(m.GetEXInstaller()->GetDataReader()->GetType("chara\\hero.Motion"), exfile::kTypeValuelessNode);

    EXPECT_TRUE(m.HasMotion("chara\\hero"));
    EXPECT_EQ(m.ListMotionNames("chara\\hero"), std::vector<std::string>{"walk"});

    auto light = m.LoadLightParamList("light.litp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetValues()[8], 0.5f);
    EXPECT_EQ(std::bit_cast<uint32_t>(light->GetValues()[33]), 0x7FC00001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(light->GetValues()[34]), 0x80000000u);
    EXPECT_EQ(light->GetValues()[23], 140.0f);

    auto texture = m.GetSurface("chara\\hero\\tex.png");
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetHeight(), 32);
    EXPECT_TRUE(Notices().empty());
}

TEST(PlovpackValues, ParseOrSayWhy) {
    plovpack::LitpValues values{};
    std::string error;
    std::string text;
    for (int i = 0; i < 41; ++i) text += std::to_string(i) + (i % 2 ? "," : " ");
    ASSERT_TRUE(plovpack::ParseLitpValues(text, values, error)) << error;
    EXPECT_EQ(values[40], 40.0f);
    EXPECT_FALSE(plovpack::ParseLitpValues("1 2 3", values, error));
    EXPECT_EQ(error, "expected 41 values, found 3");
    EXPECT_FALSE(plovpack::ParseLitpValues(text + "x", values, error));
    EXPECT_FALSE(plovpack::ParseLitpValues(std::string(text).replace(0, 1, "q"), values, error));
    EXPECT_EQ(error, "value 0 (\"q\") is not a number");
}

}  // namespace
