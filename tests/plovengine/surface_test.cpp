// Resource surfaces: images with and without alpha maps, alpha variants, reduced copies, and the
// device textures made from them.
#include "foundation/shellapi/services.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "plovengine/resource/surfacetexture.h"
#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::PlovTest;
using plovtest::QntBytes;
using plovtest::QntEntry;
using plovtest::Solid;

// A half-transparent gradient: R = 10 x, G = 20 y, B = 7, A = 100.
cgpack::Image Colour(int32_t w, int32_t h, bool alpha = true) {
    // Every pixel differs from its neighbours along both axes, so a shifted or transposed copy
    // shows. The casts keep the low eight bits: in the 64 wide image x = 26 gives 260, stored as
    // 4. That does no harm there, since that test looks only at sizes.
    cgpack::Image image(w, h, true, alpha);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<uint8_t>(10 * x), p[1] = static_cast<uint8_t>(20 * y), p[2] = 7,
            p[3] = alpha ? 100 : 255;
        }
    return image;
}

// A map whose first byte is 3 x + y and whose alpha is 200.
cgpack::Image Map(int32_t w, int32_t h, bool colour = true, bool alpha = false) {
    // The weights tell x from y: pixel (2, 1) holds 3 * 2 + 1 = 7, while (1, 2) holds 5. Tests
    // that read a merged alpha work out their expected value from this.
    cgpack::Image image(w, h, colour, alpha);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<uint8_t>(3 * x + y), p[1] = p[2] = 0, p[3] = alpha ? 200 : 255;
        }
    return image;
}

// c is the byte within the pixel: 0 to 2 colour in the image's own order, 3 alpha. The surface is
// dereferenced directly, so it has to be non-null and (x, y) inside it.
uint8_t At(ISurface* s, int32_t x, int32_t y, int c) { return s->GetPixelAddress(x, y)[c]; }

TEST_F(PlovTest, AlphaMapsMakeSurfacesOfTheirOwn) {
    auto archive = MakeArchive({QntEntry("c.png", Colour(4, 4)), QntEntry("m.png", Map(4, 4))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto plain = m.GetSurface("c.png");
    auto merged = m.GetSurfaceWithAlphaMap("c.png", "m.png", false);
    auto inverted = m.GetSurfaceWithAlphaMap("c.png", "m.png", true);
    ASSERT_TRUE(plain.IsValid() && merged.IsValid() && inverted.IsValid());
    // The merges must be objects of their own: writing the map into the cached plain surface would
    // change what other users of "c.png" see.
    EXPECT_NE(plain.Get(), merged.Get());
    EXPECT_NE(merged.Get(), inverted.Get());
    EXPECT_EQ(merged->GetName(), "c.png/m.png");
    EXPECT_EQ(inverted->GetName(), "c.png/m.png:A");
    // Three entries: the plain image and the two merges. The map is read for the merges but gets
    // no entry itself.
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 3u);
    // The inversion is part of the key, so a repeated request finds the inverted surface and not
    // the plain merge.
    EXPECT_EQ(m.GetSurfaceWithAlphaMap("c.png", "m.png", true).Get(), inverted.Get());
    // Colour kept, alpha from the map's first byte (it has no alpha), or 255 minus it.
    EXPECT_EQ(At(merged.Get(), 2, 1, 0), 20);
    EXPECT_EQ(At(merged.Get(), 2, 1, 1), 20);
    // At (2, 1) the map holds 7, so the alpha of 100 that the colour image brought along is
    // replaced, not multiplied.
    EXPECT_EQ(At(merged.Get(), 2, 1, 3), 7);
    EXPECT_EQ(At(inverted.Get(), 2, 1, 3), 255 - 7);
    EXPECT_TRUE(merged->HasAlpha());
}

TEST_F(PlovTest, AMapOfAnotherSizeIsReportedByThePlainMergeOnly) {
    auto archive = MakeArchive({QntEntry("c.png", Colour(64, 64)), QntEntry("m.png", Map(32, 32))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    // The inverted merge goes first so that the empty notice list can be checked before the plain
    // merge adds its message.
    EXPECT_TRUE(m.GetSurfaceWithAlphaMap("c.png", "m.png", true).IsNull());
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(m.GetSurfaceWithAlphaMap("c.png", "m.png", false).IsNull());
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:統合されるテクスチャのサイズが一致しません。64 x 64 != 32 x 32"});
    // A failed merge leaves nothing behind in the cache, not even the colour image it had read.
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 0u);
    EXPECT_TRUE(m.GetSurfaceWithAlphaMap("c.png", "none.png", false).IsNull());
}

TEST_F(PlovTest, InTheFolderTheColourImageDecidesWhereBothComeFrom) {
    PutFolderFile("c.png", QntBytes(Colour(4, 4)));
    auto archive = MakeArchive({QntEntry("m.png", Map(4, 4))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), true);
    // The colour image lies in the folder, so the map is looked for there alone and the archive's
    // copy does not stand in for it.
    EXPECT_TRUE(m.GetSurfaceWithAlphaMap("c.png", "m.png", false).IsNull());
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:アルファマップファイル【 m.png 】が存在しませんでした"});
    // The archive is not even asked: its load counter for the map stays at 0.
    EXPECT_EQ(archive->Loads("m.png.qnt"), 0);
    PutFolderFile("m.png", QntBytes(Map(4, 4)));
    plovengine::CResourceManager& again = MakeManager(archive.Get(), true);
    // Both names differ in case from the files put into the folder and must still find them.
    EXPECT_TRUE(again.GetSurfaceWithAlphaMap("C.PNG", "M.png", false).IsValid());
}

TEST_F(PlovTest, MapsWithAlphaGiveItToThePlainMergeAndTheirFirstByteToTheInvertedOne) {
    // At (1, 1) the two candidate sources differ clearly: alpha 200, first byte 3 + 1 = 4. The
    // plain merge must give 200 and the inverted one 255 - 4 = 251.
    const auto map = Map(2, 2, true, true);
    auto archive = MakeArchive({QntEntry("c.png", Colour(2, 2)), QntEntry("m.png", map)});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto merged = m.GetSurfaceWithAlphaMap("c.png", "m.png", false);
    auto inverted = m.GetSurfaceWithAlphaMap("c.png", "m.png", true);
    EXPECT_EQ(At(merged.Get(), 1, 1, 3), 200);
    EXPECT_EQ(At(inverted.Get(), 1, 1, 3), 255 - 4);
}

TEST_F(PlovTest, AlphaVariants) {
    // The two pixels differ only in their first byte and share the alpha 9, so a variant that used
    // the source's alpha would give both the same result.
    cgpack::Image image(2, 1, true, true);
    uint8_t* p = image.Pixel(0, 0);
    p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 9;
    p = image.Pixel(1, 0);
    p[0] = 255, p[1] = 1, p[2] = 2, p[3] = 9;
    auto archive = MakeArchive({QntEntry("n.png", image), QntEntry("flat.png", Colour(2, 2, false))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    auto variant = m.GetAlphaSurface("n.png");
    ASSERT_TRUE(variant.IsValid());
    EXPECT_EQ(variant->GetName(), "n.png:A");
    // The surface reports no alpha although its fourth byte varies from pixel to pixel, so
    // HasAlpha cannot be used to tell whether that byte carries data here.
    EXPECT_FALSE(variant->HasAlpha());
    EXPECT_EQ(At(variant.Get(), 0, 0, 3), 255);
    EXPECT_EQ(At(variant.Get(), 1, 0, 3), 0);
    // The colour bytes stay as they were; only the fourth byte is rewritten, as 255 minus the
    // first.
    EXPECT_EQ(At(variant.Get(), 1, 0, 0), 255);
    auto flat = m.GetAlphaSurface("flat.png");
    ASSERT_TRUE(flat.IsValid());
    // An image without alpha follows another rule: the first byte at (1, 1) is 10, which would
    // give 245, yet 0 is expected.
    EXPECT_EQ(At(flat.Get(), 1, 1, 3), 0);
}

TEST_F(PlovTest, PixelOperationsOnOddSources) {
    auto factory = surfacefactory::GetSurfaceFactory();
    auto graph = graph::GetGraph();
    common::CInterfacePtr<ISurface> alphaOnly(factory->CreateAlphaSurface(3, 2));
    common::CInterfacePtr<ISurface> target(factory->CreateSurface(3, 2, 32));
    // The destination comes before the source. A source holding only alpha is accepted and leaves
    // 255 in all four bytes of the target.
    ASSERT_TRUE(plovengine::CopySurfacePixels(graph.Get(), target.Get(), alphaOnly.Get()));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(target.Get(), 2, 1, c), 255) << c;
    common::CInterfacePtr<ISurface> small(factory->CreateSurface(2, 2, 32));
    // Sizes must match exactly: 2 x 2 into 3 x 2 is refused by both operations, not clipped.
    EXPECT_FALSE(plovengine::CopySurfacePixels(graph.Get(), target.Get(), small.Get()));
    EXPECT_FALSE(plovengine::ApplyAlphaMap(graph.Get(), target.Get(), small.Get()));
    // The sizes agree here, so the refusal comes from the destination, which has no colour to
    // write to.
    EXPECT_FALSE(plovengine::CopySurfacePixels(graph.Get(), alphaOnly.Get(), target.Get()));
}

TEST_F(PlovTest, ReducedCopies) {
    plovengine::CResourceManager& m = MakeManager(nullptr, false);
    auto factory = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<ISurface> one(factory->CreateSurface(1, 1, 32));
    // Each level halves both sides, but neither goes below 1, so a 1 x 1 source still yields a
    // surface at level 3.
    auto reduced = m.MakeReducedSurface(one.Get(), 3);
    ASSERT_TRUE(reduced.IsValid());
    EXPECT_EQ(reduced->GetWidth(), 1);
    EXPECT_EQ(reduced->GetHeight(), 1);
    // Level 0 would be no reduction; it and negative levels give null instead of a plain copy.
    EXPECT_TRUE(m.MakeReducedSurface(one.Get(), 0).IsNull());
    EXPECT_TRUE(m.MakeReducedSurface(one.Get(), -1).IsNull());
    // 40 exceeds the 31 places a 32-bit value may be shifted by, so the level needs limiting
    // before it is used as a shift count.
    EXPECT_EQ(m.MakeReducedSurface(one.Get(), 40)->GetWidth(), 1);

    // Averaged, alpha with it: a transparent texture stays transparent when reduced.
    common::CInterfacePtr<ISurface> grey(factory->CreateSurface(4, 2, 32));
    // Each 2 x 2 block has a single value, so its average is exact and no rounding enters the
    // expectations. The left block is fully transparent but has colour 100, which must survive:
    // the average is not weighted by alpha.
    graph::GetGraph()->FillRectAlpha(grey.Get(), 0, 0, 2, 2, 100, 0, 0, 0);
    graph::GetGraph()->FillRectAlpha(grey.Get(), 2, 0, 2, 2, 200, 0, 0, 128);
    auto half = m.MakeReducedSurface(grey.Get(), 1);
    ASSERT_EQ(half->GetWidth(), 2);
    EXPECT_EQ(half->GetHeight(), 1);
    EXPECT_TRUE(half->HasAlpha());
    EXPECT_EQ(At(half.Get(), 0, 0, 0), 100);
    EXPECT_EQ(At(half.Get(), 1, 0, 0), 200);
    EXPECT_EQ(At(half.Get(), 1, 0, 3), 128);
    common::CInterfacePtr<ISurface> opaque(factory->CreateColourSurface(4, 4, 32));
    EXPECT_FALSE(m.MakeReducedSurface(opaque.Get(), 2)->HasAlpha());
}

// Answers every option query with 0 and success, and keeps nothing from Set. The out pointer may
// be null.
class FakeOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return true; }
    bool Get(int32_t, int32_t* value) override {
        if (value) *value = 0;
        return true;
    }
};

TEST_F(PlovTest, DeviceTexturesAreMadeOneACallWhenAsked) {
    // The window and the options are declared before the engine, which is given their addresses:
    // locals are destroyed in reverse order, so they outlast this reference to it.
    graphdevice::CMemoryPresentTarget window;
    FakeOption option;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine(
        new graphengined3d11::CGraphEngine({64, 48}, {64, 48}, &window, 0, &option, false));
    ASSERT_TRUE(engine->Create());

    auto archive =
        MakeArchive({QntEntry("a.png", Solid(4, 4, 1, 2, 3, 255)), QntEntry("b.png", Solid(2, 2, 9, 9, 9, 9)),
                     QntEntry("c.png", Solid(8, 8, 0, 0, 0, 0))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    plovengine::CSurfaceTextureCache cache;
    // An empty cache has nothing pending and counts as complete.
    EXPECT_TRUE(cache.AreAllTexturesCreated());
    std::vector<std::shared_ptr<plovengine::CSurfaceTexture>> held;
    for (const char* name : {"a.png", "b.png", "c.png"}) held.push_back(cache.GetTexture(m.GetSurface(name).Get()));
    // The texture belongs to the surface object, so equal names lead to one texture only because
    // the manager returns the same surface each time.
    EXPECT_EQ(cache.GetTexture(m.GetSurface("a.png").Get()), cache.GetTexture(m.GetSurface("a.png").Get()));
    EXPECT_EQ(cache.GetCount(), 3u);
    auto created = [&] {
        return std::count_if(held.begin(), held.end(), [](const auto& t) { return t->IsCreated(); });
    };
    EXPECT_FALSE(cache.AreAllTexturesCreated());
    // With true, a call makes one texture at most, so the count rises 1, 2, 3.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_TRUE(cache.CreatePendingTextures(engine.Get(), true));
        EXPECT_EQ(created(), call);
    }
    EXPECT_TRUE(cache.AreAllTexturesCreated());
    EXPECT_EQ(held[1]->GetTexture()->GetWidth(), 2);

    // Entries nobody else holds go, with the surface's reference.
    held.pop_back();
    // Order matters from here on: the cache lets go of the texture, the engine then drops it with
    // its surface, and only after that can the manager free the surface of "c.png".
    cache.ReleaseUnused();
    EXPECT_EQ(cache.GetCount(), 2u);
    engine->PurgeResources();  // the engine keeps a released texture (and its surface) until then
    m.ReleaseUnused();
    EXPECT_EQ(m.GetSurfaceCache().GetCount(), 2u);

    cache.Clear();
    // The returned pointers are dropped at once; the cache's own references keep both entries
    // pending. With false a single call makes them all.
    cache.GetTexture(m.GetSurface("a.png").Get());
    cache.GetTexture(m.GetSurface("b.png").Get());
    EXPECT_TRUE(cache.CreatePendingTextures(engine.Get(), false));
    EXPECT_TRUE(cache.AreAllTexturesCreated());
    EXPECT_EQ(cache.GetTexture(nullptr), nullptr);
    cache.GetTexture(m.GetSurface("c.png").Get());
    // With a texture pending and no engine to make it, the call reports failure.
    EXPECT_FALSE(cache.CreatePendingTextures(nullptr, false));
}

}  // namespace
