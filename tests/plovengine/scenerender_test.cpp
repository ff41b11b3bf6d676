// A scene drawn by its renderer on our software device with our shader archive: the colour
// histogram of a 2 x 1 view, half white, half cleared; the collision map's debug lines; suspend
// and resume dropping and making the renderer; a restored state image making its renderer with
// every pending texture at once.
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/scene/scene.h"
#include "tests/plovengine/modelfixture.h"
#include "tests/support/buildpaths.h"

namespace {

using plovengine::CScene;

// A white quad, 1000 file units wide, whose right edge lies on the camera's axis: it covers the
// half of the view on one side of the middle.
constexpr char kHalf[] = R"(pol 4
material "plain"
  texture "w.png" 1
end
object "half" 0
  vertex -1000 -500 0
  vertex 0 -500 0
  vertex 0 500 0
  vertex -1000 500 0
  uv 0 0
  colour 0xFFFFFFFF
  face 0 1 2 uv 0 0 0 colour 0 0 0 normal 0 0 -1
  face 0 2 3 uv 0 0 0 colour 0 0 0 normal 0 0 -1
  face 0 2 1 uv 0 0 0 colour 0 0 0 normal 0 0 -1
  face 0 3 2 uv 0 0 0 colour 0 0 0 normal 0 0 -1
end
)";

// Stands in for the engine's settings store: option 0 reads as 0, any other id or a null target is
// refused without a write, and nothing can be stored.
class NoOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return false; }
    bool Get(int32_t id, int32_t* value) override {
        if (id != 0 || !value) return false;
        *value = 0;
        return true;
    }
};

// Runs a scene on the software device with in-memory pixels. The view is only 2 x 1, so a frame's
// histogram can be worked out by hand. A second scene from MakeScene shares the engine, textures,
// model manager and loader with the first.
class SceneRenderTest : public plovtest::ModelTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(N("Data"));
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, N("Data/Shader.slk"));
        engine.Attach(new graphengined3d11::CGraphEngine({16, 16}, {16, 16}, &window, 0, &option, false));
        ASSERT_TRUE(engine->Create());
        OpenModel(kHalf, "", {plovtest::QntEntry("m\\w.png", plovtest::Solid(2, 2, 255, 255, 255, 255))});
        ASSERT_TRUE(loader.Start());
        scene = MakeScene();
    }
    // The scene goes first because it was built with a pointer to the loader and with the engine;
    // both must still be there while it is destroyed.
    void TearDown() override {
        scene.reset();
        loader.Stop();
        engine.Reset();
    }
    std::unique_ptr<CScene> MakeScene() {
        auto made = std::make_unique<CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(engine.Get(), true),
                                             textures.get(), manager.get(), &loader);
        // Without the loader thread a view build does the loading itself, so the tests need no
        // waiting.
        made->SetThreadLoading(false);
        made->ViewRect() = common::CRect(0, 0, 2, 1);
        made->Projection().Set(2, 1, 10.0f, 70.0f, 45.0f);
        // Lighting would scale the white texel; without it the quad's pixel stays at 255 in each
        // colour channel.
        made->Settings().optionKeys[plovengine::SSceneSettings::kOptionLighting] = 0;
        return made;
    }
    // Returns void because the ASSERT macros need it; a failed one leaves only this helper, and
    // the calling test runs on.
    void AddHalf(CScene& s) {
        plovengine::CInstance& half = *s.Instances().Get(s.Instances().Create());
        ASSERT_TRUE(half.SetKind(1));
        ASSERT_TRUE(half.SetDataName("m", textures.get(), manager.get()));
        // The reader's scale of 0.0254 makes the quad 25.4 units wide and high. At distance 20 a
        // 45 degree view spans about 2 * 20 * tan(22.5) = 16.6 units, so the quad overfills its
        // half and the other pixel keeps the clear colour.
        half.SetPosition(0.0f, 0.0f, 20.0f);
    }

    // The engine holds the addresses of window and option, so both are declared before it and
    // destroyed after it.
    graphdevice::CMemoryPresentTarget window;
    NoOption option;
    common::CInterfacePtr<graphengined3d11::CGraphEngine> engine;
    thread::CJobThread loader;
    std::unique_ptr<CScene> scene;
};

TEST_F(SceneRenderTest, TheHistogramOfAWhiteAndABlackPixelCountsThreeOfEach) {
    AddHalf(*scene);
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());  // the model's buffers and texture are made in the first builds
    ASSERT_TRUE(scene->BuildView());
    std::array<int32_t, 256> counts{};
    ASSERT_TRUE(scene->GetRenderer()->RenderColourHistogram(counts));
    std::array<int32_t, 256> expected{};
    // Each pixel counts once for red, green and blue: the black one puts 3 in bucket 0, the white
    // one 3 in bucket 255. Alpha is not counted.
    expected[0] = 3;
    expected[255] = 3;
    EXPECT_EQ(counts, expected);
    // A second call adds to the counters.
    ASSERT_TRUE(scene->GetRenderer()->RenderColourHistogram(counts));
    EXPECT_EQ(counts[255], 6);
    plovengine::FlushReportedErrors();
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
}

TEST_F(SceneRenderTest, TheCollisionMapsLinesDrawOverTheFrameWhileTheOptionIsOn) {
    scene->ViewRect() = common::CRect(0, 0, 16, 16);
    // The near plane moves from 10 to 1, as the floor below lies between z = 2 and z = 10 and
    // would otherwise be cut away.
    scene->Projection().Set(16, 16, 1.0f, 50.0f, 45.0f);
    ASSERT_TRUE(scene->SetDrawMode(2));
    // A floor below the camera, facing up.
    int key = 0;
    // The corner order makes the floor face up: (0, 0, 8) x (10, 0, 0) = (0, 80, 0). Swapping the
    // last two corners would turn it down.
    scene->Collision().RegisterTriangles(
        &key, {{math3d::S3D{-5, -1, 2}, math3d::S3D{-5, -1, 10}, math3d::S3D{5, -1, 2}}}, {0, 0, 0});
    std::vector<plovengine::SLine> lines;
    ASSERT_TRUE(scene->Collision().BuildDebugLines(lines));
    // One line for each edge of the single triangle. This shows that there is something to draw
    // before pixels are compared.
    ASSERT_EQ(lines.size(), 3u);
    // Renders the view anew and returns how many colour channels are 0. The array starts from zero
    // in each call because the histogram adds to what it is given. An empty view gives 16 * 16 * 3
    // = 768.
    auto blank = [&] {
        std::array<int32_t, 256> counts{};
        EXPECT_TRUE(scene->GetRenderer()->RenderColourHistogram(counts));
        return counts[0];
    };
    EXPECT_EQ(blank(), 16 * 16 * 3);
    scene->Settings().displayOptions[plovengine::SSceneSettings::kDisplayCollisionLines] = 1;
    // No view build comes between the switch and this call, so the option takes effect at drawing.
    // Only a drop is checked, not how many pixels the lines cover.
    EXPECT_LT(blank(), 16 * 16 * 3);
    scene->Settings().displayOptions[plovengine::SSceneSettings::kDisplayCollisionLines] = 0;
    EXPECT_EQ(blank(), 16 * 16 * 3);
    plovengine::FlushReportedErrors();
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
}

TEST_F(SceneRenderTest, SuspendDropsTheRendererAndResumeMakesItForADrawMode) {
    ASSERT_TRUE(scene->SetDrawMode(2));
    ASSERT_TRUE(scene->BuildView());
    ASSERT_TRUE(scene->Suspend());
    EXPECT_EQ(scene->GetRenderer(), nullptr);
    ASSERT_TRUE(scene->SetDrawMode(3));  // stored only
    EXPECT_EQ(scene->GetRenderer(), nullptr);
    // Without a renderer, building and drawing still report success, so a caller need not treat a
    // suspended scene as a failure.
    EXPECT_TRUE(scene->BuildView());
    EXPECT_TRUE(scene->Draw());
    ASSERT_TRUE(scene->Resume());
    ASSERT_NE(scene->GetRenderer(), nullptr);
    EXPECT_FALSE(scene->IsSuspended());
    ASSERT_TRUE(scene->Suspend());
    ASSERT_TRUE(scene->SetDrawMode(0));
    // Resume goes by the mode stored during the suspension: 3 made a renderer above, 0 makes none.
    ASSERT_TRUE(scene->Resume());
    EXPECT_EQ(scene->GetRenderer(), nullptr);
}

TEST_F(SceneRenderTest, ANewInstanceCountsAsLoadingUntilTheViewsHaveSeenIt) {
    ASSERT_TRUE(scene->SetDrawMode(2));
    AddHalf(*scene);
    // True even with thread loading off, since no view build has met the instance yet; one build
    // is enough to clear it.
    EXPECT_TRUE(scene->IsLoading());
    ASSERT_TRUE(scene->BuildView());
    EXPECT_FALSE(scene->IsLoading());
}

TEST_F(SceneRenderTest, ARestoredSceneMakesItsRendererWithThreadLoadingOffAndDrawsAtOnce) {
    AddHalf(*scene);
    ASSERT_TRUE(scene->SetDrawMode(2));
    // MakeScene turns thread loading off, so finding it on after the load proves that the value
    // came from the image.
    scene->SetThreadLoading(true);
    fileimage::CFileImageMaker out;
    scene->SaveState(out);
    const std::vector<uint8_t> image = out.TakeData();
    std::unique_ptr<CScene> restored = MakeScene();
    fileimage::CFileImageAnalyser in(image.data(), image.size());
    ASSERT_TRUE(restored->LoadState(in));
    plovengine::CRenderer* renderer = restored->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(restored->GetThreadLoading());
    // The view build of the load ran without the loader thread: the model is ready to draw.
    std::array<int32_t, 256> counts{};
    ASSERT_TRUE(renderer->RenderColourHistogram(counts));
    // The white pixel's three channels. The test itself never built a view of either scene before
    // this, so the load had to prepare the model and texture.
    EXPECT_EQ(counts[255], 3);
    // Suspended in the image: no renderer.
    scene->SetThreadLoading(false);
    ASSERT_TRUE(scene->BuildView());
    ASSERT_TRUE(scene->Suspend());
    fileimage::CFileImageMaker suspendedOut;
    scene->SaveState(suspendedOut);
    const std::vector<uint8_t> suspendedImage = suspendedOut.TakeData();
    std::unique_ptr<CScene> asleep = MakeScene();
    fileimage::CFileImageAnalyser suspendedIn(suspendedImage.data(), suspendedImage.size());
    ASSERT_TRUE(asleep->LoadState(suspendedIn));
    // The saved scene had draw mode 2, which alone would call for a renderer; the suspended state
    // takes precedence.
    EXPECT_EQ(asleep->GetRenderer(), nullptr);
    EXPECT_TRUE(asleep->IsSuspended());
}

}  // namespace
