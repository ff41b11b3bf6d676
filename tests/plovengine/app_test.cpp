// The 3-D application's layers: numbering and reuse of slots, binding through the parts engine's
// draw-plug-in manager, draw-mode switching, the model build of the frame, and the host the parts
// engine's 3-D layer part reaches.
#include "plovengine/scene/app.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "partsengine/sprites/layer3d.h"
#include "partsengine/sprites/pluginhost.h"
#include "tests/plovengine/appfakes.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovtest::CFakeManager;
using plovtest::CFakeSupplier;
using plovtest::CFakeTimer;

class AppTest : public plovtest::PlovTest {
protected:
    AppTest() {
        mainSystem.Answer(iid::IGraphEngine, engine.Get());
        mainSystem.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
        supplier.mainSystem = &mainSystem;
        supplier.manager = manager.Get();
        app.SetSupplier(&supplier);
    }
    ~AppTest() override { app.Shutdown(); }

    plovtest::CMainSystem mainSystem;
    common::CInterfacePtr<plovtest::CRecordingEngine> engine{new plovtest::CRecordingEngine()};
    CFakeTimer timer;
    common::CInterfacePtr<CFakeManager> manager{new CFakeManager()};
    CFakeSupplier supplier;
    plovengine::CApp app;
};

TEST_F(AppTest, LayerNumbersReuseTheFirstEmptySlot) {
    EXPECT_EQ(app.CreatePlugin(), 0);
    EXPECT_TRUE(app.DestroyPlugin(0));
    EXPECT_EQ(app.CreatePlugin(), 0);
    EXPECT_EQ(app.CreatePlugin(), 1);
    EXPECT_TRUE(app.DestroyPlugin(0));
    EXPECT_EQ(app.CreatePlugin(), 0);
    EXPECT_EQ(app.CreatePlugin(), 2);
    EXPECT_EQ(app.GetPluginCount(), 3);
}

TEST_F(AppTest, DestroyAnswersForEmptySlotsAndNumbersOutside) {
    ASSERT_EQ(app.CreatePlugin(), 0);
    ASSERT_EQ(app.CreatePlugin(), 1);
    EXPECT_TRUE(app.DestroyPlugin(0));
    EXPECT_TRUE(app.DestroyPlugin(0));  // empty slot
    EXPECT_FALSE(app.DestroyPlugin(-1));
    EXPECT_FALSE(app.DestroyPlugin(2));  // the list's size
    // Bind, unbind and draw mode refuse empty slots and numbers outside.
    EXPECT_FALSE(app.BindPlugin(0, 5));
    EXPECT_FALSE(app.UnbindPlugin(0));
    EXPECT_FALSE(app.SetDrawMode(0, 1));
    EXPECT_FALSE(app.BindPlugin(7, 5));
    EXPECT_EQ(app.GetScene(-1), nullptr);
}

// Without the parts engine's manager nothing could show a layer: none is made.
TEST_F(AppTest, NoLayerWithoutTheManager) {
    supplier.manager = nullptr;
    EXPECT_EQ(app.CreatePlugin(), -1);
    EXPECT_EQ(app.GetPluginCount(), 0);
    supplier.manager = manager.Get();
    EXPECT_EQ(app.CreatePlugin(), 0);
}

TEST_F(AppTest, BindingGoesThroughTheManager) {
    CFakeManager& m = *manager.Get();
    ASSERT_EQ(app.CreatePlugin(), 0);
    EXPECT_TRUE(app.BindPlugin(0, 5));
    EXPECT_TRUE(app.BindPlugin(0, 6));
    EXPECT_TRUE(app.UnbindPlugin(0));
    EXPECT_EQ(app.GetPlugin(0)->GetKey(), 6);  // unbinding keeps the key
    EXPECT_TRUE(app.DestroyPlugin(0));
    EXPECT_EQ(m.calls, (std::vector<std::string>{"--1", "+5", "-5", "+6", "-6", "-6", "~"}));
}

TEST_F(AppTest, DrawModeRegistersAndUnregistersEveryLayer) {
    CFakeManager& m = *manager.Get();
    ASSERT_EQ(app.CreatePlugin(), 0);  // n
    ASSERT_EQ(app.CreatePlugin(), 1);  // m
    app.BindPlugin(0, 10);
    app.BindPlugin(1, 11);
    ASSERT_TRUE(app.SetDrawMode(1, 1));
    m.calls.clear();
    EXPECT_TRUE(app.SetDrawMode(0, 1));
    EXPECT_EQ(m.calls, (std::vector<std::string>{"+10", "+11"}));
    m.calls.clear();
    EXPECT_TRUE(app.SetDrawMode(0, 2));  // already drawn: nothing registered again
    EXPECT_TRUE(m.calls.empty());
    EXPECT_TRUE(app.SetDrawMode(0, 0));
    EXPECT_EQ(m.calls, (std::vector<std::string>{"-10", "-11"}));
    EXPECT_EQ(app.GetScene(0)->GetDrawMode(), 0);
    EXPECT_EQ(app.GetScene(1)->GetDrawMode(), 1);
}

TEST_F(AppTest, DrawModeWithoutUsableGraphicsReportsAndKeepsTheLayer) {
    ASSERT_EQ(app.CreatePlugin(), 0);
    app.ReleaseDeviceObjects();  // the engine is fetched again only when it is there
    mainSystem.Answer(iid::IGraphEngine, nullptr);
    testing_shell::FakeMainSystem bare;
    bare.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
    supplier.mainSystem = &bare;
    // The failure is the player's notice; the answer stays true for an existing layer.
    EXPECT_TRUE(app.SetDrawMode(0, 1));
    EXPECT_EQ(app.GetScene(0)->GetDrawMode(), 0);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back(), "E:描画モードの切り替えに失敗しました");
}

TEST_F(AppTest, MissingArchiveIsShownOncePerAttemptAndNotFatal) {
    // No archive factory here: the 3-D archive cannot be opened.
    EXPECT_EQ(app.CreatePlugin(), 0);
    EXPECT_EQ(app.CreatePlugin(), 1);  // resources open already: no second attempt
    int shown = 0;
    for (const std::string& line : Notices()) shown += line == "E:3DZPKファイルの読み込みに失敗しました" ? 1 : 0;
    EXPECT_EQ(shown, 1);
    plovengine::CApp other;
    other.SetSupplier(&supplier);
    EXPECT_EQ(other.CreatePlugin(), 0);
    shown = 0;
    for (const std::string& line : Notices()) shown += line == "E:3DZPKファイルの読み込みに失敗しました" ? 1 : 0;
    EXPECT_EQ(shown, 2);
    other.Shutdown();
}

TEST_F(AppTest, MissingServicesFailTheLayer) {
    plovengine::CApp bare;
    EXPECT_EQ(bare.CreatePlugin(), -1);  // no supplier
    plovtest::CMainSystem noTimer;
    noTimer.Answer(iid::IGraphEngine, engine.Get());
    CFakeSupplier s;
    s.mainSystem = &noTimer;
    bare.SetSupplier(&s);
    EXPECT_EQ(bare.CreatePlugin(), -1);
    EXPECT_EQ(bare.GetPluginCount(), 0);
    bare.Shutdown();
}

TEST_F(AppTest, RegistersWithTheModelEngineOnceAndLeavesAtShutdown) {
    ASSERT_EQ(app.CreatePlugin(), 0);
    ASSERT_EQ(app.CreatePlugin(), 1);
    ASSERT_EQ(supplier.modelEngine.models.size(), 1u);
    EXPECT_TRUE(supplier.modelEngine.models[0]->UpdateModels());
    app.Shutdown();
    EXPECT_TRUE(supplier.modelEngine.models.empty());
    EXPECT_EQ(app.GetPluginCount(), 0);
}

TEST_F(AppTest, DataFileKindsAndNoResources) {
    plovengine::CApp bare;
    EXPECT_FALSE(bare.DataFileExists("chara\\hero", 1));  // no file access yet
    PutFolderFile("chara/hero/hero.pol", std::string("x"));
    ASSERT_EQ(app.CreatePlugin(), 0);
    // Folder mode is off without the debug-mode service, so the folder file is not seen.
    EXPECT_FALSE(app.DataFileExists("chara\\hero", 1));
    EXPECT_FALSE(app.DataFileExists("chara\\hero", 9));
}

// The parts engine's 3-D layer part reaches the application through the host it installs.
TEST_F(AppTest, TheInstalledHostServesTheLayerPart) {
    ASSERT_TRUE(plovengine::CreatePlovEngine(&supplier));
    plovengine::CApp* first = plovengine::GetPlovEngine();
    EXPECT_EQ(partsengine::Get3DPluginHost(), first);
    EXPECT_EQ(first->CreatePlugin(), 0);
    // A second start-up leaves a fresh, empty application.
    ASSERT_TRUE(plovengine::CreatePlovEngine(&supplier));
    EXPECT_EQ(plovengine::GetPlovEngine()->GetPluginCount(), 0);
    EXPECT_EQ(partsengine::Get3DPluginHost(), plovengine::GetPlovEngine());
    plovengine::DestroyPlovEngine();
    EXPECT_EQ(partsengine::Get3DPluginHost(), nullptr);
    EXPECT_EQ(plovengine::GetPlovEngine(), nullptr);
}

// The 3-D layer part makes its layer through the installed host, keyed by its part number, and
// releases it again; a new layer part after that gets the freed number.
TEST_F(AppTest, TheLayerPartMakesBindsAndReleasesItsLayer) {
    ASSERT_TRUE(plovengine::CreatePlovEngine(&supplier));
    plovengine::CApp* app3d = plovengine::GetPlovEngine();
    {
        partsengine::C3DLayerSprite part(5);
        ASSERT_TRUE(part.CreatePlugin());
        EXPECT_EQ(part.GetPluginNumber(), 0);
        ASSERT_NE(app3d->GetPlugin(0), nullptr);
        EXPECT_EQ(app3d->GetPlugin(0)->GetKey(), 5);
        ASSERT_TRUE(part.CreatePlugin());  // the old layer goes first
        EXPECT_EQ(part.GetPluginNumber(), 0);
        EXPECT_EQ(app3d->GetPluginCount(), 1);
        ASSERT_TRUE(part.ReleasePlugin());
        EXPECT_EQ(part.GetPluginNumber(), -1);
        EXPECT_EQ(app3d->GetPlugin(0), nullptr);
        ASSERT_TRUE(part.CreatePlugin());
    }
    EXPECT_EQ(app3d->GetPlugin(0), nullptr);  // the part's end releases its layer
    plovengine::DestroyPlovEngine();
}

TEST(CubicBezierEase, Curves) {
    EXPECT_EQ(plovengine::CubicBezierEase(0, 0, 0, 0, 0.37f), 0.37f);  // no curve: t itself
    EXPECT_FLOAT_EQ(plovengine::CubicBezierEase(0, 0, 1, 1, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(plovengine::CubicBezierEase(0.25f, 0.1f, 0.25f, 1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(plovengine::CubicBezierEase(0.25f, 0.1f, 0.25f, 1.0f, 1.0f), 1.0f, 1e-4f);
    // An ease-in-out curve is below the line early and above it late.
    EXPECT_LT(plovengine::CubicBezierEase(0.42f, 0.0f, 0.58f, 1.0f, 0.2f), 0.2f);
    EXPECT_GT(plovengine::CubicBezierEase(0.42f, 0.0f, 0.58f, 1.0f, 0.8f), 0.8f);
    // An equal-speed curve (x = y) gives t back within the search's precision.
    for (float t : {0.1f, 0.33f, 0.9f}) EXPECT_NEAR(plovengine::CubicBezierEase(0.3f, 0.3f, 0.7f, 0.7f, t), t, 1e-4f);
}

}  // namespace
