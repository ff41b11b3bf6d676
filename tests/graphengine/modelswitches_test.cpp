// The model programs' switches on our software device, drawn through the shader builder with our
// generated Shader.slk: a quad facing the camera, one switch at a time, its middle pixel against
// the value docs/threed.md's formula gives by hand, each frame's golden hash, the same bytes at the
// scalar and the best SIMD level.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/graphengine/drawparamblocks.h"
#include "graphengine/graphengine/shaderparam.h"
#include "graphengine/viewtrans/transitiontype.h"
#include "tests/graphengine/builderfixture.h"
#include "tests/graphengine/enginefixture.h"
#include "tests/support/buildpaths.h"

namespace {

using plovengine::CDrawParam;
using plovengine::CRenderParam;

// The light values' defaults.
constexpr CRenderParam::LightValues kDefaultLight = {
    1.0f, 1.0f, 0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f,  -1.0f, -1.0f,  1.0f,  1.2f,  1.2f, 1.2f,
    0.5f, 0.5f, 0.5f,  0.3f, 0.3f, 0.3f, 0.25f, 1.25f, 0.05f, 140.0f, -1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 0.5f,  0.5f, 0.5f, 0.0f, 0.0f,  0.0f,  0.0f,  0.0f,   0.0f,  0.0f,  0.0f};

uint8_t U8(float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f); }

// What one case draws: the blocks as the renderer would fill them, the textures by stage, the
// alpha test.
struct SDraw {
    CDrawParam draw;
    CRenderParam render;
    ITexture* stages[8] = {};
    uint8_t alphaTest = 0;
    uint32_t alphaReference = 0;
    uint32_t vertexAlpha = 0xFF;
    float depth = 20.0f;
    float normal[3] = {0.0f, 0.0f, -1.0f};
    float tangent[3] = {1.0f, 0.0f, 0.0f};
    int32_t normalMapMode = 0;
};

struct SwitchCase {
    const char* name;
    std::function<void(SDraw&, ITexture* const* textures)> setup;
    std::vector<uint8_t> middle;  // RGBA at (x, y)
    uint64_t golden;
    int32_t x = 16, y = 16;
};

class ModelSwitchTest : public graphtest::EngineFixture {
protected:
    static constexpr int32_t W = 32, H = 32;
    static constexpr float kNear = 10.0f, kFar = 40.0f;

    void SetUp() override {
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, folder.root / "Data" / "Shader.slk");
        graph::CreateGraphImplement();
        engine = new graphengined3d11::CGraphEngine({W, H}, {W, H}, &window, 0, &option, false);
        ASSERT_TRUE(engine->Create());
        // 4 x 4 of one colour: base (10, 200, 30), a light map (128, 255, 64), a half-transparent
        // layer (250, 0, 100, 128), a Z map of depth 128/255 of the far value, a normal map of
        // (-1, 0, 0); then 2 x 2 texels: red, green / blue, white; a flat normal map whose heights
        // are 0, 1/3 / 2/3, 1.
        const std::vector<std::vector<uint8_t>> texels[kTextures] = {
            {{10, 200, 30, 255}},
            {{128, 255, 64, 255}},
            {{250, 0, 100, 128}},
            {{128, 0, 0, 255}},
            {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
            {{0, 128, 128, 255}},
            {{128, 128, 255, 0}, {128, 128, 255, 85}, {128, 128, 255, 170}, {128, 128, 255, 255}}};
        for (int i = 0; i < kTextures; ++i) {
            const int32_t side = texels[i].size() == 1 ? 4 : 2;
            common::CInterfacePtr<ISurface> s(graphtest::SolidSurface(side, side, texels[i][0].data()));
            for (size_t q = 1; q < texels[i].size(); ++q)
                std::memcpy(s->GetPixelAddress(static_cast<int32_t>(q % 2), static_cast<int32_t>(q / 2)),
                            texels[i][q].data(), 4);
            textures[i].Attach(engine->CreateTexture());
            ASSERT_TRUE(textures[i]->CreateFromSurface(s.Get(), false));
            t[i] = textures[i].Get();
        }
    }
    void TearDown() override {
        for (auto& t : textures) t.Reset();
        EngineFixture::TearDown();
    }

    // The blocks of a plain draw: lit, white, the quad's world at the origin, the camera there
    // looking along +z.
    static SDraw Plain() {
        SDraw d;
        d.render.farPlane = kFar;
        d.render.nearPlane = kNear;
        d.render.projection.m[2][2] = kFar / (kFar - kNear);
        d.render.projection.m[2][3] = 1.0f;
        d.render.projection.m[3][2] = -kNear * kFar / (kFar - kNear);
        d.render.projection.m[3][3] = 0.0f;
        d.render.viewWidth = W;
        d.render.viewHeight = H;
        d.render.SetLightValues(kDefaultLight);
        return d;
    }

    // A 20 x 20 square at depth 20 (the middle half of the view), normal (0, 0, -1), both windings.
    std::vector<uint8_t> Frame(SDraw& d) {
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->ClearWithDepth(0xFF000000u, 1.0f));
        engine->SetAlphaTest(d.alphaTest, d.alphaReference);
        graphengine::CShaderParam shader;
        graphengine::SCapabilityRecord caps;
        caps.renderLevel = 3;
        caps.normalMapMode = d.normalMapMode;
        EXPECT_TRUE(shader.Setup(d.draw, d.render, caps, true));
        EXPECT_TRUE(engine->SetModelShader(&d.render, &d.draw, &shader));
        for (uint32_t stage = 0; stage < 8; ++stage)
            if (d.stages[stage]) {
                EXPECT_TRUE(d.stages[stage]->SetToSlot(stage, 0, 0, true));
            }
        EXPECT_TRUE(engine->SetDepthTest(true));
        EXPECT_TRUE(engine->SetDepthWrite(true));
        std::vector<viewtrans::SVertex3D> v;
        auto corner = [&](float x, float y, float u, float t) {
            viewtrans::SVertex3D r{};
            r.x = x, r.y = y, r.z = d.depth;
            for (int k = 0; k < 3; ++k) r.normalTangent[k] = d.normal[k], r.normalTangent[3 + k] = d.tangent[k];
            r.colour0 = r.colour1 = (d.vertexAlpha << 24) | 0xFFFFFFu;
            r.u = u, r.v = t;
            r.rest[0] = u, r.rest[1] = t;
            v.push_back(r);
        };
        for (int winding = 0; winding < 2; ++winding) {
            const float s = winding ? -10.0f : 10.0f;
            corner(-10.0f, -s, 0.0f, 1.0f), corner(10.0f, -s, 1.0f, 1.0f), corner(10.0f, s, 1.0f, 0.0f);
            corner(-10.0f, -s, 0.0f, 1.0f), corner(10.0f, s, 1.0f, 0.0f), corner(-10.0f, s, 0.0f, 0.0f);
        }
        std::unique_ptr<IVertexBuffer, graphtest::Released> vb(engine->CreateVertexBuffer());
        EXPECT_TRUE(vb->CreateWithData(static_cast<int32_t>(v.size()), viewtrans::kKinds3D, 10, v.data()));
        EXPECT_TRUE(vb->Bind());
        EXPECT_TRUE(vb->DrawTriangles(0, static_cast<int32_t>(v.size() / 3)));
        EXPECT_TRUE(engine->ResetShaderBuilder());
        engine->SetAlphaTest(0, 0);
        EXPECT_TRUE(engine->EndScene());
        return PresentedFrame();
    }

    static std::vector<uint8_t> At(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * W + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    buildertest::TempGameFolder folder;
    static constexpr int kTextures = 7;
    common::CInterfacePtr<ITexture> textures[kTextures];
    ITexture* t[kTextures] = {};
};

// Light values 11-16 as d = 0.5, a = 0.2: the quad's cosine 1/sqrt(3) gives the factor 0.4887.
void DimLight(SDraw& d) {
    auto values = kDefaultLight;
    for (int k = 11; k <= 13; ++k) values[k] = 0.5f;
    for (int k = 14; k <= 16; ++k) values[k] = 0.2f;
    d.render.SetLightValues(values);
}
const float kDimFactor = 0.2f + 0.5f / std::sqrt(3.0f);

// A bumped draw: base texture, normal map, normal-map mode, the camera (the eye of the specular and
// bump, not the view matrix) to the left.
void Bumped(SDraw& d, ITexture* const*, ITexture* base, ITexture* map, int32_t mode) {
    d.draw.textures[0] = base;
    d.draw.textures[2] = map;
    d.draw.hasNormalMap = true;
    d.normalMapMode = mode;
    // The eye well to the left, so that parallax and relief move the texture coordinate visibly.
    d.render.camera = {-40.0f, 0.0f, 0.0f};
    d.stages[0] = base;
    d.stages[2] = map;
}

const SwitchCase kCases[] = {
    {"lit white: the default light saturates",
     [](SDraw&, ITexture* const*) {},
     {255, 255, 255, 255},
     6829957600267079555ull},
    {"fog: toward the scattering colour 0.5 by 1 - exp(-20 (0.25 + 1.25) / 140)",
     [](SDraw& d, ITexture* const*) { d.render.fogValue = 1; },
     {U8(0.5f + 0.5f * std::exp(-20.0f * 1.5f / 140.0f)), U8(0.5f + 0.5f * std::exp(-20.0f * 1.5f / 140.0f)),
      U8(0.5f + 0.5f * std::exp(-20.0f * 1.5f / 140.0f)), 255},
     15633421500929232771ull},
    {"specular: the ramp's first row is 1, so colour 0.3 x 1 is added",
     [](SDraw& d, ITexture* const*) {
         DimLight(d);
         d.render.specularSwitch = 1;
         d.draw.specular = 1e-6f;
     },
     {U8(kDimFactor + 0.3f), U8(kDimFactor + 0.3f), U8(kDimFactor + 0.3f), 255},
     9191000049461848963ull},
    {"light map: the colour times its texel, then the base texel",
     [](SDraw& d, ITexture* const* t) {
         d.draw.lit = false;
         d.render.lightMapSwitch = 1;
         d.draw.textures[0] = t[0];
         d.draw.textures[6] = t[1];
         d.stages[0] = t[0];
         d.stages[1] = t[1];
     },
     {U8(128.0f / 255.0f * (10.0f / 255.0f)), 200, U8(64.0f / 255.0f * (30.0f / 255.0f)), 255},
     2561155890217715587ull},
    {"texture lapping 1: the layer over the base by its alpha",
     [](SDraw& d, ITexture* const* t) {
         d.draw.lit = false;
         d.draw.textures[0] = t[0];
         d.draw.textures[1] = t[2];
         d.stages[0] = t[0];
         d.stages[3] = t[2];
     },
     {U8(10.0f / 255.0f + (250.0f - 10.0f) / 255.0f * (128.0f / 255.0f)),
      U8(200.0f / 255.0f + (0.0f - 200.0f) / 255.0f * (128.0f / 255.0f)),
      U8(30.0f / 255.0f + (100.0f - 30.0f) / 255.0f * (128.0f / 255.0f)), 255},
     3532954206487561603ull},
    {"soft fog edge: alpha times (Z map depth 128/255 x 40 - 20) / 0.5",
     [](SDraw& d, ITexture* const* t) {
         d.draw.lit = false;
         d.render.softFogEdgeSwitch = 1;
         d.render.softFogEdgeValue = 0.5f;
         d.draw.softFogEdge = true;
         d.stages[6] = t[3];
     },
     {255, 255, 255, U8((128.0f / 255.0f * 40.0f - 20.0f) / 0.5f)},
     17591658574133461891ull},
    {"alpha test: vertex alpha 128 below 192 is dropped",
     [](SDraw& d, ITexture* const*) {
         d.vertexAlpha = 128;
         d.alphaTest = 1;
         d.alphaReference = 192;
     },
     {0, 0, 0, 255},
     12118325290182222723ull},
    {"alpha test: vertex alpha 128 above 127 is drawn",
     [](SDraw& d, ITexture* const*) {
         d.vertexAlpha = 128;
         d.alphaTest = 1;
         d.alphaReference = 127;
     },
     {255, 255, 255, 128},
     6884151474726359939ull},
    {"debug 1: the normal (0, 0, -1) as colour",
     [](SDraw& d, ITexture* const*) { d.render.debugDisplayMode = 1; },
     {128, 128, 0, 255},
     16717745408674898819ull},
    {"debug 3: the texel alone",
     [](SDraw& d, ITexture* const* t) {
         DimLight(d);
         d.render.debugDisplayMode = 3;
         d.draw.textures[0] = t[0];
         d.stages[0] = t[0];
     },
     {10, 200, 30, 255},
     13879270402998757251ull},
    {"debug 4: the light factor alone",
     [](SDraw& d, ITexture* const* t) {
         DimLight(d);
         d.render.debugDisplayMode = 4;
         d.draw.textures[0] = t[0];
         d.stages[0] = t[0];
     },
     {U8(kDimFactor), U8(kDimFactor), U8(kDimFactor), 255},
     12755872933172750211ull},
    {"edge: the edge colour (shading values 2-4), pushed out along the normal by the width",
     [](SDraw& d, ITexture* const*) {
         d.render.edgePass = true;
         d.draw.edge = true;
         d.render.shading = {5.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.0f};
         d.normal[0] = 1.0f, d.normal[2] = 0.0f;
     },
     {U8(0.2f), U8(0.4f), U8(0.6f), 255},
     4214722614105956739ull,
     // The square spans x 8-24 at depth 20; 5 units to the right move it 4 pixels.
     26},
    {"Z offset 0.5 pulls a square beyond the far plane into view",
     [](SDraw& d, ITexture* const*) {
         d.draw.lit = false;
         d.draw.zOffset = true;
         d.render.shading = {0.02f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
         d.depth = 50.0f;
     },
     {255, 255, 255, 255},
     16251478221865120883ull},
    {"sky dome: shows beyond the far plane",
     [](SDraw& d, ITexture* const*) {
         d.draw.skyDome = true;
         d.depth = 50.0f;
     },
     {255, 255, 255, 255},
     16251478221865120883ull},
    {"environment map: normal (-0.6, 0, -0.8) reads the sphere map at (0.2, 0.5), the blue texel",
     [](SDraw& d, ITexture* const* t) {
         d.draw.lit = false;
         d.draw.environmentMapping = true;
         d.draw.textures[0] = t[4];
         d.stages[0] = t[4];
         d.normal[0] = -0.6f, d.normal[2] = -0.8f;
     },
     {0, 0, 255, 255},
     18437767117502268803ull},
    {"no environment map: the pixel right of and above the middle reads texel (1, 0), green",
     [](SDraw& d, ITexture* const* t) {
         d.draw.lit = false;
         d.draw.textures[0] = t[4];
         d.stages[0] = t[4];
     },
     {0, 255, 0, 255},
     14277452940742834563ull},
    {"bump 1: the map's normal (-1, 0, 0) in the tangent frame faces away from the light: ambient 0.2",
     [](SDraw& d, ITexture* const* t) {
         DimLight(d);
         Bumped(d, t, t[0], t[5], 1);
     },
     {U8(0.2f * (10.0f / 255.0f)), U8(0.2f * (200.0f / 255.0f)), U8(0.2f * (30.0f / 255.0f)), 255},
     9553038985503238019ull},
    {"bump 2: at (15, 16), u = 0.469 in the red texel of height 0, the eye (-0.89, ., -0.45) moves u "
     "by 0.25 x 0.89 into the green one",
     [](SDraw& d, ITexture* const* t) {
         Bumped(d, t, t[4], t[6], 2);
         d.draw.materialFactors = {0.5f, 0.0f};
     },
     {0, 255, 0, 255},
     989686319256677939ull,
     15},
    {"bump 3: at (15, 16) the search steps u by 0.123 until 1 - height 1/3 is at most the step's depth "
     "(step 6): the green texel",
     [](SDraw& d, ITexture* const* t) {
         Bumped(d, t, t[4], t[6], 3);
         d.draw.materialFactors = {0.0f, 0.5f};
     },
     {0, 255, 0, 255},
     14459519358851956723ull,
     15},
};

TEST_F(ModelSwitchTest, EachSwitchGivesItsValueAndGoldenFrameAtEverySimdLevel) {
    for (const SwitchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> frames;
        for (graphdevice::SimdLevel level : {graphdevice::SimdLevel::Scalar, graphdevice::DetectSimdLevel()}) {
            Control()->SetSimdLevel(level);
            SDraw d = Plain();
            c.setup(d, t);
            frames.push_back(Frame(d));
        }
        EXPECT_EQ(At(frames[0], c.x, c.y), c.middle);
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_EQ(graphtest::Fnv1a(frames[0]), c.golden) << graphtest::Fnv1a(frames[0]);
    }
}

// Parallax and relief with a scale of 0 leave the coordinate where it is: mode 1's frame; with a
// scale they do not.
TEST_F(ModelSwitchTest, BumpWithoutScaleDrawsAsTheNormalMapAlone) {
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t mode = 1; mode <= 3; ++mode) {
        SDraw d = Plain();
        Bumped(d, t, t[4], t[6], mode);
        d.draw.materialFactors = {0.0f, 0.0f};
        frames.push_back(Frame(d));
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[0], frames[2]);
    for (int32_t mode = 2; mode <= 3; ++mode) {
        SDraw d = Plain();
        Bumped(d, t, t[4], t[6], mode);
        d.draw.materialFactors = {0.5f, 0.5f};
        EXPECT_NE(frames[0], Frame(d)) << mode;
    }
}

}  // namespace
