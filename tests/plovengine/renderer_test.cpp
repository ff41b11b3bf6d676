// The 3-D renderer: a scene's model drawn through the main pass with the model programs on our
// software device and our shader archive (an unlit textured quad shows its texel, a lit one the
// value docs/threed.md gives, the same bytes at every SIMD level; a view the viewport cannot take
// failing the draw for good, draw modes 1 and 0), the draw order of single objects and the render
// level a device allows.
#include "plovengine/scene/renderer.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/scene.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/plovengine/recordingengine.h"
#include "tests/support/buildpaths.h"

namespace {

using plovengine::CScene;
using plovengine::IDrawInstance;

// A square of 200 x 200 file units (5.08 after the reader's scale of 0.0254) in the plane z = 0,
// placed in front of the default camera (which looks along +z): about 20 x 20 pixels in the middle
// of the view. Both windings, so it shows whatever the cull mode; white corners; "t.png" over it.
constexpr char kQuad[] = R"(pol 4
material "plain"
  texture "t.png" 1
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
  face 0 2 1 uv 0 2 1 colour 0 0 0 normal 0 0 -1
  face 0 3 2 uv 0 3 2 colour 0 0 0 normal 0 0 -1
end
)";

class NoOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return false; }
    bool Get(int32_t id, int32_t* value) override {
        if (id != 0 || !value) return false;
        *value = 0;
        return true;
    }
};

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

class RendererTest : public plovtest::ModelTest {
protected:
    static constexpr int32_t kWidth = 64, kHeight = 48;

    void SetUp() override {
        // Our own shader archive as the game's.
        std::filesystem::create_directories(N("Data"));
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, N("Data/Shader.slk"));
        engine.Attach(
            new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &window, 0, &option, false));
        ASSERT_TRUE(engine->Create());
        control = graphdevice::GetSoftDeviceControl(engine->GetDevice());
        ASSERT_NE(control, nullptr);
        OpenModel(kQuad, "", {plovtest::QntEntry("m\\t.png", plovtest::Solid(4, 4, 10, 200, 30, 255))});
        ASSERT_TRUE(loader.Start());
        scene = std::make_unique<CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(engine.Get(), true),
                                         textures.get(), manager.get(), &loader);
        scene->SetThreadLoading(false);
        scene->ViewRect() = common::CRect(0, 0, kWidth, kHeight);
        scene->Projection().Set(kWidth, kHeight, 10.0f, 70.0f, 45.0f);
        ASSERT_TRUE(scene->SetDrawMode(2));
        ASSERT_NE(scene->GetRenderer(), nullptr);
        plovengine::CInstance& quad = *scene->Instances().Get(scene->Instances().Create());
        ASSERT_TRUE(quad.SetKind(1));
        ASSERT_TRUE(quad.SetDataName("m", textures.get(), manager.get()));
        quad.SetPosition(0.0f, 0.0f, 20.0f);
    }
    void TearDown() override {
        scene.reset();
        loader.Stop();
        engine.Reset();
    }

    // One frame as the sprite engine draws it: begin, clear, the layer's build and draw, present.
    std::vector<uint8_t> Frame() {
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->ClearWithDepth(0xFF000000u, 1.0f));
        EXPECT_TRUE(scene->BuildView());
        EXPECT_TRUE(scene->Draw());
        EXPECT_TRUE(engine->EndScene());
        EXPECT_TRUE(engine->Present());
        plovengine::FlushReportedErrors();
        return window.GetPixels();
    }

    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    graphdevice::CMemoryPresentTarget window;
    NoOption option;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    graphdevice::ISoftDeviceControl* control = nullptr;
    thread::CJobThread loader;
    std::unique_ptr<CScene> scene;
};

TEST_F(RendererTest, AnUnlitTexturedQuadShowsItsTexelAndTheClearAroundIt) {
    scene->Settings().optionKeys[plovengine::SSceneSettings::kOptionLighting] = 0;
    Frame();  // the first build uploads the model and its texture
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(Pixel(frame, kWidth / 2, kHeight / 2), (std::vector<uint8_t>{10, 200, 30, 255}));
    EXPECT_EQ(Pixel(frame, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(frame, kWidth - 1, kHeight - 1), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
}

TEST_F(RendererTest, ALitQuadTakesAmbientPlusDiffuseTimesTheCosine) {
    // Light along (-1, -1, 1): the quad's normal (0, 0, -1) makes a cosine of 1 / sqrt(3).
    auto& values = scene->Settings().lightParams.GetValues();
    for (size_t k = 11; k <= 13; ++k) values[k] = 0.5f;
    for (size_t k = 14; k <= 16; ++k) values[k] = 0.2f;
    Frame();
    const std::vector<uint8_t> frame = Frame();
    const float factor = 0.2f + 0.5f / std::sqrt(3.0f);  // 0.4887
    const std::vector<uint8_t> expected = {static_cast<uint8_t>(10.0f * factor + 0.5f),
                                           static_cast<uint8_t>(200.0f * factor + 0.5f),
                                           static_cast<uint8_t>(30.0f * factor + 0.5f), 255};
    EXPECT_EQ(Pixel(frame, kWidth / 2, kHeight / 2), expected);
}

TEST_F(RendererTest, TheLitFrameHasItsGoldenHashAtEverySimdLevel) {
    std::vector<std::vector<uint8_t>> frames;
    for (graphdevice::SimdLevel level :
         {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2}) {
        control->SetSimdLevel(level);
        Frame();
        frames.push_back(Frame());
    }
    EXPECT_NE(frames[0], std::vector<uint8_t>(frames[0].size(), 0));
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(frames[0], frames[2]);
    EXPECT_EQ(Fnv1a(frames[0]), 14883801112798761923ull);
}

TEST_F(RendererTest, ACasterShadowsTheFloorBehindItByTheShadowStrength) {
    // The quad at z = 20 casts; a floor four times its size at z = 30 receives. The light leans
    // to +x, so the shadow shows right of the caster.
    plovengine::SSceneSettings& s = scene->Settings();
    s.optionKeys[plovengine::SSceneSettings::kOptionLighting] = 0;
    s.shadow.count = 1;
    s.shadow.lightDirection = {0.6f, 0.0f, 1.0f};
    s.shadow.sizeLevel = 4;  // 256 x 256
    plovengine::CInstance& caster = *scene->Instances().Get(0);
    caster.SetPosition(0.0f, 0.0f, 25.0f);
    caster.DrawState().castsShadow = true;
    plovengine::CInstance& floor = *scene->Instances().Get(scene->Instances().Create());
    ASSERT_TRUE(floor.SetKind(1));
    ASSERT_TRUE(floor.SetDataName("m", textures.get(), manager.get()));
    floor.SetPosition(0.0f, 0.0f, 30.0f);
    floor.SetScale({4.0f, 4.0f, 1.0f});
    floor.DrawState().receivesShadow = true;
    std::vector<std::vector<uint8_t>> frames;
    for (graphdevice::SimdLevel level : {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::AVX2}) {
        control->SetSimdLevel(level);
        Frame();
        frames.push_back(Frame());
    }
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
    const std::vector<uint8_t>& frame = frames[0];
    EXPECT_EQ(frame, frames[1]);
    // The caster itself and the lit floor left of it show the texel; the floor in the shadow,
    // half of it (strength 0.5), within one step for the map's blur.
    const std::vector<uint8_t> texel = {10, 200, 30, 255};
    EXPECT_EQ(Pixel(frame, 32, kHeight / 2), texel);
    EXPECT_EQ(Pixel(frame, 20, kHeight / 2), texel);
    EXPECT_EQ(Pixel(frame, 50, kHeight / 2), texel);
    const std::vector<uint8_t> shadowed = Pixel(frame, 42, kHeight / 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(shadowed[k], texel[k] / 2, 1) << k;
    EXPECT_EQ(Fnv1a(frame), 4170381129185644139ull);
}

TEST_F(RendererTest, DepthOfFieldWithOcclusionDrawsThroughTheTargetsAtEverySimdLevel) {
    // The quad at distance 20 in focus; occlusion with a white tint. The Z map, the colour target,
    // both blurs and both composites run on the device's programs from our archive.
    plovengine::SSceneSettings& s = scene->Settings();
    s.optionKeys[plovengine::SSceneSettings::kOptionLighting] = 0;
    s.optionKeys[plovengine::SSceneSettings::kOptionDepthOfField] = 1;
    s.depthOfField = true;
    s.depthOfFieldValues = {20.0f, 4.0f, 1000.0f};
    s.optionValues[plovengine::SSceneSettings::kValueOcclusion] = 1;
    s.occlusionValues.clear();
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0.1f, 1.0f, 0.0f, 4.0f})
        s.occlusionValues.push_back(std::bit_cast<int32_t>(v));
    std::vector<std::vector<uint8_t>> frames;
    for (graphdevice::SimdLevel level : {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::AVX2}) {
        control->SetSimdLevel(level);
        Frame();
        frames.push_back(Frame());
    }
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NE(frames[0], std::vector<uint8_t>(frames[0].size(), 0));
    EXPECT_EQ(Fnv1a(frames[0]), 12469803532562607515ull);
    // The middle of the quad: in focus and unoccluded, its texel. Its rim: darkened by the
    // occlusion of the cleared Z map around it. Outside: the cleared colour target.
    const std::vector<uint8_t>& f = frames[0];
    EXPECT_EQ(Pixel(f, kWidth / 2, kHeight / 2), (std::vector<uint8_t>{10, 200, 30, 255}));
    EXPECT_LT(Pixel(f, 15, kHeight / 2)[1], 100);
    EXPECT_EQ(Pixel(f, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// The viewport refuses the view without a message of the renderer's; the scene tells its failed
// draw once and draws no more, so a frame that fails every time is no dialog every frame.
TEST_F(RendererTest, AFailedDrawIsToldOnceAndDrawingStaysOff) {
    Frame();
    scene->ViewRect() = common::CRect(-1, 0, kWidth, kHeight);
    EXPECT_TRUE(engine->BeginScene());
    EXPECT_TRUE(scene->BuildView());
    EXPECT_FALSE(scene->Draw());
    EXPECT_FALSE(scene->IsDrawEnabled());
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:ビューの描画に失敗しました\n"});
    scene->ViewRect() = common::CRect(0, 0, kWidth, kHeight);
    control->ResetCallCounts();
    EXPECT_TRUE(scene->Draw());
    EXPECT_TRUE(scene->Draw());
    EXPECT_EQ(control->GetTotalCallCount(), 0u);
    EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(RendererTest, DrawModeOneDrawsNothingAndSucceeds) {
    ASSERT_TRUE(scene->SetDrawMode(1));
    EXPECT_TRUE(engine->BeginScene());
    EXPECT_TRUE(scene->BuildView());
    EXPECT_EQ(scene->GetRenderer()->GetRenderLevel(), 1);
    control->ResetCallCounts();
    EXPECT_TRUE(scene->Draw());
    EXPECT_EQ(control->GetTotalCallCount(), 0u);
}

TEST_F(RendererTest, DrawModeZeroDropsTheRenderer) {
    ASSERT_TRUE(scene->SetDrawMode(0));
    EXPECT_EQ(scene->GetRenderer(), nullptr);
    EXPECT_TRUE(scene->BuildView());
    EXPECT_TRUE(scene->Draw());
}

// ---- levels on the recording engine ----

TEST(RendererLevel, TheDeviceLowersTheDrawMode) {
    struct SCase {
        int32_t mode;
        bool level2, level3;
        int32_t expected;
    };
    const SCase cases[] = {
        {3, true, true, 3}, {3, true, false, 2}, {3, false, false, 1}, {2, false, true, 1}, {2, true, false, 2},
    };
    for (const SCase& c : cases) {
        common::CInterfacePtr<plovtest::CRecordingEngine> engine(new plovtest::CRecordingEngine());
        engine->shaderLevel2 = c.level2;
        engine->capabilityLevel = c.level3;
        CScene scene(nullptr, common::CInterfacePtr<IGraphEngine>(engine.Get(), true), nullptr, nullptr, nullptr);
        ASSERT_TRUE(scene.SetDrawMode(c.mode));
        ASSERT_NE(scene.GetRenderer(), nullptr);
        EXPECT_TRUE(scene.BuildView());
        EXPECT_EQ(scene.GetRenderer()->GetRenderLevel(), c.expected) << c.mode << c.level2 << c.level3;
    }
}

// ---- draw order ----

class FakeObject : public IDrawInstance {
public:
    FakeObject(bool translucent, float depth, uintptr_t key0, uintptr_t key1)
        : m_translucent(translucent), m_depth(depth), m_keys{key0, key1} {}
    bool Draw(int32_t, plovengine::CRenderContext&, IGraphEngine*) override { return true; }
    bool DrawShadow(plovengine::IShadowCaster&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return m_translucent; }
    float GetDepth() const override { return m_depth; }
    uintptr_t GetSortKey(int32_t which) const override { return m_keys[which]; }
    bool CastsShadow() const override { return false; }
    const plovengine::CSphereVolume* GetBoundingSphere() const override { return nullptr; }

private:
    bool m_translucent;
    float m_depth;
    uintptr_t m_keys[2];
};

TEST(DrawOrder, SinglesCompareByTranslucencyDepthAndTextureRanks) {
    using plovengine::SSingleOrder;
    struct SCase {
        const char* what;
        SSingleOrder a, b;  // a must come first
    };
    const SCase cases[] = {
        {"translucent: farther first", {true, 9.0f, {0, 0}}, {true, 5.0f, {0, 0}}},
        {"opaque before translucent", {false, 0.0f, {9, 9}}, {true, 100.0f, {1, 1}}},
        {"both first ranks set and different: the smaller", {false, 0.0f, {3, 9}}, {false, 0.0f, {7, 1}}},
        {"a first rank of 0: the second ranks decide", {false, 0.0f, {7, 1}}, {false, 0.0f, {0, 2}}},
        {"equal first ranks: the second ranks decide", {false, 0.0f, {4, 1}}, {false, 0.0f, {4, 2}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(plovengine::DrawsBefore(c.a, c.b));
        EXPECT_FALSE(plovengine::DrawsBefore(c.b, c.a));
    }
}

TEST(DrawOrder, TexturesRankByTheirFirstPlaceInTheListNeverByAddress) {
    // The keys stand for texture addresses, which the allocator picks. Whichever texture lies
    // lower, the objects of the texture met first in the list draw first, so where two objects
    // meet at equal depth the frame follows the script alone.
    struct SCase {
        const char* what;
        std::vector<FakeObject> objects;  // in list order
        std::vector<size_t> expected;     // the sorted list, as places in objects
    };
    const SCase cases[] = {
        {"second keys, the lower address listed second",
         {{false, 0.0f, 0, 0x200}, {false, 0.0f, 0, 0x100}, {false, 0.0f, 0, 0x200}},
         {0, 2, 1}},
        {"second keys, the lower address listed first",
         {{false, 0.0f, 0, 0x100}, {false, 0.0f, 0, 0x200}, {false, 0.0f, 0, 0x100}},
         {0, 2, 1}},
        {"first keys before the second", {{false, 0.0f, 0x900, 0x100}, {false, 0.0f, 0x800, 0x200}}, {0, 1}},
        {"without a first key the second keys' ranks decide",
         {{false, 0.0f, 0x800, 0x300}, {false, 0.0f, 0, 0x200}, {false, 0.0f, 0x700, 0x300}},
         {0, 2, 1}},
        {"translucent ones after, farther first",
         {{true, 5.0f, 0, 0x100}, {false, 0.0f, 0, 0x300}, {true, 9.0f, 0, 0x200}},
         {1, 2, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FakeObject> objects = c.objects;
        std::vector<IDrawInstance*> list, expected;
        for (FakeObject& object : objects) list.push_back(&object);
        for (size_t place : c.expected) expected.push_back(&objects[place]);
        plovengine::SortSingles(list);
        EXPECT_EQ(list, expected);
    }
}

TEST(DrawOrder, ACycleOfKeysSortsTheSameEveryTime) {
    // Second textures S1 < S2 < S3 by first place (u, v, z), first textures z's before x's: then x
    // before y before z before x, and no order satisfies all three.
    FakeObject u(false, 0.0f, 0, 0x10), v(false, 0.0f, 0, 0x20);
    FakeObject z(false, 0.0f, 0x500, 0x30), x(false, 0.0f, 0x400, 0x10), y(false, 0.0f, 0, 0x20);
    const std::vector<IDrawInstance*> list = {&u, &v, &z, &x, &y, &x, &z, &y};
    const std::vector<plovengine::SSingleOrder> orders = plovengine::GetSingleOrders(list);
    ASSERT_TRUE(plovengine::DrawsBefore(orders[3], orders[4]));
    ASSERT_TRUE(plovengine::DrawsBefore(orders[4], orders[2]));
    ASSERT_TRUE(plovengine::DrawsBefore(orders[2], orders[3]));
    std::vector<IDrawInstance*> first = list;
    plovengine::SortSingles(first);
    for (int run = 0; run < 3; ++run) {
        std::vector<IDrawInstance*> again = list;
        plovengine::SortSingles(again);
        EXPECT_EQ(again, first);
    }
}

}  // namespace
