// A script makes, numbers and releases a 3-D layer part through the PartsEngine library: the
// parts engine's part makes its layer through the host the 3-D application installs, and the
// GUI engine's draw-plug-in manager binds the layer to the part's engine sprite; the parts
// update builds the layer each frame, and a build that fails each frame is told once.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/partsenginelib.h"
#include "plovengine/scene/app.h"
#include "plovengine/scene/rendertargets.h"
#include "plovengine/scene/scene.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/plovengine/appfakes.h"
#include "tests/plovengine/plovfixture.h"
#include "tests/plovengine/recordingengine.h"
#include "tests/plovengine/targetengine.h"

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

class LayerPartTest : public plovtest::PlovTest {
protected:
    LayerPartTest() {
        mainSystem.Answer(iid::IGraphEngine, engine.Get());
        mainSystem.Answer(iid::ITimer, static_cast<ITimer*>(&timer));
        EXPECT_TRUE(partsengine::StartPartsEngine());
        supplier.mainSystem = &mainSystem;
        supplier.query = &partsengine::QueryPartsEngine;
        plovengine::CreatePlovEngine(&supplier);
        EXPECT_TRUE(m.Load(".main main\n.function void main\n    EndOfFile\n"));
    }
    ~LayerPartTest() override {
        partsengine::DeletePartsEngine();  // the parts release their layers, unbound already
        plovengine::DestroyPlovEngine();
    }

    CHLLValue Call(partsengine::EFunction function, int32_t part, int32_t state = 1) {
        std::vector<CHLLArg> args = dispatchrun::Args(m.Int(part), m.Int(state));
        CHLLValue result;
        partsengine::DispatchPartsEngine(&result, function, args);
        return result;
    }
    int32_t Number(int32_t part) {
        const CHLLValue v = Call(partsengine::kPartsView_Get3DLayerPluginNumber, part);
        return v.type == vormelvm::kTypeInt ? v.value : -12345;
    }
    bool Ok(const CHLLValue& v) { return v.type == vormelvm::kTypeBool && v.value == 1; }
    // What the part's engine sprite carries.
    IGraphPlugin* Carried(int32_t part) {
        auto component = partsengine::GetGUIEngine()->FindComponent(part);
        std::shared_ptr<quabbit::CSprite> sprite;
        if (!component || !component->GetPartsViewIfAny() ||
            !component->GetPartsViewIfAny()->Get3DLayerEngineSprite(sprite) || !sprite)
            return nullptr;
        return sprite->m_drawPlugin.Get();
    }

    plovtest::CMainSystem mainSystem;
    common::CInterfacePtr<plovtest::CTargetEngine> engine{new plovtest::CTargetEngine()};
    plovtest::CFakeTimer timer;
    plovtest::CFakeSupplier supplier;
    dispatchrun::CInstalledMachine m;
};

TEST_F(LayerPartTest, APartMakesNumbersAndReleasesItsLayer) {
    plovengine::CApp& app = *plovengine::GetPlovEngine();
    EXPECT_EQ(Number(5), -1);  // a fresh slot
    EXPECT_EQ(Number(0), -1);  // no part
    EXPECT_FALSE(Ok(Call(partsengine::kPartsView_Create3DLayer, 0)));
    ASSERT_TRUE(Ok(Call(partsengine::kPartsView_Create3DLayer, 5)));
    EXPECT_EQ(Number(5), 0);
    ASSERT_NE(app.GetPlugin(0), nullptr);
    EXPECT_EQ(app.GetPlugin(0)->GetKey(), 5);
    EXPECT_EQ(Carried(5), app.GetPlugin(0));
    // The parts update builds the carried layer every frame.
    const int64_t before = app.GetPlugin(0)->GetBuildCount();
    partsengine::UpdateGUIEngine(16, 16, false, 1.0f, 1.0f);
    partsengine::UpdateGUIEngine(16, 16, false, 1.0f, 1.0f);
    EXPECT_EQ(app.GetPlugin(0)->GetBuildCount(), before + 2);
    // Again: the old layer goes first, so the number is 0 again.
    ASSERT_TRUE(Ok(Call(partsengine::kPartsView_Create3DLayer, 5)));
    EXPECT_EQ(Number(5), 0);
    EXPECT_EQ(app.GetPluginCount(), 1);
    EXPECT_EQ(Carried(5), app.GetPlugin(0));
    EXPECT_TRUE(Ok(Call(partsengine::kPartsView_Release3DLayer, 5)));
    EXPECT_EQ(Number(5), -1);
    EXPECT_EQ(app.GetPlugin(0), nullptr);
    EXPECT_EQ(Carried(5), nullptr);
    EXPECT_FALSE(Ok(Call(partsengine::kPartsView_Release3DLayer, 0)));
}

// A shadow map the device refuses fails the layer's build in every parts update: the scene tells
// it once, and the engine sprite that carries the layer adds no notice of its own.
TEST_F(LayerPartTest, ALayerBuildFailingEveryFrameIsToldOnce) {
    plovengine::CApp& app = *plovengine::GetPlovEngine();
    ASSERT_TRUE(Ok(Call(partsengine::kPartsView_Create3DLayer, 5)));
    ASSERT_TRUE(app.SetDrawMode(0, 2));
    app.GetScene(0)->Settings().shadow.count = 1;
    engine->failingFormat = plovengine::kTargetRg16Float;
    const size_t before = Notices().size();  // the fixture has no 3-D archive: that notice came first
    for (int frame = 0; frame < 3; ++frame) partsengine::UpdateGUIEngine(16, 16, false, 1.0f, 1.0f);
    const std::vector<std::string> notices = Notices();
    EXPECT_EQ(std::vector<std::string>(notices.begin() + static_cast<std::ptrdiff_t>(before), notices.end()),
              std::vector<std::string>{"E:シャドウマップ用バッファの作成に失敗しました\n"
                                       "シャドウマップの作成に失敗しました\nビューのビルドに失敗しました\n"});
}

// The parts engine may go while layers live: its parts release theirs, and a layer made apart
// from any part keeps working without a manager (binding stores the key); no new layer is made.
TEST_F(LayerPartTest, LayersOutliveThePartsEngine) {
    plovengine::CApp& app = *plovengine::GetPlovEngine();
    ASSERT_TRUE(Ok(Call(partsengine::kPartsView_Create3DLayer, 5)));
    const int32_t loose = app.CreatePlugin();
    ASSERT_EQ(loose, 1);
    partsengine::DeletePartsEngine();
    EXPECT_EQ(app.GetPlugin(0), nullptr);
    EXPECT_TRUE(app.BindPlugin(loose, 7));
    EXPECT_EQ(app.GetPlugin(loose)->GetKey(), 7);
    EXPECT_TRUE(app.UnbindPlugin(loose));
    EXPECT_TRUE(app.SetDrawMode(loose, 0));
    EXPECT_EQ(app.CreatePlugin(), -1);
    EXPECT_TRUE(app.DestroyPlugin(loose));
}

}  // namespace
