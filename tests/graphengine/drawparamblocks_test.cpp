// The 3-D parameter blocks as values (defaults, copies, the light values) and the shader switches
// a draw gets from them: each row's switches through the variant keys the shader builder uses.
#include "graphengine/graphengine/drawparamblocks.h"

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softdevice.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/graphengine/shaderarchive.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "graphengine/graphengine/shaderkeys.h"
#include "graphengine/graphengine/shaderparam.h"
#include "tests/support/buildpaths.h"

namespace {

using graphengine::CShaderParam;
using graphengine::SCapabilityRecord;
using plovengine::CDrawParam;
using plovengine::CRenderParam;

// A one-by-one texture that reports itself created and coloured. HasAlpha answers whatever the
// constructor was given, and that flag is what the normal-map rows below turn on: the same mode 3
// ends as 3 with an alpha map and as 1 with a plain one.
class Texture : public common::SuicideRefCounter<ITexture> {
public:
    explicit Texture(bool alpha) : m_alpha(alpha) {}
    bool CreateFromSurface(ISurface*, bool) override { return true; }
    void Clear() override {}
    bool IsCreated() override { return true; }
    bool HasColour() override { return true; }
    bool HasAlpha() override { return m_alpha; }
    int32_t GetWidth() override { return 1; }
    int32_t GetHeight() override { return 1; }
    int32_t GetWidth2() override { return 1; }
    int32_t GetHeight2() override { return 1; }
    bool SetToSlot(uint32_t, uint32_t, int32_t, bool) override { return true; }

private:
    bool m_alpha;
};

TEST(DrawParamBlock, DefaultsReportLitOnlyAndNoTextureGrayscaleOrInstances) {
    const CDrawParam p;
    const IDrawParam& d = p;
    EXPECT_TRUE(d.IsLit());
    // Ten flags are joined into one check, so a single wrong default fails the line without
    // telling which getter caused it.
    EXPECT_FALSE(d.IsSkinned() || d.ReceivesShadows() || d.IsDepthOnly() || d.IsSkyDome() || d.HasNormalMap() ||
                 d.HasEnvironmentMapping() || d.HasSoftFogEdge() || d.IsEdge() || d.HasZOffset() ||
                 d.GetMaterialSwitch());
    EXPECT_FALSE(d.HasTexture0());
    EXPECT_FALSE(d.IsGrayscale());
    EXPECT_EQ(d.GetInstanceCount(), 0);
    EXPECT_EQ(*d.GetWorldMatrix(), math3d::SMatrix());
    EXPECT_EQ(d.GetShadowFactor(), 1.0f);
    EXPECT_EQ(d.GetColourFactor(), 1.0f);
    EXPECT_EQ(d.GetMaterialFactorA(), 0.1f);
    EXPECT_EQ(d.GetMaterialFactorB(), 0.1f);
    EXPECT_EQ(d.GetMultiplyA(), 1.0f);
    EXPECT_EQ(d.GetAddA(), 0.0f);
}

// The switch is derived from the amount by a strict comparison with zero. Both zeros and -0.5 are
// off while 1e-6 is already on, and the amount itself is handed back unclamped, negative values
// included.
TEST(DrawParamBlock, GrayscaleIsOnOnlyAboveZero) {
    const struct {
        float amount;
        bool on;
    } cases[] = {{0.0f, false}, {-0.0f, false}, {1e-6f, true}, {0.5f, true}, {-0.5f, false}};
    for (const auto& c : cases) {
        CDrawParam p;
        p.grayscale = c.amount;
        EXPECT_EQ(p.IsGrayscale(), c.on) << c.amount;
        EXPECT_EQ(p.GetGrayscaleAmount(), c.amount);
    }
}

// The copy has to be deep. Matrix 1 of the original is overwritten with x = 9 after the copy, yet
// the copy must still answer x = 1 for it; the x shift sits in m[3][0].
TEST(DrawParamBlock, ACopyOwnsItsInstanceMatrices) {
    auto original = std::make_unique<CDrawParam>();
    for (int i = 0; i < 3; ++i) original->instances.push_back(math3d::MakeTranslationMatrix(float(i), 0, 0));
    const CDrawParam copy(*original);
    original->instances[1] = math3d::MakeTranslationMatrix(9, 9, 9);
    // Destroying the original before the reads means that a copy sharing its storage would be
    // reading freed memory.
    original.reset();
    ASSERT_EQ(copy.GetInstanceCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy.GetInstanceMatrix(i)->m[3][0], float(i));
}

// For every slot k, one texture is bound with address mode 1 and all seven getters of both kinds
// are read, so a getter wired to a neighbouring slot fails at the printed pair k, j.
TEST(DrawParamBlock, SlotTwentyFivePlusKReportsTextureKsAddressMode) {
    using Mode = uint8_t (IDrawParam::*)() const;
    using Tex = ITexture* (IDrawParam::*)() const;
    // The pointers name interface methods, so the calls through d dispatch to the overrides in
    // CDrawParam. Entry j must stay the getter for texture j, here and in the table below, or the
    // j == k comparison loses its meaning.
    const Mode modes[7] = {&IDrawParam::GetAddressMode0, &IDrawParam::GetAddressMode1, &IDrawParam::GetAddressMode2,
                           &IDrawParam::GetAddressMode3, &IDrawParam::GetAddressMode4, &IDrawParam::GetAddressMode5,
                           &IDrawParam::GetAddressMode6};
    const Tex textures[7] = {&IDrawParam::GetTexture0, &IDrawParam::GetTexture1, &IDrawParam::GetTexture2,
                             &IDrawParam::GetTexture3, &IDrawParam::GetTexture4, &IDrawParam::GetTexture5,
                             &IDrawParam::GetTexture6};
    common::CInterfacePtr<Texture> t(new Texture(false));
    for (int k = 0; k < 7; ++k) {
        // A fresh block per slot keeps the texture of the previous round from answering in this
        // one.
        CDrawParam p;
        p.SetTexture(k, t.Get(), 1);
        const IDrawParam& d = p;
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ((d.*modes[j])(), j == k ? 1 : 0) << k << " " << j;
            EXPECT_EQ((d.*textures[j])(), j == k ? t.Get() : nullptr) << k << " " << j;
        }
        // Slot 0 alone decides this flag; a texture in slots 1 to 6 leaves it false.
        EXPECT_EQ(d.HasTexture0(), k == 0);
    }
}

// The valid indices are 0 to 40, which makes 41 values. Value i is stored as 10 + i, so index 40
// gives 50, and since no stored value is 0, an answer of 0 can only mean out of range or no list.
TEST(RenderParamBlock, LightValuesAnswerUpToFortyAndZeroBeyondOrWithoutAList) {
    CRenderParam p;
    EXPECT_EQ(p.GetLightValue(0), 0.0f);
    CRenderParam::LightValues values{};
    for (int i = 0; i < 41; ++i) values[size_t(i)] = 10.0f + float(i);
    p.SetLightValues(values);
    EXPECT_EQ(p.GetLightValue(0), 10.0f);
    EXPECT_EQ(p.GetLightValue(40), 50.0f);
    EXPECT_EQ(p.GetLightValue(41), 0.0f);
    EXPECT_EQ(p.GetLightValue(-1), 0.0f);
    const CRenderParam copy(p);  // a copy keeps its own values
    // Passing nullopt removes the list again, after which even the valid index 40 answers 0.
    p.SetLightValues(std::nullopt);
    EXPECT_EQ(p.GetLightValue(40), 0.0f);
    EXPECT_EQ(copy.GetLightValue(40), 50.0f);
}

TEST(RenderParamBlock, DefaultsAndTheShadowPartIsCopiedIn) {
    CRenderParam p;
    EXPECT_EQ(p.GetTextureFilterLevel(), 1);
    EXPECT_EQ(p.GetZMapWidth(), 1);
    EXPECT_EQ(p.GetLightingSwitch(), 1);
    EXPECT_EQ(p.GetShadingValue0(), 0.02f);
    EXPECT_EQ(p.GetShadowStrength(), 0.5f);
    // The bias, matrix scale, direction and split carry different numbers, so constructor
    // arguments landing in the wrong getter show up.
    const plovengine::CRenderShadowParam shadow(0.25f, math3d::MakeScaleMatrix(2, 2, 2), {1, 2, 3}, 7.0f);
    p.SetShadowParam(shadow);
    const IRenderShadowParam* s = p.GetShadowParam();
    EXPECT_EQ(s->GetDepthBias(), 0.25f);
    EXPECT_EQ(s->GetShadowMatrix()->m[1][1], 2.0f);
    EXPECT_EQ(s->GetLightDirectionZ(), 3.0f);
    EXPECT_EQ(s->GetFirstSplit(), 7.0f);
}

// The inputs of one set-up, built anew for each row so that no change leaks into the next. As it
// stands it asks for render level 2 and normal-map mode 0, with level-3 support present.
struct SetupWorld {
    CDrawParam draw;
    CRenderParam render;
    SCapabilityRecord caps{2, 0};
    bool level3 = true;
    common::CInterfacePtr<Texture> plain{new Texture(false)};
    common::CInterfacePtr<Texture> alpha{new Texture(true)};
};

// One row: the change to apply to a fresh world, then the expected outcome. When ok is false the
// level and both keys are not compared, so those rows carry zeros.
struct SetupCase {
    const char* name;
    std::function<void(SetupWorld&)> change;
    bool ok;
    int32_t level;
    uint32_t vertexKey;
    uint32_t pixelKey;
};

// Bits of the model keys: 3 z, 4 texture, 5-6 texture set, 7 lighting, 8 environment, 9-11 debug,
// 12 light map, 13 fog, 14 skinned, 15 sky dome, 16 soft fog edge, 17-18 normal map, 19 Z offset,
// 20 shadow, 21 grayscale, 22 specular, 23 edge, 25 instancing. Low bits 3 (vertex) and 7 (pixel).
constexpr uint32_t kLitTexturedV = 3 | 1 << 4 | 1 << 7;
// The sum is 7 + 16 + 128 = 151, or 0x97, and the vertex twin is 147, or 0x93. Shifts bind tighter
// than |, so the rows can add further bits without parentheses.
constexpr uint32_t kLitTexturedP = 7 | 1 << 4 | 1 << 7;

// Rows are written as differences from a lit draw with a plain texture in slot 0. A switch missing
// from an expected key is as much a claim as one present, because the keys are compared whole.
const SetupCase kSetupCases[] = {
    {"lit textured", [](SetupWorld&) {}, true, 20, kLitTexturedV, kLitTexturedP},
    {"render level 1 fails", [](SetupWorld& w) { w.caps.renderLevel = 1; }, false, 0, 0, 0},
    {"render level 4 fails", [](SetupWorld& w) { w.caps.renderLevel = 4; }, false, 0, 0, 0},
    {"normal-map mode 3, map without alpha: 1",
     [](SetupWorld& w) {
         w.caps = {3, 3};
         w.draw.hasNormalMap = true;
         // Slot 2 holds the normal map. Without alpha, mode 3 falls back to 1, which sets bit 17
         // and leaves bit 18 clear.
         w.draw.SetTexture(2, w.plain.Get());
     },
     true, 30, kLitTexturedV | 1 << 17, kLitTexturedP | 1 << 17},
    {"normal-map mode 3, no map at all: 1",
     [](SetupWorld& w) {
         w.caps = {3, 3};
         // The flag is set but slot 2 stays empty; the result is the same fallback to mode 1, not
         // mode 0.
         w.draw.hasNormalMap = true;
     },
     true, 30, kLitTexturedV | 1 << 17, kLitTexturedP | 1 << 17},
    {"normal-map mode 3, map with alpha: 3",
     [](SetupWorld& w) {
         w.caps = {3, 3};
         w.draw.hasNormalMap = true;
         // With alpha the requested mode survives: 3 << 17 sets both bits 17 and 18.
         w.draw.SetTexture(2, w.alpha.Get());
     },
     true, 30, kLitTexturedV | 3 << 17, kLitTexturedP | 3 << 17},
    {"normal-map mode 3 with soft fog edge: 0",
     [](SetupWorld& w) {
         w.caps = {3, 3};
         w.draw.hasNormalMap = true;
         w.draw.SetTexture(2, w.plain.Get());
         // The soft edge needs the draw's flag, the render switch and a nonzero value together.
         // Once on, it forces the normal-map mode to 0, yet the level stays 30.
         w.draw.softFogEdge = true;
         w.render.softFogEdgeSwitch = 1;
         w.render.softFogEdgeValue = 0.5f;
     },
     true, 30, kLitTexturedV | 1 << 16, kLitTexturedP | 1 << 16},
    {"soft fog edge value 0: off",
     [](SetupWorld& w) {
         w.draw.softFogEdge = true;
         // The value keeps its default here, so the flag and switch alone do not set bit 16.
         w.render.softFogEdgeSwitch = 1;
     },
     true, 20, kLitTexturedV, kLitTexturedP},
    {"without level-3 support a normal map gets level 20, mode 0",
     [](SetupWorld& w) {
         w.caps = {3, 1};
         // The capability record still says level 3, but this separate argument withholds it, so
         // the draw drops to level 20 and loses its normal map.
         w.level3 = false;
         w.draw.hasNormalMap = true;
     },
     true, 20, kLitTexturedV, kLitTexturedP},
    {"edge flag with the edge pass off: no edge", [](SetupWorld& w) { w.draw.edge = true; }, true, 20, kLitTexturedV,
     kLitTexturedP},
    {"edge in the edge pass: unlit, untextured",
     [](SetupWorld& w) {
         w.draw.edge = true;
         // The row above shows that the draw flag does nothing by itself. Together with the pass
         // it clears bits 4 and 7 in both keys and sets bit 23 in the vertex key.
         w.render.edgePass = true;
     },
     true, 20, 3 | 1 << 23, 7},
    {"debug mode 2 turns off normal map, fog, texture, environment and specular",
     [](SetupWorld& w) {
         w.caps = {3, 1};
         // A normal map or specular would otherwise raise the level to 30. The debug mode removes
         // both, hence level 20 despite render level 3. The mode number goes into the pixel key
         // alone, as 2 << 9.
         w.draw.hasNormalMap = true;
         w.draw.environmentMapping = true;
         w.draw.specular = 1.0f;
         w.render.specularSwitch = 1;
         w.render.fogValue = 4;
         w.render.debugDisplayMode = 2;
     },
     true, 20, 3 | 1 << 7, 7 | 1 << 7 | 2 << 9},
    {"debug mode 3 drops the light map",
     [](SetupWorld& w) {
         w.draw.SetTexture(6, w.plain.Get());
         w.render.lightMapSwitch = 1;
         // Slot 6 and the light-map switch would normally set bit 12 of the pixel key. Mode 3
         // suppresses that but keeps the texture bit, unlike mode 2.
         w.render.debugDisplayMode = 3;
     },
     true, 20, kLitTexturedV, kLitTexturedP | 3 << 9},
    {"sky dome: unlit, untextured, unskinned",
     [](SetupWorld& w) {
         w.draw.skyDome = true;
         // Skinning and environment mapping are requested on purpose, to show that the sky dome
         // overrides both: bits 14 and 8 stay clear.
         w.draw.skinned = true;
         w.draw.environmentMapping = true;
     },
     true, 20, 3 | 1 << 15, 7},
    {"depth-only: unlit, untextured, no debug display",
     [](SetupWorld& w) {
         w.draw.depthOnly = true;
         // Mode 5 would show as 5 << 9 in the pixel key; depth-only wins, so bits 9 to 11 are
         // zero.
         w.render.debugDisplayMode = 5;
     },
     true, 20, 3 | 1 << 3, 7 | 1 << 3},
    {"lighting switch off drops fog and specular",
     [](SetupWorld& w) {
         // Fog and specular are both asked for below, and both vanish with lighting, while the
         // texture bit stays.
         w.render.lightingSwitch = 0;
         w.render.fogValue = 3;
         w.render.specularSwitch = 1;
         w.draw.specular = 1.0f;
     },
     true, 20, 3 | 1 << 4, 7 | 1 << 4},
    {"shadow, fog and instancing",
     [](SetupWorld& w) {
         w.render.shadowMapsActive = true;
         // Bit 20 needs the active maps and this flag together, as the next row confirms, and
         // appears in both keys. Fog and instancing reach the vertex key alone.
         w.draw.receivesShadows = true;
         w.render.fogValue = 3;
         w.draw.instances.resize(2);
     },
     true, 20, kLitTexturedV | 1 << 20 | 1 << 13 | 1 << 25, kLitTexturedP | 1 << 20},
    {"receiving shadows while the maps are off", [](SetupWorld& w) { w.draw.receivesShadows = true; }, true, 20,
     kLitTexturedV, kLitTexturedP},
    {"layer textures and light map",
     [](SetupWorld& w) {
         w.draw.SetTexture(1, w.plain.Get());
         // Slots 1 and 3 filled together give texture-set code 2, which is 2 << 5, in the pixel
         // key.
         w.draw.SetTexture(3, w.plain.Get());
         w.draw.SetTexture(6, w.plain.Get());
         w.render.lightMapSwitch = 1;
     },
     true, 20, kLitTexturedV, kLitTexturedP | 2 << 5 | 1 << 12},
    {"untextured: no layer code, light map or environment",
     [](SetupWorld& w) {
         // Undoes the binding the test loop makes before calling the change. With slot 0 empty,
         // the other textures count for nothing.
         w.draw.SetTexture(0, nullptr);
         w.draw.SetTexture(3, w.plain.Get());
         w.draw.SetTexture(6, w.plain.Get());
         w.render.lightMapSwitch = 1;
         w.draw.environmentMapping = true;
     },
     true, 20, 3 | 1 << 7, 7 | 1 << 7},
    {"grayscale and Z offset",
     [](SetupWorld& w) {
         w.draw.grayscale = 0.5f;
         // Z offset belongs to the vertex key and grayscale to the pixel key, so each appears in
         // just one of them.
         w.draw.zOffset = true;
     },
     true, 20, kLitTexturedV | 1 << 19, kLitTexturedP | 1 << 21},
    {"specular with level-3 support",
     [](SetupWorld& w) {
         // Specular alone is enough to move the draw to level 30 once render level 3 is available.
         w.caps.renderLevel = 3;
         w.render.specularSwitch = 1;
         w.draw.specular = 0.5f;
     },
     true, 30, kLitTexturedV | 1 << 22, kLitTexturedP | 1 << 22},
    {"environment mapping and skinning",
     [](SetupWorld& w) {
         w.draw.environmentMapping = true;
         w.draw.skinned = true;
     },
     true, 20, kLitTexturedV | 1 << 8 | 1 << 14, kLitTexturedP},
};

TEST(ShaderSetup, EachRowGivesItsSwitchesAndKeys) {
    for (const SetupCase& c : kSetupCases) {
        SetupWorld w;
        // Must come before the row's change, since a row may replace or clear slot 0.
        w.draw.SetTexture(0, w.plain.Get());
        c.change(w);
        CShaderParam p;
        // A leftover value would add fog bit 13 to keys that expect it clear, starting with the
        // first row.
        p.nFog = 1;  // a set-up starts from nothing
        EXPECT_EQ(p.Setup(w.draw, w.render, w.caps, w.level3), c.ok) << c.name;
        // A failed set-up leaves nothing worth comparing, so the row ends here.
        if (!c.ok) continue;
        EXPECT_EQ(p.GetKind(), c.level) << c.name;
        EXPECT_EQ(p.GetSubKind(), 0) << c.name;
        EXPECT_EQ(graphengine::MakeVertexKey(p), c.vertexKey) << c.name << std::hex << " got 0x" << MakeVertexKey(p);
        EXPECT_EQ(graphengine::MakePixelKey(p), c.pixelKey) << c.name << std::hex << " got 0x" << MakePixelKey(p);
    }
}

// Caster keys use low bits 2 and 6 instead of 3 and 7. The lighting value set beforehand must not
// reach the key, and the second call must clear the skinning and instancing bits left by the
// first.
TEST(ShaderSetup, ACasterDrawSwitchesOnlySkinningAndInstancing) {
    CShaderParam p;
    p.nLighting = 1;
    EXPECT_TRUE(p.SetupCaster(true, true));
    EXPECT_EQ(p.GetKind(), 20);
    EXPECT_TRUE(p.IsShadowMapPass());
    EXPECT_EQ(graphengine::MakeVertexKey(p), 2u | 1u << 14 | 1u << 25);
    EXPECT_EQ(graphengine::MakePixelKey(p), 6u);
    EXPECT_TRUE(p.SetupCaster(false, false));
    EXPECT_EQ(graphengine::MakeVertexKey(p), 2u);
}

// Our Shader.slk holds every key the set-ups make. Shadow receive, Z offset, grayscale and
// instancing are only copied into the record (no rule reads or clears them), so they are walked
// as free bits on top of every record the other inputs make.
TEST(ShaderSwitchSetup, OurArchiveHoldsEveryKeyTheSetupsMake) {
    graphengine::CShaderArchive archive;
    ASSERT_TRUE(archive.LoadFile(TAMSEL_SHADER_SLK));
    // Sets, because a great many input combinations collapse to the same key and each key needs a
    // single lookup.
    std::set<uint32_t> vertexKeys, pixelKeys;
    Texture opaque(false), withAlpha(true);
    CDrawParam d;
    CRenderParam r;
    // The render-side conditions are held on, so that the draw's own flags decide about light map,
    // specular, soft fog edge and edge.
    r.lightMapSwitch = r.specularSwitch = r.softFogEdgeSwitch = 1;
    r.softFogEdgeValue = 1.0f;
    r.edgePass = true;
    SCapabilityRecord caps;
    caps.renderLevel = 2;
    // Normal map: none, or mode 0-3 with a map with or without alpha.
    for (int32_t bump = -1; bump < 8; ++bump) {
        d.hasNormalMap = bump >= 0;
        // The counter packs two inputs: half of it is the mode, its remainder the alpha. For
        // example, 5 means mode 2 with an alpha map. At -1 the flag is off, and the map left in
        // slot 2 goes with no normal-map request.
        caps.normalMapMode = bump >= 0 ? bump / 2 : 0;
        d.textures[2] = bump % 2 ? &withAlpha : &opaque;
        // Thirteen on/off inputs give 8192 combinations. With 9 normal-map cases, 8 debug modes
        // and 2 support values, that makes 1,179,648 set-ups. A new input needs both a new bit and
        // a larger bound here.
        for (uint32_t bits = 0; bits < 1u << 13; ++bits) {
            auto on = [&](int k) { return ((bits >> k) & 1u) != 0; };
            r.fogValue = on(0);
            d.textures[6] = on(1) ? &opaque : nullptr;
            d.depthOnly = on(2);
            d.lit = on(3);
            d.softFogEdge = on(4);
            d.textures[1] = on(5) ? &opaque : nullptr;
            d.textures[3] = on(6) ? &opaque : nullptr;
            d.textures[0] = on(7) ? &opaque : nullptr;
            d.skinned = on(8);
            d.environmentMapping = on(9);
            d.specular = on(10) ? 1.0f : 0.0f;
            d.skyDome = on(11);
            d.edge = on(12);
            for (int32_t debug = 0; debug < 8; ++debug) {
                r.debugDisplayMode = debug;
                for (bool level3 : {false, true}) {
                    CShaderParam p;
                    ASSERT_TRUE(p.Setup(d, r, caps, level3));
                    vertexKeys.insert(graphengine::MakeVertexKey(p));
                    // The alpha test is set by hand after the set-up, so each record yields a
                    // pixel key for both values. The vertex key is taken before this.
                    p.ALPHATEST = 0;
                    pixelKeys.insert(graphengine::MakePixelKey(p));
                    p.ALPHATEST = 1;
                    pixelKeys.insert(graphengine::MakePixelKey(p));
                }
            }
        }
    }
    // The walk leaves these inputs at their off defaults, so the bits are clear in the collected
    // keys and can be added freely: 8 subsets per vertex key, 4 per pixel key.
    const uint32_t vertexFree[] = {1u << 19, 1u << 20, 1u << 25}, pixelFree[] = {1u << 20, 1u << 21};
    std::vector<uint8_t> blob;
    auto check = [&](const std::set<uint32_t>& keys, std::span<const uint32_t> free, bool pixel) {
        for (uint32_t key : keys)
            for (uint32_t subset = 0; subset < 1u << free.size(); ++subset) {
                uint32_t k = key;
                for (size_t i = 0; i < free.size(); ++i)
                    if ((subset >> i) & 1u) k |= free[i];
                // ASSERT inside a lambda leaves just the lambda. A missing key ends this call to
                // check, but the other call and the caster loop still run.
                ASSERT_TRUE(archive.Find(static_cast<int32_t>(k), blob)) << std::hex << k;
                // Finding the key is not enough: the stored bytes must equal the bytecode the
                // device library gives for the same program and key.
                EXPECT_EQ(blob,
                          graphdevice::ShaderBytecode(
                              pixel ? graphdevice::ShaderProgram::ModelPS : graphdevice::ShaderProgram::ModelVS, k))
                    << std::hex << k;
            }
    };
    check(vertexKeys, vertexFree, false);
    check(pixelKeys, pixelFree, true);
    // The caster keys.
    for (bool skinned : {false, true})
        for (bool instanced : {false, true})
            for (uint8_t alphaTest : {0, 1}) {
                CShaderParam p;
                ASSERT_TRUE(p.SetupCaster(skinned, instanced));
                // Set after SetupCaster and before both keys are made, so either key may depend on
                // it.
                p.ALPHATEST = alphaTest;
                EXPECT_TRUE(archive.Find(static_cast<int32_t>(graphengine::MakeVertexKey(p)), blob));
                EXPECT_TRUE(archive.Find(static_cast<int32_t>(graphengine::MakePixelKey(p)), blob));
            }
}

}  // namespace
