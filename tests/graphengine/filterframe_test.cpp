// Golden frames of the screen filters through the graph engine and the headless device
// (docs/filters.md): the main view's bicubic scale of 1280 x 720 to 1920 x 1080, a two-pass blur,
// depth of field and ambient occlusion. Every frame is the same at every SIMD level and, for the
// bicubic filter, on the per-pixel reference path.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "graphengine/device/softdevice.h"
#include "tests/graphengine/builderfixture.h"

namespace {

using graphdevice::SimdLevel;
using graphtest::Fnv1a;
using graphtest::Released;
using graphtest::Vertex;

constexpr SimdLevel kLevels[] = {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2};

// A vertex of the quads the filters draw: position in target pixels, white, (u, v).
Vertex V(float x, float y, float u, float v) { return Vertex{x, y, 0.5f, 1.0f, {255, 255, 255, 255}, u, v}; }

class FilterFrameTest : public ::testing::Test {
protected:
    void SetUp() override { graph::CreateGraphImplement(); }
    void TearDown() override {
        engine.reset();
        graph::ReleaseGraphImplement();
    }

    // An engine whose view is `view` and whose back buffer is `back`.
    void MakeEngine(int32_t viewW, int32_t viewH, int32_t backW, int32_t backH) {
        engine.reset(new graphengined3d11::CGraphEngine({viewW, viewH}, {backW, backH}, &window, 0, &option, false));
        ASSERT_TRUE(engine->Create());
    }
    graphdevice::ISoftDeviceControl* Control() { return graphdevice::GetSoftDeviceControl(engine->GetDevice()); }

    std::unique_ptr<ITexture, Released> Texture(ISurface* surface) {
        std::unique_ptr<ISurface, Released> s(surface);
        std::unique_ptr<ITexture, Released> t(engine->CreateTexture());
        EXPECT_TRUE(t->CreateFromSurface(s.get(), false));
        return t;
    }
    std::unique_ptr<IRenderTexture, Released> Target(int32_t w, int32_t h, int32_t format = 1) {
        std::unique_ptr<IRenderTexture, Released> t(engine->CreateRenderTarget());
        EXPECT_TRUE(t->Create(w, h, 1, format, 0, 1));
        return t;
    }
    // A strip of four vertices, drawn.
    void DrawQuad(const std::vector<Vertex>& four) {
        std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
        ASSERT_TRUE(vb->CreateWithData(4, graphtest::kQuadKinds, 3, four.data()));
        ASSERT_TRUE(vb->Bind());
        ASSERT_TRUE(vb->DrawStrip());
    }
    // (x0, y0)-(x1, y1) in target pixels, texture coordinates (0, 0)-(u1, v1).
    void DrawRect(float x0, float y0, float x1, float y1, float u1 = 1.0f, float v1 = 1.0f) {
        DrawQuad({V(x0, y0, 0, 0), V(x1, y0, u1, 0), V(x0, y1, 0, v1), V(x1, y1, u1, v1)});
    }
    std::vector<uint8_t> Present() {
        EXPECT_TRUE(engine->Present());
        return window.GetPixels();
    }
    static const uint8_t* At(const std::vector<uint8_t>& f, int32_t w, int32_t x, int32_t y) {
        return f.data() + (static_cast<size_t>(y) * w + x) * 4;
    }

    buildertest::TempGameFolder folder;
    testing_shell::NoticeRecorder notices;
    graphdevice::CMemoryPresentTarget window;
    graphtest::FakeOption option;
    std::unique_ptr<graphengined3d11::CGraphEngine, Released> engine;
};

// ---- the main view's bicubic scale ------------------------------------------------------------

// 1280 x 720: a smooth gradient on the left, an 8-pixel checkerboard on the right, a red line.
ISurface* ScalePattern() {
    ISurface* s = surfacefactory::NewSurface(1280, 720, true, true);
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x) {
            uint8_t* p = s->GetPixelAddress(x, y);
            if (x < 640) {
                p[0] = static_cast<uint8_t>(x * 255 / 639), p[1] = static_cast<uint8_t>(y * 255 / 719), p[2] = 128;
            } else {
                const uint8_t c = ((x / 8 + y / 8) % 2) ? 255 : 0;
                p[0] = p[1] = p[2] = c;
            }
            if (y == 500) p[0] = 255, p[1] = p[2] = 0;
            p[3] = 255;
        }
    return s;
}

class MainViewScaleTest : public FilterFrameTest {
protected:
    // The main view's off-screen frame with stretch mode 1: the game drawn into a power-of-two
    // target at the view size, then scaled to the back buffer by the bicubic filter.
    std::vector<uint8_t> Frame() {
        const auto source = Texture(ScalePattern());
        auto target = Target(2048, 1024);
        std::unique_ptr<IViewport, Released> viewport(engine->CreateViewport());
        viewport->Set(0, 0, 1280, 720, 0.0f, 1.0f);
        engine->ResetState();
        EXPECT_TRUE(engine->Clear(0));
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(target->Begin());
        EXPECT_TRUE(viewport->Apply());
        EXPECT_TRUE(engine->SetConvertedSpriteShader(true, false, false, false, false, 0xFFFFFFFFu));
        EXPECT_TRUE(source->SetToSlot(0, 0, 0, true));
        DrawRect(0, 0, 1280, 720);
        EXPECT_TRUE(viewport->Restore());
        EXPECT_TRUE(target->End());
        // Stretch mode 1.
        EXPECT_TRUE(engine->SetScaleShader(1280, 720, 2048, 1024));
        EXPECT_TRUE(engine->SetDepthTest(false));
        EXPECT_TRUE(engine->SetDepthWrite(false));
        EXPECT_TRUE(engine->SetBlendMode(0));
        EXPECT_TRUE(target->SetToSlot(0, 0, 0, true));
        DrawQuad({V(0, 0, 0, 0), V(1920, 0, 0.625f, 0), V(0, 1080, 0, 0.703125f), V(1920, 1080, 0.625f, 0.703125f)});
        EXPECT_TRUE(engine->ResetShaderBuilder());
        EXPECT_TRUE(engine->EndScene());
        return Present();
    }
};

constexpr uint64_t kScaleHash = 16507093688511944491ull;

TEST_F(MainViewScaleTest, BicubicFrame) {
    MakeEngine(1280, 720, 1920, 1080);
    Control()->SetSimdLevel(SimdLevel::Scalar);
    const std::vector<uint8_t> frame = Frame();
    ASSERT_EQ(1920u * 1080 * 4, frame.size());
    // The gradient stays a gradient: a cubic reproduces a straight ramp (to a step of rounding).
    for (int32_t x : {100, 301, 555}) {
        const double s = (x + 0.5) * 2.0 / 3.0 - 0.5;  // the source texel position
        EXPECT_NEAR(s * 255.0 / 639.0, At(frame, 1920, x, 300)[0], 1.01) << x;
        EXPECT_EQ(128, At(frame, 1920, x, 300)[2]) << x;
    }
    // Inside a checkerboard square the colour is the square's; across its edges the kernel's
    // negative lobes overshoot and are held to 0..255, and the values between show the blend.
    EXPECT_EQ(0, At(frame, 1920, 1920 - 6, 18)[0]);   // source (1275.8, 11.8): a black square
    EXPECT_EQ(255, At(frame, 1920, 1920 - 6, 6)[0]);  // source (1275.8, 3.8): white
    int between = 0;
    for (int32_t y = 0; y < 48; ++y)
        if (At(frame, 1920, 1500, y)[0] > 0 && At(frame, 1920, 1500, y)[0] < 255) ++between;
    EXPECT_GT(between, 4);
    // The red line of row 500 lands around rows 750..751.
    EXPECT_GT(At(frame, 1920, 200, 750)[0], At(frame, 1920, 200, 745)[0]);
    EXPECT_EQ(kScaleHash, Fnv1a(frame));
}

TEST_F(MainViewScaleTest, SameBytesAtEveryLevelAndOnTheReferencePath) {
    MakeEngine(1280, 720, 1920, 1080);
    Control()->SetSimdLevel(SimdLevel::Scalar);
    graphdevice::testhooks::SetBicubicSeparable(false);
    const uint64_t reference = Fnv1a(Frame());
    graphdevice::testhooks::SetBicubicSeparable(true);
    for (SimdLevel level : kLevels) {
        Control()->SetSimdLevel(level);
        EXPECT_EQ(reference, Fnv1a(Frame())) << static_cast<int>(level);
    }
}

// ---- blur, depth of field, ambient occlusion ---------------------------------------------------

constexpr int32_t W = 64, H = 48;

// Black, with one white pixel at (20, 20) and white from x = 40 on.
ISurface* BlurPattern() {
    const uint8_t black[4] = {0, 0, 0, 255};
    ISurface* s = graphtest::SolidSurface(W, H, black);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (x >= 40 || (x == 20 && y == 20)) std::memset(s->GetPixelAddress(x, y), 255, 3);
    return s;
}

class SmallFilterTest : public FilterFrameTest {
protected:
    void SetUp() override {
        FilterFrameTest::SetUp();
        folder.WriteArchive(buildertest::FilterEntries());
        MakeEngine(W, H, W, H);
    }
    void Begin() {
        engine->ResetState();
        EXPECT_TRUE(engine->Clear(0));
        EXPECT_TRUE(engine->BeginScene());
    }
    // Begins the frame with a one-channel float depth target drawn: `around` (as r / 255)
    // everywhere, `inside` in the rectangle.
    std::unique_ptr<IRenderTexture, Released> DepthMap(uint8_t around, uint8_t inside, float x0, float y0, float x1,
                                                       float y1) {
        auto depth = Target(W, H, 4);
        const uint8_t a[4] = {around, 0, 0, 255}, b[4] = {inside, 0, 0, 255};
        const auto outer = Texture(graphtest::SolidSurface(1, 1, a));
        const auto inner = Texture(graphtest::SolidSurface(1, 1, b));
        Begin();
        EXPECT_TRUE(depth->Begin());
        EXPECT_TRUE(engine->SetConvertedSpriteShader(true, false, false, false, false, 0xFFFFFFFFu));
        EXPECT_TRUE(outer->SetToSlot(0, 0, 0, true));
        DrawRect(0, 0, W, H);
        EXPECT_TRUE(inner->SetToSlot(0, 0, 0, true));
        DrawRect(x0, y0, x1, y1);
        EXPECT_TRUE(depth->End());
        return depth;
    }
    std::vector<uint8_t> End() {
        EXPECT_TRUE(engine->ResetShaderBuilder());
        EXPECT_TRUE(engine->EndScene());
        return Present();
    }
    // A blur of the pattern along x into a target, then along y into the back buffer.
    std::vector<uint8_t> TwoPassBlur(int32_t g, bool w, int32_t taps, uint32_t filterKind) {
        const auto source = Texture(BlurPattern());
        auto pass = Target(W, H);
        Begin();
        EXPECT_TRUE(pass->Begin());
        EXPECT_TRUE(engine->SetBlurShader(g, w, taps, true, W, H));
        EXPECT_TRUE(source->SetToSlot(0, filterKind, 0, true));
        DrawRect(0, 0, W, H);
        EXPECT_TRUE(pass->End());
        EXPECT_TRUE(engine->SetBlurShader(g, w, taps, false, W, H));
        EXPECT_TRUE(pass->SetToSlot(0, filterKind, 0, true));
        DrawRect(0, 0, W, H);
        return End();
    }
};

struct BlurGolden {
    const char* name;
    int32_t g;
    bool w;
    int32_t taps;
    uint32_t filterKind;
    uint8_t dot;        // at (20, 20)
    uint8_t dotCorner;  // at (22, 22)
    uint8_t edge[5];    // row 5, x = 38 .. 42
    uint64_t hash;
};

const BlurGolden kBlurs[] = {
    {"5 taps, mean", 0, false, 5, 0, 10, 10, {51, 102, 153, 204, 255}, 15426653923589044161ull},
    {"5 taps g, binomial", 1, false, 5, 0, 36, 1, {16, 80, 175, 239, 255}, 5386714959276445487ull},
    {"3 taps w, linear pairs", 0, true, 3, 1, 10, 10, {51, 102, 153, 204, 255}, 15426653923589044161ull},
};

TEST_F(SmallFilterTest, TwoPassBlurs) {
    for (const BlurGolden& b : kBlurs) {
        for (SimdLevel level : kLevels) {
            Control()->SetSimdLevel(level);
            const std::vector<uint8_t> f = TwoPassBlur(b.g, b.w, b.taps, b.filterKind);
            EXPECT_EQ(b.dot, At(f, W, 20, 20)[0]) << b.name;
            EXPECT_EQ(b.dotCorner, At(f, W, 22, 22)[0]) << b.name;
            EXPECT_EQ(0, At(f, W, 23, 20)[0]) << b.name;
            for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(b.edge[i], At(f, W, 38 + i, 5)[1]) << b.name << " x " << 38 + i;
            EXPECT_EQ(255, At(f, W, 20, 20)[3]) << b.name;
            EXPECT_EQ(b.hash, Fnv1a(f)) << b.name << " level " << static_cast<int>(level);
        }
    }
}

// A 4-pixel checkerboard.
ISurface* Checker() {
    const uint8_t black[4] = {0, 0, 0, 255};
    ISurface* s = graphtest::SolidSurface(W, H, black);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if ((x / 4 + y / 4) % 2) std::memset(s->GetPixelAddress(x, y), 255, 3);
    return s;
}

TEST_F(SmallFilterTest, DepthOfFieldKeepsTheFocusSharp) {
    const auto scene = Texture(Checker());
    // Depth 64 / 255 on the left half (in focus), 192 / 255 on the right.
    const auto depth = DepthMap(192, 64, 0, 0, 32, H);
    // Depth scale 100: the halves are about 25.1 and 75.3 away; focus on the left. With p4 = 1
    // and p3 chosen so, the blur reaches 4 pixels at the right half.
    const float focus = 64.0f / 255.0f * 100.0f;
    const float p3 = (W * 27.777777f) / (focus * 6.0f);
    ASSERT_TRUE(engine->SetDepthOfFieldShader(100.0f, focus, p3, 1.0f, W, H));
    ASSERT_TRUE(scene->SetToSlot(0, 1, 0, true));
    ASSERT_TRUE(depth->SetToSlot(1, 0, 0, true));
    DrawRect(0, 0, W, H);
    const std::vector<uint8_t> f = End();
    // In focus: the checkerboard as it is.
    EXPECT_EQ(0, At(f, W, 1, 1)[0]);
    EXPECT_EQ(255, At(f, W, 5, 1)[0]);
    EXPECT_EQ(0, At(f, W, 25, 1)[0]);
    // Out of focus: the squares are mixed.
    int mixed = 0;
    for (int32_t x = 34; x < 62; ++x)
        if (At(f, W, x, 10)[0] > 40 && At(f, W, x, 10)[0] < 215) ++mixed;
    EXPECT_GT(mixed, 14);
    EXPECT_EQ(8341076495235260884ull, Fnv1a(f));
}

TEST_F(SmallFilterTest, AmbientOcclusionDarkensBesideACloserBox) {
    // A plane at depth 128 / 255 (times 10: about 5 units away) with a box at 64 / 255 in the middle.
    const auto depth = DepthMap(128, 64, 24, 16, 40, 32);
    // Field of view 90 degrees; samples from 0.1 to 1 unit over two turns; occluders count fully
    // from a depth difference of 0.01 up to 4 units (an empty range: a step); full strength.
    ASSERT_TRUE(engine->SetAmbientOcclusionShader(W, H, 90.0f, 0.01f, 10.0f, 1.0f, 2.0f, 0.1f, 1.0f, 4.0f, 4.0f, W, H));
    ASSERT_TRUE(depth->SetToSlot(0, 0, 0, true));
    DrawRect(0, 0, W, H);
    const std::vector<uint8_t> f = End();
    EXPECT_EQ(255, At(f, W, 4, 4)[0]);                    // open plane
    EXPECT_EQ(255, At(f, W, 32, 24)[0]);                  // on the box
    EXPECT_LT(At(f, W, 23, 24)[0], 200);                  // on the plane beside the box
    EXPECT_LT(At(f, W, 23, 24)[0], At(f, W, 20, 24)[0]);  // less further away
    EXPECT_EQ(At(f, W, 23, 24)[0], At(f, W, 23, 24)[1]);
    EXPECT_EQ(255, At(f, W, 23, 24)[3]);
    EXPECT_EQ(2172811953450751317ull, Fnv1a(f));
}

}  // namespace
