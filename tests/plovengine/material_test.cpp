// Materials and their textures, the texture atlas of a model and its packer, and models made from
// script arrays.
#include <string>

#include <gtest/gtest.h>

#include "plovengine/model/atlaspacker.h"
#include "tests/plovengine/modelfixture.h"

namespace {

using plovtest::J;
using plovtest::ModelTest;
using plovtest::QntEntry;
using plovtest::Solid;

std::string Object(const std::string& name, int material, const char* u = "0.5", const char* v = "-0.5") {
    return "object \"" + name + "\" " + std::to_string(material) + "\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nuv " +
           u + " " + v + "\nface 0 1 2\nend\n";
}

// x.png is not in the archive, so the load would fail if its type 3 were looked up. The two
// numbers after a type are the UV scale, which is (1, 1) where they are left out.
TEST_F(ModelTest, MaterialTexturesAndFlags) {
    auto model = Load(R"P(pol 4
material "plain"
  texture "" 1
  texture "x.png" 3
end
material "leaf(sprite)" flag 1
  texture "t.png" 1 2 0.5
end
)P" + Object("a", 0) + Object("b", 1),
                      "", {QntEntry("m\\t.png", Solid(8, 4, 1, 2, 3, 255))}, false);
    ASSERT_TRUE(model.IsValid());
    const plovengine::CPolyMaterial* plain = model->FindMaterial(0, 0);
    const plovengine::CPolyMaterial* leaf = model->FindMaterial(1, 0);
    ASSERT_TRUE(plain && leaf);
    // The empty name is dropped; a type without meaning stays but loads nothing.
    EXPECT_EQ(plain->GetTextureRefs().size(), 1u);
    EXPECT_TRUE(plain->GetColourTextures().empty());
    EXPECT_EQ(plain->GetUVScale(), (std::pair<float, float>{1.0f, 1.0f}));
    EXPECT_EQ(leaf->GetUVScale(), (std::pair<float, float>{2.0f, 0.5f}));
    EXPECT_EQ(leaf->GetTextureName(1), "t.png");
    EXPECT_EQ(leaf->GetFlag(), 1);
    ASSERT_EQ(leaf->GetColourTextures().size(), 1u);
    EXPECT_TRUE(leaf->IsSprite());
    for (const auto& mesh : model->GetMeshes()) EXPECT_EQ(mesh->sprite, mesh->name == "b") << mesh->name;
    EXPECT_EQ(model->GetMaterialDebugText(),
              "plain\n\n\n\n\n\n\n\n\n\n\n\n\nleaf(sprite)\n8\n4\n1\nt.png\n\n\n\n\n\n\n\n\n");
}

// Type 7 is a light map. The failure in the sub-material travels up to the root and the whole
// model comes back null, with one notice for the missing file.
TEST_F(ModelTest, AFailingLightMapOfASubMaterialFailsTheRoot) {
    EXPECT_TRUE(Load(R"P(pol 4
material "root"
  texture "t.png" 1
  material "sub"
    texture "missing.png" 7
  end
end
)P" + Object("a", 0),
                     "", {QntEntry("m\\t.png", Solid(4, 4, 1, 2, 3, 255))})
                    .IsNull());
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], "E:ライトマップテクスチャ【 m\\missing.png 】\nの読み込みに失敗しました");
    // The root's own texture was loaded before the child failed.
    EXPECT_EQ(textures->GetCount(), 1u);
}

TEST_F(ModelTest, NormalTextureFailuresNameBothPaths) {
    // Types 8 and 11 together make one normal texture, so a failed load gives one notice with both
    // paths; with type 8 alone the notice has one path.
    struct SCase {
        const char* refs;
        const char* notice;
    } cases[] = {
        {"  texture \"n.png\" 8\n  texture \"h.png\" 11\n",
         "E:法線テクスチャ【 m\\n.png / m\\h.png 】\nの読み込みに失敗しました"},
        {"  texture \"n.png\" 8\n", "E:法線テクスチャ【 m\\n.png 】\nの読み込みに失敗しました"},
    };
    for (const SCase& c : cases) {
        testing_shell::NoticeRecorder::Lines().clear();
        EXPECT_TRUE(Load(std::string("pol 4\nmaterial \"m\"\n") + c.refs + "end\n" + Object("a", 0)).IsNull());
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0], c.notice);
    }
}

TEST_F(ModelTest, TexturePathsJoinTheFolderWithOneBackslash) {
    EXPECT_EQ(plovengine::JoinTexturePath("chara\\a", "t.png"), "chara\\a\\t.png");
    EXPECT_EQ(plovengine::JoinTexturePath("chara\\a\\", "t.png"), "chara\\a\\t.png");
    EXPECT_EQ(plovengine::JoinTexturePath("", "t.png"), "\\t.png");
    // A two-byte character whose second byte is 0x5C does not end the folder.
    EXPECT_EQ(plovengine::JoinTexturePath(J("ソ"), "t.png"), J("ソ") + "\\t.png");
}

TEST_F(ModelTest, ASharedTextureCountsOnceInTheMemoryEstimate) {
    auto model = Load(
        "pol 4\nmaterial \"a\"\n  texture \"t.png\" 1\nend\nmaterial \"b\"\n  texture \"t.png\" 1\n"
        "  texture \"l.png\" 7\nend\n" +
            Object("a", 0, "0") + Object("b", 1, "0"),
        "", {QntEntry("m\\t.png", Solid(4, 4, 1, 2, 3, 255)), QntEntry("m\\l.png", Solid(8, 2, 1, 2, 3, 255))});
    ASSERT_TRUE(model.IsValid());
    // t.png and l.png take 64 bytes each at 4 bytes a pixel: (64 + 64) * 1.5 = 192. Counting the
    // shared t.png for each material would give 288.
    EXPECT_EQ(model->GetTextureMemorySize(), static_cast<int32_t>((4 * 4 * 4 + 8 * 2 * 4) * 1.5f));
}

// ---- Atlas --------------------------------------------------------------------------------

class AtlasTest : public plovtest::PlovTest {
protected:
    common::CInterfacePtr<ISurface> Image(int32_t w, int32_t h, bool alpha = false) {
        common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        return common::CInterfacePtr<ISurface>(alpha ? factory->CreateSurface(w, h, 32)
                                                     : factory->CreateColourSurface(w, h, 32));
    }
};

// The page is halved until another halving would be too small for the image, and at least one
// halving is made. So 1024 just fits a 2048 page, while 1025 is refused although the page is empty
// and wider.
TEST_F(AtlasTest, PlacementsByHalving) {
    plovengine::CAtlasPage page(common::CSize(2048, 2048));
    EXPECT_TRUE(page.Add(Image(1024, 1024).Get()));
    plovengine::CAtlasPage other(common::CSize(2048, 2048));
    EXPECT_FALSE(other.Add(Image(1025, 16).Get()));

    plovengine::CAtlasPage fresh(common::CSize(2048, 2048));
    // 100 needs a square of 128: the page is halved to 1024, 512, 256 and 128, as 64 would be too
    // small. Each halving leaves three free quarters, 4 * 3 = 12 in all, listed from the largest
    // down.
    auto first = Image(100, 100);
    ASSERT_TRUE(fresh.Add(first.Get()));
    EXPECT_EQ(fresh.GetPlacement(0), common::CRect(0, 0, 128, 128));
    // Three quarters of each size from 1024 down to 128.
    ASSERT_EQ(fresh.GetFreeRects().size(), 12u);
    EXPECT_EQ(fresh.GetFreeRects()[0], common::CRect(1024, 0, 1024, 1024));
    EXPECT_EQ(fresh.GetFreeRects()[11], common::CRect(128, 128, 128, 128));
    // The same surface is not placed twice. The next image of that size takes a free 128 square
    // beside the first instead of halving a larger one.
    EXPECT_FALSE(fresh.Add(first.Get()));
    ASSERT_TRUE(fresh.Add(Image(100, 100).Get()));
    EXPECT_EQ(fresh.GetPlacement(1), common::CRect(128, 0, 128, 128));
}

TEST_F(AtlasTest, FinishDropsLonePagesAndTrims) {
    // Two halvings of 600 by 260 give 150 by 65, the exact size of the three images, so they fill
    // three quarters of a 300 by 130 block without waste.
    plovengine::CAtlasPacker packer(common::CSize(600, 260));
    auto a = Image(150, 65), b = Image(150, 65), c = Image(150, 65);
    for (auto* s : {a.Get(), b.Get(), c.Get()}) ASSERT_TRUE(packer.Add(s));
    // An image with alpha goes to a page of its own, and that page holds one image.
    auto alpha = Image(10, 10, true);
    ASSERT_TRUE(packer.Add(alpha.Get()));
    ASSERT_EQ(packer.GetPages().size(), 2u);
    EXPECT_TRUE(packer.GetPages()[1]->Contains(alpha.Get()));
    packer.Finish();
    ASSERT_EQ(packer.GetPages().size(), 1u);
    const plovengine::CAtlasPage& page = *packer.GetPages()[0];
    // Images end at right 300, bottom 130.
    EXPECT_EQ(page.GetSize(), common::CSize(512, 256));
    float us = 0, uo = 0, vs = 0, vo = 0;
    // b starts at x = 150, so its u offset equals its u scale, 150 / 512, and its v offset is 0.
    ASSERT_TRUE(page.GetUV(b.Get(), us, uo, vs, vo));
    EXPECT_FLOAT_EQ(us, 150.0f / 512);
    EXPECT_FLOAT_EQ(uo, 150.0f / 512);
    EXPECT_FLOAT_EQ(vs, 65.0f / 256);
    EXPECT_EQ(vo, 0.0f);
    EXPECT_FALSE(page.GetUV(alpha.Get(), us, uo, vs, vo));
}

TEST_F(ModelTest, AtlasOfAModel) {
    // a and b: two textures with UVs inside (0, 1) share page 0; c touches u = 0 and keeps its
    // material; d's texture sits alone and keeps its own.
    auto model = Load(R"P(pol 4
material "ma"
  texture "a.png" 1
end
material "mb"
  texture "b.png" 1
end
material "mc"
  texture "c.png" 1
end
)P" + Object("a", 0, "0.25", "-0.5") +
                          Object("b", 1, "0.75", "-0.5") + Object("c", 2, "0", "-0.5"),
                      "",
                      {QntEntry("m\\a.png", Solid(32, 16, 255, 0, 0, 255, true, false)),
                       QntEntry("m\\b.png", Solid(16, 16, 0, 255, 0, 255, true, false)),
                       QntEntry("m\\c.png", Solid(16, 16, 0, 0, 255, 255, true, false))},
                      false);
    ASSERT_TRUE(model.IsValid());
    const auto& materials = model->GetMaterials();
    // Key 1000 belongs to the material made for page 0; the materials of the model file are
    // numbered from 0.
    ASSERT_EQ(materials.count(1000), 1u);
    EXPECT_EQ(materials.at(1000)->GetName(), "Combine(0) Numof(2)");
    // The two materials that went onto the page are gone; c's stays.
    EXPECT_EQ(materials.count(0), 0u);
    EXPECT_EQ(materials.count(1), 0u);
    EXPECT_EQ(materials.count(2), 1u);
    const auto& meshes = model->GetMeshes();
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0]->name, "c");
    EXPECT_EQ(meshes[1]->materialKey, 1000);
    EXPECT_EQ(meshes[2]->materialKey, 1000);
    // a (32 × 16) at (0, 0) of a 64 × 32 page; b (16 × 16) at (32, 0).
    ISurface* page = materials.at(1000)->GetColourTextures().front()->GetSurface();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetWidth(), 64);
    EXPECT_EQ(page->GetHeight(), 32);
    // (40, 8) lies in b, which starts at x = 32, and is green; (8, 8) lies in a and is red.
    EXPECT_EQ(page->GetPixelAddress(40, 8)[1], 255);
    EXPECT_EQ(page->GetPixelAddress(8, 8)[0], 255);
    const auto& a = meshes[1]->name == "a" ? *meshes[1] : *meshes[2];
    // a covers half the page each way, 32 of 64 and 16 of 32, so its UV (0.25, 0.5) becomes
    // (0.125, 0.25).
    EXPECT_FLOAT_EQ(a.faces[0][0].u1, 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(a.faces[0][0].v1, 0.5f * 0.5f);
}

// Two materials on one image would give a page with a single image, which is not worth a page, so
// the meshes keep the keys of their own materials.
TEST_F(ModelTest, ASingleSharedTextureMakesNoAtlas) {
    auto model =
        Load("pol 4\nmaterial \"ma\"\n  texture \"a.png\" 1\nend\nmaterial \"mb\"\n  texture \"a.png\" 1\nend\n" +
                 Object("a", 0) + Object("b", 1),
             "", {QntEntry("m\\a.png", Solid(16, 16, 255, 0, 0, 255))});
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetMaterials().count(1000), 0u);
    EXPECT_EQ(model->GetMeshes()[0]->materialKey, 0);
}

// ---- Models from script arrays ------------------------------------------------------------

TEST_F(ModelTest, ModelsFromArrays) {
    Open({}, false);
    using math3d::S3D;
    using math3d::SColorF;
    // Unequal counts: none, silently.
    EXPECT_TRUE(manager->CreatePolyData({S3D{}}, {}, false, *textures).IsNull());
    EXPECT_TRUE(Notices().empty());
    // Empty arrays: a model without vertices.
    auto empty = manager->CreatePolyData({}, {}, false, *textures);
    ASSERT_TRUE(empty.IsValid());
    EXPECT_TRUE(empty->GetVertices().empty());
    // Four vertices: one triangle, the fourth unused; colours clamped.
    const std::vector<S3D> positions = {{1.5f, -2.25f, 3.1f}, {4, 0, 0}, {0, 4, 0}, {9, 9, 9}};
    const std::vector<SColorF> colours = {{2, -1, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // With true the model gets a second mesh for collision, with vertices of its own: 4 + 4 = 8.
    // The model has no name and does not enter the cache, so each call makes a new one.
    auto model = manager->CreatePolyData(positions, colours, true, *textures);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetName(), "");
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    ASSERT_EQ(model->GetVertices().size(), 8u);
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(model->GetVertices()[i].position.x, positions[i].x, 1e-5f);
        EXPECT_NEAR(model->GetVertices()[i].position.y, positions[i].y, 1e-5f);
        EXPECT_NEAR(model->GetVertices()[i].position.z, positions[i].z, 1e-5f);
    }
    ASSERT_EQ(model->GetMeshes().size(), 2u);
    const auto& main = *model->GetMeshes()[0];
    EXPECT_EQ(main.name, "mainmesh");
    EXPECT_EQ(main.GetFaceCount(), 1);
    // The clamped colour of the first position: red 2 becomes FF, green -1 becomes 00 and blue 0.5
    // becomes 127 or 7F, behind alpha FF. It sits at corner 2, so the corners do not run in the
    // order of the arrays.
    EXPECT_EQ(main.faces[0][2].colour, 0xFFFF007Fu);
    EXPECT_TRUE(model->GetMeshes()[1]->IsCollision());
    // A degenerate triangle gets the normal (0, 0, 0).
    auto flat = manager->CreatePolyData({S3D{1, 1, 1}, S3D{1, 1, 1}, S3D{1, 1, 1}}, {SColorF{}, SColorF{}, SColorF{}},
                                        false, *textures);
    ASSERT_TRUE(flat.IsValid());
    EXPECT_EQ(flat->GetNormalKeys()[0].normal, (S3D{0, 0, 0}));
    EXPECT_EQ(flat->GetMeshes().size(), 1u);
}

}  // namespace
