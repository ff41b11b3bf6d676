// The texture cache (one texture per surface, dropped at the first purge after its last user),
// the shader parameter record and the specular ramp.
#include "graphengine/graphengine/texturecache.h"

#include <gtest/gtest.h>

#include "graphengine/graphengine/shaderparam.h"
#include "tests/graphengine/enginefixture.h"

namespace {

using namespace graphtest;

class TextureCacheTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        const uint8_t red[4] = {255, 0, 0, 255};
        surface.Attach(SolidSurface(8, 8, red));
    }
    void TearDown() override {
        surface.Reset();
        EngineFixture::TearDown();
    }
    graphengine::CTextureCache& Cache() { return engine->GetTextureCache(); }

    common::CInterfacePtr<ISurface> surface;
};

TEST_F(TextureCacheTest, OneTexturePerSurfaceUntilThePurgeAfterItsLastUser) {
    common::CInterfacePtr<ITexture> a(engine->GetCachedTexture(surface.Get(), false));
    common::CInterfacePtr<ITexture> b(engine->GetCachedTexture(surface.Get(), false));
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(8, a->GetWidth());
    EXPECT_EQ(1u, Cache().GetCount());
    a.Reset();
    b.Reset();
    // Released, but kept until the purge; taken again meanwhile, it survives that purge.
    EXPECT_EQ(1u, Cache().GetCount());
    common::CInterfacePtr<ITexture> again(engine->GetCachedTexture(surface.Get(), false));
    engine->PurgeResources();
    EXPECT_EQ(1u, Cache().GetCount());
    again.Reset();
    engine->PurgeResources();
    EXPECT_EQ(0u, Cache().GetCount());
    engine->PurgeResources();  // a second purge with nothing waiting
    EXPECT_EQ(0u, Cache().GetCount());
}

TEST_F(TextureCacheTest, MipmapRequestRemakesAPlainTextureAndThePlainRequestKeepsIt) {
    common::CInterfacePtr<ITexture> plain(engine->GetCachedTexture(surface.Get(), false));
    auto* wrapper = static_cast<graphengine::CCachedTexture*>(plain.Get());
    ITexture* firstInner = wrapper->GetInner();
    common::CInterfacePtr<ITexture> mip(engine->GetCachedTexture(surface.Get(), true));
    EXPECT_EQ(plain.Get(), mip.Get());  // the same wrapper, a new inner texture
    EXPECT_TRUE(wrapper->IsMipmapped());
    EXPECT_NE(firstInner, wrapper->GetInner());
    ITexture* mipInner = wrapper->GetInner();
    common::CInterfacePtr<ITexture> plainAgain(engine->GetCachedTexture(surface.Get(), false));
    EXPECT_EQ(mipInner, wrapper->GetInner());
    EXPECT_TRUE(wrapper->IsMipmapped());
}

TEST_F(TextureCacheTest, NullSurfaceAndWrappersThatOutliveTheEngine) {
    EXPECT_EQ(nullptr, engine->GetCachedTexture(nullptr, false));
    common::CInterfacePtr<ITexture> held(engine->GetCachedTexture(surface.Get(), false));
    engine->Release();
    engine = nullptr;
    // The cache went with the engine; the last release finds no cache to notify.
    EXPECT_EQ(8, held->GetWidth());
    held.Reset();
}

TEST_F(TextureCacheTest, RampFirstRowIsWhiteAndFirstColumnBlackBelowIt) {
    common::CInterfacePtr<ISurface> ramp;
    common::CInterfacePtr<ITexture> texture;
    ASSERT_TRUE(graphengine::MakeRampTexture(engine, ramp, texture));
    EXPECT_TRUE(texture->IsCreated());
    for (int32_t x : {0, 1, 128, 255}) EXPECT_EQ(255, ramp->GetPixelAddress(x, 0)[0]) << x;
    for (int32_t y : {1, 100, 255}) EXPECT_EQ(0, ramp->GetPixelAddress(0, y)[0]) << y;
    // Row 8: exponent 1, so the value grows as the column.
    EXPECT_EQ(127, ramp->GetPixelAddress(128, 8)[1]);
    EXPECT_EQ(0, ramp->GetPixelAddress(128, 8)[3]);
    EXPECT_FALSE(graphengine::MakeRampTexture(nullptr, ramp, texture));
    EXPECT_FALSE(ramp.IsValid());
}

TEST(ShaderParam, PresetsStartFromTheDefaultAndEqualityCoversEveryField) {
    graphengine::CShaderParam a, b;
    EXPECT_TRUE(a == b);
    a.nFog = 1;
    a.SetShadeOff(3, 4, 5);  // presets start over
    EXPECT_EQ(0, a.GetFog());
    EXPECT_EQ(20, a.GetKind());
    EXPECT_TRUE(a.IsShadeOff());
    EXPECT_EQ(5, a.GetShadeOffWidth());
    b.SetBicubic();
    EXPECT_EQ(30, b.GetKind());
    EXPECT_TRUE(b.IsBicubic());
    // The copy from the interface takes every getter and the alpha-test byte beside them.
    graphengine::CShaderParam c(a, 7);
    EXPECT_EQ(7, c.GetAlphaTest());
    EXPECT_FALSE(c == a);
    graphengine::CShaderParam d(a, 0);
    EXPECT_TRUE(d == a);
    d.m_shadeOffWidth = 6;
    EXPECT_FALSE(d == a);
}

}  // namespace
