// Game textures: shared by name and kind, reduced for the quality setting, and the numbered frame
// sequences of texture lists.
#include "plovengine/resource/gametexture.h"

#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::PlovTest;
using plovtest::QntBytes;
using plovtest::QntEntry;
using plovtest::Solid;

// One even grey, so a reduced copy keeps the value 90 at each pixel, whatever pixels were averaged
// to make it.
cgpack::Image Grey(int32_t w, int32_t h) { return Solid(w, h, 90, 90, 90, 255, true, false); }

// Sharing is checked by comparing pointers: the same request must return the same object, not an
// equal one.
TEST_F(PlovTest, TexturesAreSharedByNameVariantAndKind) {
    auto archive = MakeArchive({QntEntry("a.png", Grey(4, 4)), QntEntry("m.png", Grey(4, 4))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    plovengine::CGameTextureCache cache(m);
    auto a = cache.GetTexture("a.png", "");
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.GetTexture("a.png", "").get(), a.get());
    // The alpha map is part of the key, so the same colour name with a map is a texture of its
    // own.
    auto mapped = cache.GetTexture("a.png", "m.png");
    ASSERT_TRUE(mapped);
    EXPECT_NE(mapped.get(), a.get());
    // The texture holds the very surface the manager gives out for this pair, not a copy of its
    // pixels.
    EXPECT_EQ(mapped->GetSurface(), m.GetSurfaceWithAlphaMap("a.png", "m.png", false).Get());
    // A normal texture is never the colour texture of the same name.
    auto normal = cache.GetNormalTexture("a.png", "");
    ASSERT_TRUE(normal);
    EXPECT_NE(normal.get(), a.get());
    EXPECT_EQ(normal->GetSurface(), m.GetAlphaSurface("a.png").Get());
    EXPECT_EQ(cache.GetNormalTexture("a.png", "").get(), normal.get());
    EXPECT_EQ(cache.GetTexture("a.png", "").get(), a.get());
    // Three textures from five successful requests: plain, with map, and normal.
    EXPECT_EQ(cache.GetCount(), 3u);
    EXPECT_EQ(a->GetName(), "a.png");
    // The hash covers the five characters of the name, without a terminator.
    EXPECT_EQ(a->GetNameHash(), wembly::Crc32("a.png", 5));
    // A failed load adds nothing to the cache, and at this level it raises no notice either;
    // LoadTextureList is the one that reports a missing texture.
    EXPECT_FALSE(cache.GetTexture("missing.png", ""));
    EXPECT_EQ(cache.GetCount(), 3u);

    // Only `a` is still held from outside after these two resets, so ReleaseUnused leaves exactly
    // one texture.
    mapped.reset();
    normal.reset();
    cache.ReleaseUnused();
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_TRUE(Notices().empty());
}

// One bad side is enough: 96 in the first image, 3 in the second. Colour and normal textures have
// separate messages, and the image is still drawn at its full size.
TEST_F(PlovTest, SizesThatAreNoPowerOfTwoAreReportedButUsed) {
    auto archive = MakeArchive({QntEntry("a.png", Grey(96, 64)), QntEntry("n.png", Grey(64, 3))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    plovengine::CGameTextureCache cache(m);
    auto a = cache.GetTexture("a.png", "");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->IsPowerOfTwo());
    EXPECT_EQ(a->GetDrawSurface()->GetWidth(), 96);
    ASSERT_TRUE(cache.GetNormalTexture("n.png", ""));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"E:テクスチャ [a.png]\nは２の累乗サイズではありません",
                                                   "E:法線テクスチャ [n.png]\nは２の累乗サイズではありません"}));
}

TEST_F(PlovTest, ReductionDrawsFromSmallerCopies) {
    auto archive = MakeArchive({QntEntry("big.png", Grey(256, 128)), QntEntry("tiny.png", Grey(2, 2))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    plovengine::CGameTextureCache cache(m);
    auto big = cache.GetTexture("big.png", "");
    EXPECT_EQ(big->GetDrawSurface(), big->GetSurface());
    // The level is a shift of both sides: 256 x 128 at level 2 becomes 64 x 32. Textures loaded
    // earlier are reduced by this call too.
    ASSERT_TRUE(cache.SetReductionLevel(2));
    EXPECT_EQ(big->GetDrawSurface()->GetWidth(), 64);
    EXPECT_EQ(big->GetDrawSurface()->GetHeight(), 32);
    EXPECT_EQ(big->GetDrawSurface()->GetPixelAddress(10, 10)[0], 90);
    auto tiny = cache.GetTexture("tiny.png", "");  // loaded at the cache's level
    EXPECT_EQ(tiny->GetReductionLevel(), 2);
    // Two shifted right by 2 would be 0, so each side is held at 1 or more.
    EXPECT_EQ(tiny->GetDrawSurface()->GetWidth(), 1);
    EXPECT_EQ(tiny->GetDrawSurface()->GetHeight(), 1);
    // An offset below the level's shift draws the full image again.
    tiny->SetReductionOffset(-2);
    // The offset is added to the level, and 2 - 2 leaves a shift of 0. The draw surface is made
    // anew after the offset changes.
    ASSERT_TRUE(tiny->MakeReducedSurface(m));
    EXPECT_EQ(tiny->GetDrawSurface(), tiny->GetSurface());
    // Back at level 0 the reduced copy is dropped, not merely left unused.
    ASSERT_TRUE(cache.SetReductionLevel(0));
    EXPECT_EQ(big->GetDrawSurface(), big->GetSurface());
    EXPECT_EQ(big->GetReducedSurface(), nullptr);
}

// `files` are the images put into the folder or the archive, and `expected` is the number of
// frames the list must end up with.
struct SListCase {
    const char* name;
    bool folder;
    std::vector<std::string> files;
    size_t expected;
};

class TextureLists : public PlovTest, public ::testing::WithParamInterface<SListCase> {};

// The name without a number is frame 0, and numbered frames follow from [1]. The search stops at
// the first number missing, so with [1] and [3] present the list holds 2 frames.
TEST_P(TextureLists, GrowIntoNumberedFrames) {
    const SListCase& c = GetParam();
    std::vector<zpkpack::SEntry> entries;
    for (const std::string& file : c.files) {
        if (c.folder)
            PutFolderFile(file, QntBytes(Grey(2, 2)));
        else
            entries.push_back(QntEntry(file, Grey(2, 2)));
    }
    // In folder mode there is no archive at all, so frames can only have been found in the folder.
    auto archive = c.folder ? common::CInterfacePtr<plovtest::CCountingArchive>() : MakeArchive(entries);
    plovengine::CResourceManager& m = MakeManager(archive.Get(), c.folder);
    plovengine::CGameTextureCache cache(m);
    plovengine::TextureList list;
    EXPECT_TRUE(plovengine::LoadTextureList(list, "tex.PNG", "", cache));
    EXPECT_EQ(list.size(), c.expected);
    if (list.size() > 1) {
        // Frame names are built with a lower-case ".png", even though the list was asked for as
        // "tex.PNG".
        EXPECT_EQ(list[1]->GetName(), "tex[1].png");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureLists,
                         ::testing::Values(SListCase{"folder_three", true, {"tex.PNG", "tex[1].png", "tex[2].png"}, 3},
                                           SListCase{"folder_gap", true, {"tex.PNG", "tex[1].png", "tex[3].png"}, 2},
                                           SListCase{
                                               "archive_three", false, {"tex.PNG", "tex[1].png", "tex[2].png"}, 3},
                                           SListCase{"archive_gap", false, {"tex.PNG", "tex[1].png", "tex[3].png"}, 2},
                                           SListCase{"alone", false, {"tex.PNG"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlovTest, TextureListFailuresAndLookups) {
    auto archive =
        MakeArchive({QntEntry("t.png", Grey(2, 2)), QntEntry("t[1].png", Grey(2, 2)), QntEntry("m.png", Grey(2, 2))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    plovengine::CGameTextureCache cache(m);
    plovengine::TextureList list;
    // An empty name is a valid request for no texture: it succeeds and gives an empty list, for
    // which GetTextureAt returns null.
    EXPECT_TRUE(plovengine::LoadTextureList(list, "", "", cache));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(plovengine::GetTextureAt(list, 0), nullptr);
    EXPECT_FALSE(plovengine::LoadTextureList(list, "chara\\a\\t.png", "", cache));
    // "t.png" itself exists here. The missing map alone makes the load fail, and the notice then
    // names both files.
    EXPECT_FALSE(plovengine::LoadTextureList(list, "t.png", "chara\\m.png", cache));
    EXPECT_EQ(Notices(),
              (std::vector<std::string>{"E:テクスチャ【 chara\\a\\t.png 】\nの読み込みに失敗しました",
                                        "E:テクスチャ【 t.png 】\n【 chara\\m.png 】\nの読み込みに失敗しました"}));
    // With a map, a frame needs its map frame too.
    ASSERT_TRUE(plovengine::LoadTextureList(list, "t.png", "m.png", cache));
    // "t[1].png" exists but "m[1].png" does not, so the sequence ends after frame 0.
    EXPECT_EQ(list.size(), 1u);
    // Loading into a list already in use replaces its content: the one frame from before is gone
    // and two new ones stand in it.
    ASSERT_TRUE(plovengine::LoadTextureList(list, "t.png", "", cache));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(plovengine::GetTextureAt(list, 1), list[1]);
    // An index outside the list, above or below, falls back to frame 0.
    EXPECT_EQ(plovengine::GetTextureAt(list, 2), list[0]);
    EXPECT_EQ(plovengine::GetTextureAt(list, -1), list[0]);
    // The dot belongs to the folder's name and is not taken for the start of an extension, so the
    // number goes at the very end.
    EXPECT_EQ(plovengine::MakeTextureFrameName("dir.x\\tex", 3), "dir.x\\tex[3]");
}

}  // namespace
