// The sprite shader sets: variant keys, pixel constants, blend modes, shaders made once per key,
// and a key missing from the archive.
#include "graphengine/graphengined3d11/spriteshader.h"

#include <gtest/gtest.h>

#include "graphengine/graphengined3d11/shaderresources.h"
#include "tests/graphengine/enginefixture.h"
#include "tools/slkpack/slkpack.h"

namespace {

using graphengined3d11::CConvertedSpriteShader;
using graphengined3d11::CSpriteShader;
using graphengined3d11::SSpriteShaderParams;
using graphtest::EngineFixture;

// One row is a set of shader parameters with the pixel key and the blend mode they must lead to;
// the name goes into the trace of a failing row.
struct KeyCase {
    const char* name;
    SSpriteShaderParams params;
    int32_t key;
    int32_t blendMode;
};

// The rectangles, the texture size and subtract keep the values a new SSpriteShaderParams starts
// with; a test that needs them sets them afterwards.
SSpriteShaderParams Params(int32_t kind, bool alpha, uint32_t multiply, uint32_t add = 0, bool mask = false,
                           bool clip = false, bool option = false) {
    SSpriteShaderParams p;
    p.blendKind = kind;
    p.hasAlpha = alpha;
    p.multiply = multiply;
    p.add = add;
    p.mask = mask;
    p.clip = clip;
    p.option = option;
    return p;
}

// The blend kind fills the key's two low bits and each feature adds a bit above them. The last row
// is kind 3, plus 4 for a multiply alpha of 0x40 (below 0xFF), plus 8 for texture alpha: 15. A
// mask brings the clip bit 256 with its own 64, and blend mode 1 even for an opaque texture, while
// a clip alone stays at mode 0.
const KeyCase kKeys[] = {
    {"plain opaque", Params(0, false, 0xFFFFFFFF), 0, 0},
    {"multiply alpha 128", Params(0, false, 0x80FFFFFF), 4, 1},
    {"texture alpha", Params(0, true, 0xFFFFFFFF), 8, 1},
    {"add colour, its alpha ignored", Params(0, false, 0xFFFFFFFF, 0xFF000001), 16, 0},
    {"add alpha only is no add", Params(0, false, 0xFFFFFFFF, 0xFF000000), 0, 0},
    {"multiply colour", Params(0, false, 0xFFFFFFFE), 32, 0},
    {"mask", Params(0, false, 0xFFFFFFFF, 0, true), 64 | 256, 1},
    {"clip", Params(0, false, 0xFFFFFFFF, 0, false, true), 256, 0},
    {"shader option", Params(0, false, 0xFFFFFFFF, 0, false, false, true), 128, 0},
    {"add kind opaque", Params(1, false, 0xFFFFFFFF), 1, 2},
    {"add kind with alpha", Params(1, true, 0xFFFFFFFF), 1 | 8, 3},
    {"multiply kind", Params(2, false, 0xFFFFFFFF), 2, 5},
    {"screen kind", Params(3, true, 0x40FFFFFF), 3 | 4 | 8, 4},
};

class SpriteShaderTest : public EngineFixture {
protected:
    // The replaced archives are put back before the base class tears down, so a test that swapped
    // one does not hand it to the next test.
    void TearDown() override {
        graphengined3d11::testhooks::RestoreShaderResources();
        EngineFixture::TearDown();
    }
    // Hands the record over field by field. The leading 0 and true choose vertex key 513; false in
    // place of true asks for 512.
    bool Set(const SSpriteShaderParams& p) {
        return engine->SetSpriteShader(0, true, p.blendKind, p.hasAlpha, p.multiply, p.add, p.subtract, p.option,
                                       p.mask, p.maskLeft, p.maskTop, p.maskRight, p.maskBottom, p.textureWidth,
                                       p.textureHeight, 1.0f, p.clip, p.clipLeft, p.clipTop, p.clipRight, p.clipBottom,
                                       kWidth, kHeight);
    }
    // Counts from the last ResetCallCounts, so a test resets after its preparation and before the
    // step it measures.
    uint64_t Calls(graphdevice::ContextCall c) { return Control()->GetCallCount(c); }
};

TEST_F(SpriteShaderTest, KeysAndBlendModes) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key, CSpriteShader::PixelKey(c.params));
        ASSERT_TRUE(Set(c.params));
        // The blend mode shows in the blend state the device got: a draw of it is covered by
        // the golden frames; here the engine's own choice is compared through a second select.
        Control()->ResetCallCounts();
        // Choosing the mode already in force makes no device call, so a count of zero shows that
        // Set had picked this row's mode. The reset has to come after Set, whose own choice may
        // reach the device.
        engine->SetBlendMode(c.blendMode);
        EXPECT_EQ(0u, Calls(graphdevice::ContextCall::OMSetBlendState));
    }
    // Kinds run from 0 to 3. A 4 would not fit the key's two low bits and would look like kind 0
    // with the multiply alpha bit.
    EXPECT_FALSE(Set(Params(4, false, 0xFFFFFFFF)));
    EXPECT_FALSE(Set(Params(-1, false, 0xFFFFFFFF)));
}

TEST_F(SpriteShaderTest, EffectiveRectangleAndConstants) {
    SSpriteShaderParams p = Params(0, true, 0x80402010, 0x00102030);
    p.subtract = true;
    p.mask = p.clip = true;
    p.maskLeft = 0, p.maskTop = 0, p.maskRight = 100, p.maskBottom = 100;
    p.clipLeft = 50, p.clipTop = 50, p.clipRight = 200, p.clipBottom = 200;
    p.textureWidth = 4, p.textureHeight = 8;
    float k[16];
    CSpriteShader::PixelConstants(p, k);
    // Colours are packed as 0xAARRGGBB but uploaded red first: 0x80402010 gives 0x40, 0x20, 0x10
    // and then the alpha 0x80, each over 255.
    EXPECT_FLOAT_EQ(0x40 / 255.0f, k[0]);
    EXPECT_FLOAT_EQ(0x20 / 255.0f, k[1]);
    EXPECT_FLOAT_EQ(0x10 / 255.0f, k[2]);
    EXPECT_FLOAT_EQ(0x80 / 255.0f, k[3]);
    EXPECT_FLOAT_EQ(0x10 / 255.0f, k[4]);
    EXPECT_FLOAT_EQ(0x30 / 255.0f, k[6]);
    // The add colour's fourth element carries the sign instead of an alpha: -1 because subtract is
    // set.
    EXPECT_EQ(-1.0f, k[7]);
    // With mask and clip both on, the rectangle is their intersection: left is max(0, 50) = 50 and
    // right is min(100, 200) = 100.
    EXPECT_EQ(50.0f, k[8]);
    EXPECT_EQ(50.0f, k[9]);
    EXPECT_EQ(100.0f, k[10]);
    EXPECT_EQ(100.0f, k[11]);
    // The texture size goes up as reciprocals, 1/4 and 1/8.
    EXPECT_EQ(0.25f, k[12]);
    EXPECT_EQ(0.125f, k[13]);
    EXPECT_EQ(64 | 256, CSpriteShader::PixelKey(p) & (64 | 256));
    p.clip = false;  // only the mask: its rectangle
    CSpriteShader::PixelConstants(p, k);
    EXPECT_EQ(0.0f, k[8]);
    EXPECT_EQ(100.0f, k[11]);
    p.clip = true;  // only the clip
    p.mask = false;
    CSpriteShader::PixelConstants(p, k);
    EXPECT_EQ(50.0f, k[8]);
    EXPECT_EQ(200.0f, k[11]);
}

TEST_F(SpriteShaderTest, EachKeyMakesOnePixelShaderOnceAndConstantsUploadOnlyWhenChanged) {
    CSpriteShader& set = engine->GetSpriteShader();
    ASSERT_TRUE(Set(Params(0, true, 0xFFFFFFFF)));
    EXPECT_EQ(1u, set.GetPixelShaderCount());
    EXPECT_EQ(1u, set.GetVertexShaderCount());
    Control()->ResetCallCounts();
    ASSERT_TRUE(Set(Params(0, true, 0xFFFFFFFF)));
    EXPECT_EQ(1u, set.GetPixelShaderCount());
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::UpdateSubresource));
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::PSSetShader));
    // Multiply alpha 0x80 turns key 8 into 12, hence a second pixel shader. The constants change
    // too, and the single upload counted covers both calls since the reset.
    ASSERT_TRUE(Set(Params(0, true, 0x80FFFFFF)));
    EXPECT_EQ(2u, set.GetPixelShaderCount());
    EXPECT_EQ(1u, Calls(graphdevice::ContextCall::UpdateSubresource));
}

TEST_F(SpriteShaderTest, KeyMissingFromTheArchiveFailsAndKeepsTheBoundShaders) {
    // The program's archive without key 8.
    std::vector<slkpack::SEntry> entries;
    // The pixel keys use nine bits, so the full set is 0 to 511; key 8 is the one for texture
    // alpha alone.
    for (uint32_t k = 0; k < 512; ++k)
        if (k != 8)
            entries.push_back(
                {static_cast<int32_t>(k), graphdevice::ShaderBytecode(graphdevice::ShaderProgram::SpritePS, k), 1});
    entries.push_back({513, graphdevice::ShaderBytecode(graphdevice::ShaderProgram::SpriteVS), 1});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slkpack::BuildArchive(entries, bytes));
    graphengined3d11::testhooks::ReplaceShaderResource("131", bytes);
    // The engine started with the program's own archive, so the set has to be initialised again to
    // read the replacement.
    ASSERT_TRUE(engine->GetSpriteShader().Init(0));
    // Key 0 is present and gets bound first, which gives the failing call below something to leave
    // in place.
    ASSERT_TRUE(Set(Params(0, false, 0xFFFFFFFF)));
    Control()->ResetCallCounts();
    EXPECT_FALSE(Set(Params(0, true, 0xFFFFFFFF)));
    // The lookup fails before anything is bound. The blend state counts as well: texture alpha
    // would have moved it from mode 0 to 1.
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::PSSetShader));
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::PSSetConstantBuffers));
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::OMSetBlendState));
    // A vertex key the archive lacks (512) fails the same way.
    EXPECT_FALSE(engine->SetSpriteShader(0, false, 0, false, 0xFFFFFFFF, 0, false, false, false, 0, 0, 0, 0, 0, 0, 0,
                                         false, 0, 0, 0, 0, kWidth, kHeight));
}

TEST_F(SpriteShaderTest, MissingOrEmptyResourceFailsTheEngineStart) {
    graphengined3d11::testhooks::ReplaceShaderResource("132", {});
    EXPECT_FALSE(engine->GetConvertedSpriteShader().Init(0));
    graphengined3d11::testhooks::ReplaceShaderResource("131", {'S', 'L', 'X', 0, 2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(engine->GetSpriteShader().Init(0));
    // The running engine is taken down first, so that Create has to load the shader sets again
    // while both replacements are still in force.
    engine->ReleaseDeviceObjects();
    engine->Uninit();
    EXPECT_FALSE(engine->Create());
}

TEST_F(SpriteShaderTest, ConvertedKeysAndBlend) {
    // The first flag is worth 16 and a multiply colour other than white adds 1; the other three
    // flags together make 8, 4 and 2.
    EXPECT_EQ(16, CConvertedSpriteShader::PixelKey(true, false, false, false, 0xFFFFFFFF));
    EXPECT_EQ(16 | 1, CConvertedSpriteShader::PixelKey(true, false, false, false, 0xFFFFFFFE));
    EXPECT_EQ(8 | 4 | 2, CConvertedSpriteShader::PixelKey(false, true, true, true, 0xFFFFFFFF));
    ASSERT_TRUE(engine->SetConvertedSpriteShader(true, false, true, false, true, 0xFFFFFFFF));
    Control()->ResetCallCounts();
    engine->SetBlendMode(1);  // already chosen
    EXPECT_EQ(0u, Calls(graphdevice::ContextCall::OMSetBlendState));
    // Only the third and fifth flags differ from the call above. That takes a second pixel shader,
    // while both calls share one vertex shader.
    ASSERT_TRUE(engine->SetConvertedSpriteShader(true, false, false, false, false, 0xFFFFFFFF));
    EXPECT_EQ(2u, engine->GetConvertedSpriteShader().GetPixelShaderCount());
    EXPECT_EQ(1u, engine->GetConvertedSpriteShader().GetVertexShaderCount());
}

}  // namespace
