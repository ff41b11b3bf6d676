// Shadow maps, off-screen targets and screen effects: the map size of every size level, fits that
// hold a caster or nothing at all, the alpha rule of the caster draws, the blur's two passes, the
// refused-format messages, the occlusion values, the targets each render level and option makes,
// and one frame's whole order of work on the recording engine.
#include "plovengine/scene/rendereffects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/graphengine/shaderarchive.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "graphengine/graphengine/shaderkeys.h"
#include "platform/files.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/scene/scene.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/targetengine.h"
#include "tests/support/buildpaths.h"

namespace {

using math3d::S3D;
using math3d::SMatrix;
using plovengine::CShadowMap;
using plovengine::CSphereVolume;
using plovengine::SSceneSettings;

// Stops at the first NaN or infinity among the elements. A fit that divides by a zero extent
// leaves such values behind, and near-equality checks on single points would not show where they
// came from.
bool Finite(const SMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// With a map's shadowMatrix this takes a world point to map coordinates: x and y across the map, z
// as depth measured from the light.
S3D Apply(const SMatrix& m, const S3D& p) { return p.TransformCoord(m); }

// The sizes are 4096 shifted right by the level, with the level held to 0..12: level 2 gives 4096
// >> 2 = 1024, and 12 gives 1. Shifting an int by 99 or by a negative count is undefined in C++,
// so the clamp has to come before the shift, INT32_MIN included.
TEST(ShadowMapSize, LevelsAreClampedBeforeTheShift) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 4096}, {2, 1024}, {11, 2},    {12, 1},
                                                 {13, 1},   {99, 1},   {-1, 4096}, {INT32_MIN, 4096}};
    for (const auto& [level, size] : cases) EXPECT_EQ(plovengine::ShadowMapSize(level), size) << level;
}

// Gives each test a map of size level 2, that is 1024 texels a side, lit straight down the y axis.
// With that light, x and z run across the map and y is depth, which the expected numbers below
// rely on.
class ShadowFit : public ::testing::Test {
protected:
    void SetUp() override {
        engine.Attach(new plovtest::CTargetEngine());
        map = std::make_unique<CShadowMap>(engine.Get());
        // An ASSERT in SetUp keeps the test body from running, so no test fits a map whose targets
        // were not made.
        ASSERT_TRUE(map->Create(2));
        map->lightDirection = {0.0f, -1.0f, 0.0f};
    }
    common::CInterfacePtr<plovtest::CTargetEngine> engine;
    // Declared after the engine, so it is destroyed first, while the fixture still holds its
    // engine reference. The map was built from a raw engine pointer.
    std::unique_ptr<CShadowMap> map;
};

// One sphere of radius 1 with a spread of 0.1. The depth checks imply a range 2.2 units long that
// starts at the sphere's top: the centre lies 1 unit in, at 1 / 2.2 = 0.4545, and the bottom 2
// units in, at 0.909.
TEST_F(ShadowFit, ACasterSpansTheMapAcrossAndInDepth) {
    const CSphereVolume caster(2.0f, 3.0f, 4.0f, 1.0f);
    map->FitToCasters(0.1f, std::span(&caster, 1));
    // The fit leaves a thin border round the sphere, 0.03 for a radius of 1. The spread of 0.1 is
    // smaller than this radius and so does not decide it.
    EXPECT_FLOAT_EQ(map->GetFittedRadius(), 1.03f);
    // The middle of the map is shifted by half a texel of the 1024 map: 0.5 + 0.000488 = 0.500488.
    // The tolerance of 1e-5 is tight enough that a matrix without the shift fails.
    const float texel = 0.5f + 0.5f / 1024.0f;
    // The centre is in the middle of the map, halfway in depth; the points nearest and farthest
    // from the light at the ends of the depth range.
    const S3D centre = Apply(map->shadowMatrix, {2.0f, 3.0f, 4.0f});
    EXPECT_NEAR(centre.x, texel, 1e-5f);
    EXPECT_NEAR(centre.y, texel, 1e-5f);
    EXPECT_NEAR(centre.z, 0.5f / 1.1f, 1e-5f);
    // The light shines towards negative y, so the point one unit above the centre is the nearest
    // to it and must land at depth 0.
    EXPECT_NEAR(Apply(map->shadowMatrix, {2.0f, 4.0f, 4.0f}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(Apply(map->shadowMatrix, {2.0f, 2.0f, 4.0f}).z, 1.0f / 1.1f, 1e-5f);
    // The sphere's rim across the light stays inside the map.
    const S3D rim = Apply(map->shadowMatrix, {3.0f, 3.0f, 4.0f});
    // Adding both offsets lets the world x axis fall on either axis of the map, as the fit may
    // turn it. The rim is 1 unit out of 1.03, so its offset is 0.5 / 1.03 = 0.485, between the two
    // bounds.
    EXPECT_GT(std::fabs(rim.x - texel) + std::fabs(rim.y - texel), 0.4f);
    EXPECT_LT(std::fabs(rim.x - texel) + std::fabs(rim.y - texel), 0.5f);
}

TEST_F(ShadowFit, ASmallCasterIsFittedWithTheSpread) {
    const CSphereVolume caster(0.0f, 0.0f, 0.0f, 0.01f);
    map->FitToCasters(0.1f, std::span(&caster, 1));
    // The sphere's own radius is 0.01, so here the spread acts as a lower limit and a tiny caster
    // does not blow up to fill the whole map.
    EXPECT_FLOAT_EQ(map->GetFittedRadius(), 0.1f);
}

// Covers input that leaves the fit no extent or no orientation to work from. The results must stay
// finite, since one NaN in the matrix would spoil each point sent through it.
TEST_F(ShadowFit, FitsWithNothingToFitKeepTheMatricesFinite) {
    const CSphereVolume point(1.0f, 1.0f, 1.0f, 0.0f);
    struct SCase {
        const char* what;
        std::vector<CSphereVolume> casters;
        float spread;
        S3D forward;
    };
    // The first two cases have neither a radius nor a spread, so the fitted size would be zero. In
    // the last two the camera gives no direction across the light: (0, -1, 0) is parallel to the
    // light direction, which makes their cross product zero, and a zero vector has no direction at
    // all.
    const SCase cases[] = {
        {"no caster, spread 0", {}, 0.0f, {0.0f, 0.0f, 1.0f}},
        {"a caster of radius 0, spread 0", {point}, 0.0f, {0.0f, 0.0f, 1.0f}},
        {"looking along the light", {CSphereVolume(0.0f, 0.0f, 0.0f, 1.0f)}, 0.1f, {0.0f, -1.0f, 0.0f}},
        {"no camera direction", {CSphereVolume(0.0f, 0.0f, 0.0f, 1.0f)}, 0.1f, {0.0f, 0.0f, 0.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One map serves all the cases, so the direction is set anew each time; the light
        // direction stays the one from SetUp.
        map->camera.forward = c.forward;
        map->FitToCasters(c.spread, c.casters);
        EXPECT_TRUE(Finite(map->lightView));
        EXPECT_TRUE(Finite(map->shadowMatrix));
    }
    // Looking along the light still spreads a caster across the map.
    map->camera.forward = {0.0f, -1.0f, 0.0f};
    const CSphereVolume caster(0.0f, 0.0f, 0.0f, 1.0f);
    map->FitToCasters(0.1f, std::span(&caster, 1));
    // A matrix that squeezes all points into one would also be finite, so this checks for real
    // spread. Each point lies 0.9 / 1.03 * 0.5 = 0.437 from the middle, at right angles to the
    // other, so they are 0.618 apart however the map is turned, and the sum of the offsets is at
    // least that.
    const S3D a = Apply(map->shadowMatrix, {0.9f, 0.0f, 0.0f}), b = Apply(map->shadowMatrix, {0.0f, 0.0f, 0.9f});
    EXPECT_GT(std::fabs(a.x - b.x) + std::fabs(a.y - b.y), 0.5f);

    // The view fit with a camera that has no projection and with equal splits.
    map->camera = plovengine::SShadowCamera();
    // Replaces the projection as well, so the view fit gets no usable frustum from the camera.
    map->camera.projection = SMatrix();
    // Without a margin nothing widens the fitted volume, which leaves the degenerate input to the
    // fit alone.
    map->margin = 0.0f;
    // The pairs are the start and end of the view slice. The first takes the whole range; the
    // second starts where it ends, so the slice has no depth to divide by.
    for (const auto& [a0, b0] : {std::pair{0.0f, 1.0f}, std::pair{0.5f, 0.5f}}) {
        map->FitToView(a0, b0);
        EXPECT_TRUE(Finite(map->lightView));
        EXPECT_TRUE(Finite(map->lightProjection));
        EXPECT_TRUE(Finite(map->shadowMatrix));
    }
}

// ---- caster draws ----

TEST_F(ShadowFit, TheAlphaTestFollowsTheCastersBaseTexture) {
    // Both textures log into the engine's bind list, so a bind that should not happen shows up
    // there. The alpha flag set on each is the only difference between them.
    plovtest::CRecordingTexture withAlpha("alpha", &engine->binds), opaque("opaque", &engine->binds);
    withAlpha.alpha = true;
    opaque.alpha = false;
    struct SCase {
        const char* what;
        ITexture* texture;
        std::vector<std::string> calls;
        std::vector<plovtest::SBind> binds;
        uint8_t alphaKey;
    };
    // All three lists end with a flush and the alpha test switched off, because EndCasterDraw does
    // both whatever the texture was. The setting of one caster therefore does not reach the next,
    // even when that one is opaque and sets nothing itself.
    const SCase cases[] = {
        {"no texture: off", nullptr, {"alphatest 0 0", "caster setup", "flush", "alphatest 0 0"}, {}, 0},
        {"a texture with alpha: on at 192, bound to unit 0 with filter 0",
         &withAlpha,
         {"alphatest 1 192", "caster setup", "flush", "alphatest 0 0"},
         {{"alpha", 0, 0, true}},
         1},
        {"a texture without alpha: unchanged, nothing bound",
         &opaque,
         {"caster setup", "flush", "alphatest 0 0"},
         {},
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine->calls.clear();
        engine->binds.clear();
        plovtest::CTexturedDraw<plovengine::CDrawParam> draw;
        draw.textures[0] = c.texture;
        // The mode comes back as the last member of the bind record, true for 1. The skinned flag
        // set below comes back as vertex operation 1 in the shader parameters.
        draw.modes[0] = 1;
        draw.skinned = true;
        ASSERT_TRUE(map->BeginCasterDraw(draw, false));
        ASSERT_TRUE(map->EndCasterDraw());
        EXPECT_EQ(engine->calls, c.calls);
        EXPECT_EQ(engine->binds, c.binds);
        // The setups are not cleared between the cases, so the last entry is the one this draw
        // made.
        const graphengine::CShaderParam& shader = engine->setups.back().shader;
        EXPECT_TRUE(const_cast<graphengine::CShaderParam&>(shader).IsShadowMapPass());
        EXPECT_EQ(shader.nVertexOperation, 1);
        EXPECT_EQ(shader.DRAWINSTANCING, 0);
    }
}

// Runs through each caster variant and looks up both its vertex and its pixel shader, 8 * 2 = 16
// lookups. A key the archive lacks would leave that caster without a shader when it is drawn.
TEST(ShadowCasterKeys, OurShaderArchiveHoldsEveryCasterKey) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::files::ReadWholeFile(TAMSEL_SHADER_SLK, bytes));
    graphengine::CShaderArchive archive;
    ASSERT_TRUE(archive.LoadMemory(bytes));
    // The three bits of m are the three switches: bits 0 and 1 go to SetupCaster, bit 2 to the
    // copy made for the draw. For m = 5 that is true, false and 1.
    for (int32_t m = 0; m < 8; ++m) {
        graphengine::CShaderParam caster;
        ASSERT_TRUE(caster.SetupCaster((m & 1) != 0, (m & 2) != 0));
        const graphengine::CShaderParam drawn(caster, static_cast<uint8_t>(m >> 2));
        for (bool pixel : {false, true}) {
            const uint32_t key = pixel ? graphengine::MakePixelKey(drawn) : graphengine::MakeVertexKey(drawn);
            std::vector<uint8_t> code;
            EXPECT_TRUE(archive.Find(static_cast<int32_t>(key), code)) << key;
            EXPECT_EQ(code, graphengine::NativeBytecodeForKey(key, pixel)) << key;
            // Checked apart from the comparison, since two empty results would compare equal and
            // pass.
            EXPECT_FALSE(code.empty()) << key;
        }
    }
}

// ---- blur, targets and effects ----

class EffectsTest : public plovtest::ModelTest {
protected:
    // The test framework builds a new fixture for each test, so the target names in the recorded
    // calls count from rt1 every time.
    common::CInterfacePtr<plovtest::CTargetEngine> engine{new plovtest::CTargetEngine()};
};

// The smallest possible size must not be taken as a reason to skip work. The first pass draws the
// source into rt1, the second rt1 into rt2, which is the result.
TEST_F(EffectsTest, AOneByOneBlurRunsBothPasses) {
    plovengine::CBlurBuffer blur;
    ASSERT_TRUE(blur.Create(plovengine::kTargetRg16Float, 1, 1, 5, engine.Get(), 1, 0));
    plovtest::CRecordingTexture source("source", &engine->binds);
    engine->calls.clear();
    // rt1 has to be ended before the second pass binds it, as a target cannot be read while it is
    // being drawn into. It is unbound at the end so that the next blur can draw into it again.
    ASSERT_TRUE(blur.Blur(engine.Get(), &source, 1, 1));
    const std::vector<std::string> expected = {
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "blur 1 0 taps 5 across 1x1",
        "begin rt1",
        "strip",
        "end rt1",
        "flush",
        "blur 1 0 taps 5 down 1x1",
        "bind rt1 0 1 1",
        "begin rt2",
        "strip",
        "end rt2",
        "unbind rt1 0",
        "flush",
    };
    EXPECT_EQ(engine->calls, expected);
    // The source is a plain recording texture and logs here, while the engine's own targets log
    // their binds among the calls. That is why the first pass shows no bind in the list above.
    EXPECT_EQ(engine->binds, (std::vector<plovtest::SBind>{{"source", 0, 1, true}}));
}

TEST_F(EffectsTest, ARefusedBlurFormatReportsTheTargetThenTheBuffer) {
    // Makes the engine refuse to create targets of this one format; other formats still work.
    engine->failingFormat = plovengine::kTargetR32Float;
    plovengine::CBlurBuffer blur;
    EXPECT_FALSE(blur.Create(plovengine::kTargetR32Float, 16, 16, 3, engine.Get(), 0, 1));
    EXPECT_EQ(blur.GetResult(), nullptr);
    const std::vector<std::string> expected = {
        "E:レンダーターゲットの作成に失敗しました\nビデオカードが対応していない可能性があります",
        "E:CBlurBuffer::Create()\nレンダーターゲットテクスチャの作成に失敗しました\nビデオカードがこのテクスチャフォーマッ"
        "トに対応していない可能性があります",
    };
    // The inner failure is told first: the buffer learns of it only when its target has already
    // given up and reported, then adds its own message.
    EXPECT_EQ(Notices(), expected);
}

// Beginning needs a target to draw into and fails without one. Ending with nothing to end counts
// as success, so a caller's clean-up need not ask first whether the holder has a texture.
TEST_F(EffectsTest, AHolderWithoutTextureEndsButDoesNotBegin) {
    plovengine::CRenderTargetHolder holder;
    EXPECT_FALSE(holder.Begin());
    EXPECT_TRUE(holder.End());
}

TEST_F(EffectsTest, OcclusionValuesTheListLacksArePassedAsZero) {
    SSceneSettings settings;
    settings.occlusionValues.clear();
    // The list stores floats as their bit patterns in 32-bit integers. Values 0 to 2 are the tint:
    // 0.25 * 255 = 63.75 becomes 3f, 127.5 becomes 7f and 255 is ff. Values 3 and up go to the
    // shader, and only two of the six it takes are present here.
    for (float v : {0.25f, 0.5f, 1.0f, 0.4f, 0.5f}) settings.occlusionValues.push_back(std::bit_cast<int32_t>(v));
    plovengine::CProjection projection;
    projection.Set(64, 48, 1.0f, 100.0f, 45.0f);
    plovengine::CAmbientOcclusion occlusion;
    ASSERT_TRUE(occlusion.Create(3, 4, 64, 48, engine.Get()));
    plovtest::CRecordingTexture zMap("z", &engine->binds);
    engine->calls.clear();
    ASSERT_TRUE(occlusion.Occlude(engine.Get(), &zMap, 64, 48, projection, settings));
    // Guards the index below: three state calls come first, so the occlusion setup is the fourth
    // entry.
    ASSERT_GE(engine->calls.size(), 4u);
    // The first part is the view size, angle, near and far distance from the projection. After the
    // bar come values 3 to 8, of which 5 to 8 lie past the end of the list and must be read as 0,
    // not from beyond it.
    EXPECT_EQ(engine->calls[3], "occlusion 64x48 45 1 100 | 0.4 0.5 0 0 0 0 | 64x48");
    // The tint from values 0-2 (times 255, truncated); white only in display mode 5.
    EXPECT_EQ(plovengine::OcclusionTint(settings), 0xFF3F7FFFu);
    engine->calls.clear();
    // With false the result is laid over the picture in the tint colour with blend mode 5. The
    // viewport starts at 3, 4, the corner given to Create, and is restored after the draw.
    ASSERT_TRUE(occlusion.Composite(engine.Get(), settings, false));
    const std::vector<std::string> expected = {
        "depthtest 0",          "depthwrite 0", "bind rt3 0 0 1", "sprite shader 1 0 0 1 0 ff3f7fff",
        "viewport 3 4 640 480", "blend 5",      "strip",          "viewport restore"};
    EXPECT_EQ(engine->calls, expected);
    engine->calls.clear();
    // With true the tint becomes white and the blend mode 0. The calls keep their places, so
    // entries 3 and 5 are the same two steps as in the list above.
    ASSERT_TRUE(occlusion.Composite(engine.Get(), settings, true));
    EXPECT_EQ(engine->calls[3], "sprite shader 1 0 0 1 0 ffffffff");
    EXPECT_EQ(engine->calls[5], "blend 0");
}

// ---- the renderer's targets and frame ----

// A square of 5.08 world units at z = 0 seen by the default camera, casting and receiving shadows.
constexpr char kQuad[] = R"(pol 4
material "plain"
end
object "quad" 0
  vertex -100 -100 0
  vertex 100 -100 0
  vertex 100 100 0
  vertex -100 100 0
  uv 0 1
  uv 1 1
  uv 1 0
  uv 0 0
  colour 0xFFFFFFFF
  face 0 1 2 uv 0 1 2 colour 0 0 0 normal 0 0 -1
  face 0 2 3 uv 0 2 3 colour 0 0 0 normal 0 0 -1
end
)";

// Sets up a whole scene on the recording engine, so that the targets and draw calls come from the
// real view build and frame, not from effects driven one by one.
class RendererTargets : public plovtest::ModelTest {
protected:
    void SetUp() override {
        OpenModel(kQuad);
        ASSERT_TRUE(loader.Start());
        MakeScene();
    }
    void TearDown() override {
        // The scene was given a pointer to the loader, so it has to go before the loader is
        // stopped.
        scene.reset();
        loader.Stop();
    }
    // Also called in the middle of tests: after changing what the engine can do, they need a new
    // scene that holds no targets from the old one.
    void MakeScene() {
        scene = std::make_unique<plovengine::CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(engine.Get(), true),
                                                     textures.get(), manager.get(), &loader);
        // A load still running on the loader thread would make the recorded calls depend on
        // timing.
        scene->SetThreadLoading(false);
        scene->ViewRect() = common::CRect(0, 0, 64, 48);
        // These numbers come back in the recorded calls: 64x48, the angle 45, and the near and far
        // distances 10 and 70.
        scene->Projection().Set(64, 48, 10.0f, 70.0f, 45.0f);
    }
    // Goes through the scene on each call, because MakeScene replaces it. A reference kept from
    // before that call would dangle.
    plovengine::CRenderEffects& Effects() { return scene->GetRenderer()->GetEffects(); }
    SSceneSettings& Settings() { return scene->Settings(); }

    common::CInterfacePtr<plovtest::CTargetEngine> engine{new plovtest::CTargetEngine()};
    thread::CJobThread loader;
    // Declared last, so it is destroyed first even if TearDown did not reset it.
    std::unique_ptr<plovengine::CScene> scene;
};

// Walks from the requested mode, through what the device can do, to the targets made. The level
// drawn at is the lower of the two, and below level 2 none of these targets are made, whatever the
// options say.
TEST_F(RendererTargets, EachLevelAndOptionMakesItsTargets) {
    struct SCase {
        const char* what;
        int32_t mode;
        bool level2, level3;
        int32_t dofKey, softFog, occlusion, shadows;
        bool colour, depthOfField, zMap, occlusionSet, shadowMaps;
    };
    // Depth of field brings the colour target and the Z map with it, which is why the second row
    // has a Z map without occlusion or fog. The third row shows that level 3 support does not help
    // a device that lacks level 2.
    const SCase cases[] = {
        {"all on at level 2", 2, true, false, 1, 0, 1, 1, true, true, true, true, true},
        {"mode 3 without level 3 draws at 2", 3, true, false, 1, 0, 0, 1, true, true, true, false, true},
        {"mode 2 without level 2: level 1, nothing", 2, false, true, 1, 1, 1, 1, false, false, false, false, false},
        {"option key 2 at level 1: no colour target", 1, true, true, 1, 0, 0, 0, false, false, false, false, false},
        {"the soft fog edge alone needs the Z map", 2, true, false, 0, 1, 0, 0, false, false, true, false, false},
        {"no options, no targets", 3, true, true, 0, 0, 0, 0, false, false, false, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine->shaderLevel2 = c.level2;
        engine->capabilityLevel = c.level3;
        // Made after the engine's abilities are set and before the options, since the options live
        // in the scene and would be lost with the old one.
        MakeScene();
        Settings().optionKeys[SSceneSettings::kOptionDepthOfField] = c.dofKey;
        Settings().optionValues[SSceneSettings::kValueSoftFogEdge] = c.softFog;
        Settings().optionValues[SSceneSettings::kValueOcclusion] = c.occlusion;
        Settings().shadow.count = c.shadows;
        // Succeeds even for a mode the device cannot reach. The drop to a lower level shows only
        // in the targets below.
        ASSERT_TRUE(scene->SetDrawMode(c.mode));
        ASSERT_TRUE(scene->BuildView());
        EXPECT_EQ(Effects().ColourTarget().IsCreated(), c.colour);
        EXPECT_EQ(Effects().HasDepthOfField(), c.depthOfField);
        EXPECT_EQ(Effects().ZMap().IsCreated(), c.zMap);
        EXPECT_EQ(Effects().HasOcclusion(), c.occlusionSet);
        EXPECT_EQ(Effects().ShadowMapsActive(), c.shadowMaps);
        if (c.zMap) {
            EXPECT_EQ(Effects().ZMap().GetWidth(), 64);
        }
    }
}

TEST_F(RendererTargets, ThreeShadowsMakeOneMapRebuiltOnlyForANewSize) {
    Settings().shadow.count = 3;
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());
    ASSERT_EQ(Effects().ShadowMaps().maps.size(), 1u);
    // Kept only to compare addresses: the same pointer after another build means the map was not
    // made again. It is not used after the size changes, when that map may be gone.
    const CShadowMap* first = Effects().ShadowMaps().maps[0].get();
    EXPECT_EQ(first->GetWidth(), 1024);
    Settings().shadow.count = 1;
    ASSERT_TRUE(scene->BuildView());
    // Going from three shadows to one leaves the size level alone, so the map stays.
    EXPECT_EQ(Effects().ShadowMaps().maps[0].get(), first);
    // The same clamp as in ShadowMapSize applies here: level -1 gives the full 4096 and level 99 a
    // single texel.
    for (const auto& [level, size] : {std::pair{0, 4096}, std::pair{-1, 4096}, std::pair{99, 1}}) {
        Settings().shadow.sizeLevel = level;
        ASSERT_TRUE(scene->BuildView());
        ASSERT_EQ(Effects().ShadowMaps().maps.size(), 1u);
        EXPECT_EQ(Effects().ShadowMaps().maps[0]->GetWidth(), size) << level;
    }
    // With no shadows wanted the map is released, not merely left out of the frame.
    Settings().shadow.count = 0;
    ASSERT_TRUE(scene->BuildView());
    EXPECT_TRUE(Effects().ShadowMaps().maps.empty());
    EXPECT_FALSE(Effects().ShadowMapsActive());
}

// A map's margin is stored after its fit: the first frame fits without it (the list's 0), every
// later frame with the margin the frame before stored.
TEST_F(RendererTargets, AShadowMarginJoinsTheMapsFitOfTheNextFrame) {
    Settings().shadow.count = 1;
    // Method 1 fits the map to the camera's view, so the probe below can repeat it with FitToView.
    Settings().shadow.fitMethod = 1;
    Settings().shadow.margins[0] = 5.0f;
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());
    plovengine::SShadowCamera camera;
    camera.projection = scene->Projection().matrix;
    std::vector<SMatrix> fits;
    for (int frame = 0; frame < 3; ++frame) {
        // The three empty lists mean there are no casters. The map is still fitted, which is all
        // this test reads.
        ASSERT_TRUE(Effects().DrawShadowMaps(engine.Get(), Settings(), camera, {}, {}, {}));
        fits.push_back(Effects().ShadowMaps().maps[0]->lightProjection);
    }
    // Never created, so it has no targets. The fit is pure arithmetic on the camera, light
    // direction and margin, and needs none.
    CShadowMap probe(engine.Get());
    probe.camera = camera;
    probe.lightDirection = Settings().shadow.lightDirection;
    // Each pair is the margin a frame must have used and that frame's number: 0 for the first,
    // then 5 for the second and third.
    for (const auto& [margin, frame] : {std::pair{0.0f, 0}, std::pair{5.0f, 1}, std::pair{5.0f, 2}}) {
        probe.margin = margin;
        probe.FitToView(Settings().shadow.Split(0), Settings().shadow.Split(1));
        // Exact equality is right here, as the same inputs go through the same calculation.
        EXPECT_TRUE(fits[static_cast<size_t>(frame)] == probe.lightProjection) << frame;
    }
    // Without this the test would pass even if the margin had no effect on the projection at all.
    EXPECT_FALSE(fits[0] == fits[1]);
}

// A caster whose shadow draw fails once, or not at all.
class CFailingCaster final : public plovengine::IDrawInstance {
public:
    bool Draw(int32_t, plovengine::CRenderContext&, IGraphEngine*) override { return true; }
    // Returns the negated flag and clears it, so with fail left at true the first call fails and
    // all later ones succeed.
    bool DrawShadow(plovengine::IShadowCaster&, IGraphEngine*) override {
        const bool drawn = !fail;
        fail = false;
        return drawn;
    }
    bool IsTranslucent() const override { return false; }
    float GetDepth() const override { return 0.0f; }
    uintptr_t GetSortKey(int32_t) const override { return 0; }
    bool CastsShadow() const override { return true; }
    // A caster without a sphere must still be drawn; the failure expected in the first frame can
    // only come from DrawShadow having been called.
    const CSphereVolume* GetBoundingSphere() const override { return nullptr; }
    bool fail = true;
};

// A caster draw that fails fails its frame's shadow pass, and ends the map's draw all the same:
// the next frame draws the map again.
TEST_F(RendererTargets, AFailedCasterDrawFailsOnlyItsFrame) {
    Settings().shadow.count = 1;
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());
    plovengine::SShadowCamera camera;
    camera.projection = scene->Projection().matrix;
    CFailingCaster caster;
    plovengine::IDrawInstance* const singles[] = {&caster};
    // Counts the recorded calls that begin with the given word. The added space keeps a longer
    // word with the same start from being counted.
    const auto calls = [&](const std::string& kind) {
        return std::count_if(engine->calls.begin(), engine->calls.end(),
                             [&](const std::string& c) { return c.rfind(kind + " ", 0) == 0; });
    };
    const auto begins = [&] { return calls("begin"); };
    const auto ends = [&] { return calls("end"); };
    engine->calls.clear();
    EXPECT_FALSE(Effects().DrawShadowMaps(engine.Get(), Settings(), camera, {}, {}, singles));
    EXPECT_FALSE(Effects().ShadowMaps().maps[0]->IsDrawing());
    // Equal counts show that the failing path also ended the target it had begun.
    EXPECT_EQ(begins(), ends()) << "a target left begun";
    // The first round shows that the failure does not stick, the second that a frame after a good
    // one works too.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(Effects().DrawShadowMaps(engine.Get(), Settings(), camera, {}, {}, singles));
        EXPECT_FALSE(Effects().ShadowMaps().maps[0]->IsDrawing());
    }
    EXPECT_EQ(begins(), ends());
}

TEST_F(RendererTargets, AShadowMapTheDeviceCannotMakeFailsTheBuildUntilItCan) {
    Settings().shadow.count = 1;
    engine->failingFormat = plovengine::kTargetRg16Float;
    ASSERT_TRUE(scene->SetDrawMode(2));
    // Calls the renderer directly, so the two messages arrive as separate notices. Through the
    // scene they are joined into one, with the scene's own line added.
    EXPECT_FALSE(scene->GetRenderer()->BuildView(16));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"E:シャドウマップ用バッファの作成に失敗しました",
                                                   "E:シャドウマップの作成に失敗しました"}));
    EXPECT_FALSE(Effects().ShadowMapsActive());
    // No new scene is made: the next build tries the missing map again and succeeds.
    engine->failingFormat = 0;
    EXPECT_TRUE(scene->GetRenderer()->BuildView(16));
    EXPECT_TRUE(Effects().ShadowMapsActive());
    // A device without two-channel half-float targets draws without shadows.
    engine->unsupportedFormat = plovengine::kTargetRg16Float;
    MakeScene();
    Settings().shadow.count = 1;
    ASSERT_TRUE(scene->SetDrawMode(2));
    EXPECT_TRUE(scene->BuildView());
    EXPECT_FALSE(Effects().ShadowMapsActive());
}

// A refused target fails every view build, since each build tries it again; the scene tells each
// cause once, not once a frame, and tells it again after a build that succeeded.
TEST_F(RendererTargets, AViewBuildFailingEveryFrameIsToldOncePerCause) {
    // The scene gathers the messages of a failed build into a single notice, one per line, ending
    // with its own line about the view build.
    const std::string shadowFailure =
        "E:シャドウマップ用バッファの作成に失敗しました\nシャドウマップの作成に失敗しました\n"
        "ビューのビルドに失敗しました\n";
    const std::string zMapFailure =
        "E:レンダーターゲットの作成に失敗しました\nビデオカードが対応していない可能性があります\n"
        "ビューのビルドに失敗しました\n";
    Settings().shadow.count = 1;
    engine->failingFormat = plovengine::kTargetRg16Float;
    ASSERT_TRUE(scene->SetDrawMode(2));
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(scene->BuildView());
    EXPECT_EQ(Notices(), std::vector<std::string>{shadowFailure});
    // Another cause while the build still fails is told.
    Settings().shadow.count = 0;
    // Needs the Z map, whose format is refused next. The shadow count is set to 0 first, so the Z
    // map is the only target left that can fail.
    Settings().optionValues[SSceneSettings::kValueSoftFogEdge] = 1;
    engine->failingFormat = plovengine::kTargetRgba16Float;
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(scene->BuildView());
    // The notices add up over the whole test, so each check lists all those told so far.
    EXPECT_EQ(Notices(), (std::vector<std::string>{shadowFailure, zMapFailure}));
    engine->failingFormat = 0;
    // A build that succeeds makes the scene forget the causes it has told.
    EXPECT_TRUE(scene->BuildView());
    Settings().optionValues[SSceneSettings::kValueSoftFogEdge] = 0;
    // The map list was emptied while the count was 0, so this build has to make a map and runs
    // into the refused format again.
    Settings().shadow.count = 1;
    engine->failingFormat = plovengine::kTargetRg16Float;
    EXPECT_FALSE(scene->BuildView());
    EXPECT_FALSE(scene->BuildView());
    EXPECT_EQ(Notices(), (std::vector<std::string>{shadowFailure, zMapFailure, shadowFailure}));
}

// The shadow maps' debug quads go down first and the collision lines over them, so that the
// lines stay visible where the two meet.
TEST_F(RendererTargets, TheCollisionLinesDrawOverTheShadowMapDebugQuads) {
    SSceneSettings& s = Settings();
    s.shadow.count = 1;
    s.displayOptions[SSceneSettings::kDisplayShadowMapDebug] = 1;
    s.displayOptions[SSceneSettings::kDisplayCollisionLines] = 1;
    int key = 0;
    // The address of the local serves as the key the triangles are registered under; its value is
    // not used here.
    scene->Collision().RegisterTriangles(
        &key, {{math3d::S3D{-5, -1, 2}, math3d::S3D{-5, -1, 10}, math3d::S3D{5, -1, 2}}}, {0, 0, 0});
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());
    engine->calls.clear();
    ASSERT_TRUE(scene->GetRenderer()->DrawFrame());
    // Gives the position of the first call that starts with the text, or the number of calls if
    // there is none.
    const auto at = [&](const std::string& call) {
        return std::find_if(engine->calls.begin(), engine->calls.end(),
                            [&](const std::string& c) { return c.starts_with(call); }) -
               engine->calls.begin();
    };
    const auto quad = at("sprite shader 1 0 0 0 0 ffffffff");
    const auto lines = at("lines ");
    // Must come before the comparison: a missing entry has the position past the end, and a
    // missing line call would otherwise pass as later than the quad.
    ASSERT_LT(quad, static_cast<std::ptrdiff_t>(engine->calls.size())) << ::testing::PrintToString(engine->calls);
    ASSERT_LT(lines, static_cast<std::ptrdiff_t>(engine->calls.size())) << ::testing::PrintToString(engine->calls);
    EXPECT_LT(quad, lines);
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
}

// Compares the complete call list of one frame, so a repeated state call, a changed order or an
// extra bind fails it just as a missing draw does.
TEST_F(RendererTargets, OneFrameWithEveryEffectDrawsInItsGoldenOrder) {
    SSceneSettings& s = Settings();
    s.shadow.count = 1;
    s.optionKeys[SSceneSettings::kOptionEdges] = 1;
    s.optionKeys[SSceneSettings::kOptionDepthOfField] = 1;
    s.depthOfField = true;
    // These reach the composite as 10, 20 and 500 / 1000 = 0.5, after the projection's far
    // distance of 70.
    s.depthOfFieldValues = {10.0f, 20.0f, 500.0f};
    // The occlusion values themselves are left as the scene has them, which gives six zeros in the
    // pass and the black tint ff000000 in the composite.
    s.optionValues[SSceneSettings::kValueOcclusion] = 1;
    ASSERT_TRUE(scene->SetDrawMode(2));
    plovengine::CInstance& quad = *scene->Instances().Get(scene->Instances().Create());
    ASSERT_TRUE(quad.SetKind(1));
    ASSERT_TRUE(quad.SetDataName("m", textures.get(), manager.get()));
    // Between the near distance 10 and the far distance 70, so the quad is in view.
    quad.SetPosition(0.0f, 0.0f, 20.0f);
    quad.DrawState().castsShadow = true;
    quad.DrawState().receivesShadow = true;
    quad.DrawState().displayFlags[2] = 1;  // drawn in the edge pass
    ASSERT_TRUE(scene->BuildView());
    // The shadow target, its blur targets, the colour target, the depth-of-field blur, the Z map,
    // the occlusion target and its blur, as the view build made them.
    const std::vector<std::string> made = {
        "make rt1 1024x1024 format 3 ms 0 option 1", "make rt2 1024x1024 format 3 ms 0 option 0",
        "make rt3 1024x1024 format 3 ms 0 option 0", "make rt4 64x48 format 1 ms 0 option 1",
        "make rt5 64x48 format 1 ms 0 option 0",     "make rt6 64x48 format 1 ms 0 option 0",
        "make rt7 64x48 format 2 ms 0 option 1",     "make rt8 64x48 format 1 ms 0 option 0",
        "make rt9 64x48 format 1 ms 0 option 0",     "make rt10 64x48 format 1 ms 0 option 0",
    };
    // Picks out the creations, as the list also holds other calls.
    std::vector<std::string> makes;
    for (const std::string& c : engine->calls)
        if (c.starts_with("make ")) makes.push_back(c);
    // The numbers follow the order of creation, and the frame's list below uses them: rt3 is the
    // blurred shadow map, rt7 the Z map and rt10 the blurred occlusion. Creating the targets in
    // another order renames them throughout that list.
    EXPECT_EQ(makes, made);
    ASSERT_TRUE(scene->BuildView());
    // From here on the list holds only what DrawFrame itself does, without the creations above.
    engine->calls.clear();
    // The quad's two triangles appear as "draw 0 2" four times: in the shadow map, the Z map, the
    // main pass and the edge pass. The shadow map and the Z map come before the main passes, since
    // what they produce is read later in the frame.
    ASSERT_TRUE(scene->GetRenderer()->DrawFrame());
    // clang-format off
    const std::vector<std::string> expected = {
        // the frame's blend mode
        "blend 0",
        // shadow map: cleared to all bits set and depth 1.0, the caster, blurred 5 taps across then down
        "begin rt1",
        "clear ffffffff 1.0",
        "depthtest 1",
        "depthwrite 1",
        "depthtest 1",
        "depthwrite 1",
        "blend 0",
        "alphatest 0 0",
        "caster setup",
        "draw 0 2",
        "flush",
        "alphatest 0 0",
        "end rt1",
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "blur 1 0 taps 5 across 1024x1024",
        "begin rt2",
        "bind rt1 0 1 1",
        "strip",
        "end rt2",
        "flush",
        "blur 1 0 taps 5 down 1024x1024",
        "bind rt2 0 1 1",
        "begin rt3",
        "strip",
        "end rt3",
        "unbind rt2 0",
        "flush",
        // Z map: pass 3
        "begin rt7",
        "clear 00000000 1.0",
        "blend 0",
        "depthtest 1",
        "depthwrite 1",
        "setup 0",
        "draw 0 2",
        "end rt7",
        // occlusion pass and its blur
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "occlusion 64x48 45 10 70 | 0 0 0 0 0 0 | 64x48",
        "begin rt8",
        "bind rt7 0 0 1",
        "strip",
        "end rt8",
        "flush",
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "blur 0 1 taps 3 across 64x48",
        "begin rt9",
        "bind rt8 0 1 1",
        "strip",
        "end rt9",
        "flush",
        "blur 0 1 taps 3 down 64x48",
        "bind rt9 0 1 1",
        "begin rt10",
        "strip",
        "end rt10",
        "unbind rt9 0",
        "flush",
        // main passes into the colour target: the shadow map on unit 5, pass 0, the edge pass
        "begin rt4",
        "clear 00000000 1.0",
        "bind rt3 5 1 1",
        "blend 0",
        "depthtest 1",
        "depthwrite 1",
        "setup 0",
        "draw 0 2",
        "raster 1",
        "blend 0",
        "depthtest 1",
        "depthwrite 1",
        "setup 0",
        "draw 0 2",
        "raster 2",
        "flush",
        // occlusion composite
        "depthtest 0",
        "depthwrite 0",
        "bind rt10 0 0 1",
        "sprite shader 1 0 0 1 0 ff000000",
        "viewport 0 0 640 480",
        "blend 5",
        "strip",
        "viewport restore",
        // pass 2 with colour writes off, passes 4, 5 and 6 (nothing translucent)
        "colourwrite 0",
        "colourwrite 1",
        "flush",
        // depth of field: the colour target blurred 11 taps, then the composite (slot 56)
        "end rt4",
        "viewport 0 0 64 48",
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "blur 0 1 taps 11 across 64x48",
        "begin rt5",
        "bind rt4 0 1 1",
        "strip",
        "end rt5",
        "flush",
        "blur 0 1 taps 11 down 64x48",
        "bind rt5 0 1 1",
        "begin rt6",
        "strip",
        "end rt6",
        "unbind rt5 0",
        "flush",
        "depthtest 0",
        "depthwrite 0",
        "blend 0",
        "bind rt4 0 0 1",
        "bind rt6 1 1 1",
        "bind rt7 2 0 1",
        "depth of field 70 10 20 0.5 64x48",
        "strip",
        "flush",
        "viewport restore",
    };
    // clang-format on
    EXPECT_EQ(engine->calls, expected);
    // A frame can return true and still have reported something, so the notices are checked as
    // well.
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
}

}  // namespace
