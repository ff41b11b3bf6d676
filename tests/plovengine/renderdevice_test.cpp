// The render device: the filter level a request becomes on what the device can do, the draw
// block's textures on their stages with their own address modes, a failing bind, the shader resets
// around its life, and what the landed engine answers.
#include "plovengine/draw/renderdevice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "tests/graphengine/drawparamfakes.h"
#include "tests/plovengine/recordingengine.h"

namespace {

using plovengine::CRenderDevice;
using plovtest::CRecordingEngine;
using plovtest::CRecordingTexture;
using plovtest::SBind;

class FilterRender : public drawfakes::FakeRender {
public:
    int32_t GetTextureFilterLevel() const override { return level; }
    int32_t level = 0;
};

using Draw = plovtest::CTexturedDraw<drawfakes::FakeDraw>;

struct RenderDeviceTest : ::testing::Test {
    // Seven textures named "t0" .. "t6", logging their binds into the engine's list.
    void SetUp() override {
        for (int i = 0; i < 7; ++i)
            textures.push_back(common::CInterfacePtr<CRecordingTexture>(
                new CRecordingTexture("t" + std::to_string(i), &engine->binds)));
    }
    void GiveAll() {
        for (int i = 0; i < 7; ++i) {
            draw.textures[i] = textures[static_cast<size_t>(i)].Get();
            draw.modes[i] = static_cast<uint8_t>(i % 2);
        }
    }

    // The device's own reference to the engine.
    common::CInterfacePtr<IGraphEngine> Held() { return common::CInterfacePtr<IGraphEngine>(engine.Get(), true); }

    common::CInterfacePtr<CRecordingEngine> engine{new CRecordingEngine()};
    std::vector<common::CInterfacePtr<CRecordingTexture>> textures;
    Draw draw;
    FilterRender render;
};

TEST_F(RenderDeviceTest, FilterLevelsStepDownToWhatTheDeviceCanDo) {
    struct Case {
        int32_t level;
        bool anisotropic;
        uint32_t maxAnisotropy;
        uint32_t bound;
    };
    const Case cases[] = {
        {4, true, 16, 4}, {4, true, 8, 3}, {4, true, 4, 2}, {4, true, 2, 1},   {3, true, 8, 3},
        {3, true, 4, 2},  {2, true, 4, 2}, {2, true, 2, 1}, {4, false, 16, 1}, {2, false, 16, 1},
        {1, false, 0, 1}, {0, true, 0, 0}, {5, true, 0, 5},  // above 4: kept as asked
    };
    draw.textures[0] = textures[0].Get();
    for (const Case& c : cases) {
        engine->anisotropic = c.anisotropic;
        engine->maxAnisotropy = c.maxAnisotropy;
        engine->binds.clear();
        render.level = c.level;
        CRenderDevice device(Held());
        ASSERT_TRUE(device.BindDrawParamTextures(draw, render)) << c.level;
        ASSERT_EQ(engine->binds.size(), 1u);
        EXPECT_EQ(engine->binds[0].filter, c.bound)
            << "level " << c.level << " anisotropic " << c.anisotropic << " max " << c.maxAnisotropy;
    }
}

TEST_F(RenderDeviceTest, StagesTakeTexturesZeroSixTwoOneThreeWithTheirModes) {
    GiveAll();
    render.level = 2;
    CRenderDevice device(Held());
    ASSERT_TRUE(device.BindDrawParamTextures(draw, render));
    // Modes are 0 for even textures, 1 for odd ones; textures 4 and 5 are never bound here.
    const std::vector<SBind> expected = {
        {"t0", 0, 2, false}, {"t6", 1, 2, false}, {"t2", 2, 2, false}, {"t1", 3, 2, true}, {"t3", 4, 2, true}};
    EXPECT_EQ(engine->binds, expected);
}

TEST_F(RenderDeviceTest, NoTexturesBindNothingAndAFailingBindStopsAtOnce) {
    CRenderDevice device(Held());
    EXPECT_TRUE(device.BindDrawParamTextures(draw, render));
    EXPECT_TRUE(engine->binds.empty());

    GiveAll();
    textures[2]->failBind = true;  // stage 2
    EXPECT_FALSE(device.BindDrawParamTextures(draw, render));
    ASSERT_EQ(engine->binds.size(), 3u);
    EXPECT_EQ(engine->binds.back().texture, "t2");
}

TEST_F(RenderDeviceTest, TheShaderIsDroppedWhenTheDeviceIsMadeAndWhenItGoes) {
    {
        CRenderDevice device(Held());
        EXPECT_EQ(engine->shaderResets, 1);
        EXPECT_EQ(device.GetCapabilityLevel(), 1);
    }
    EXPECT_EQ(engine->shaderResets, 2);
    engine->capabilityLevel = false;
    CRenderDevice device(Held());
    EXPECT_EQ(device.GetCapabilityLevel(), 0);
    // Without an engine nothing is bound or set up.
    CRenderDevice none(common::CInterfacePtr<IGraphEngine>{});
    EXPECT_FALSE(none.BindDrawParamTextures(draw, render));
}

TEST(RenderDeviceEngine, TheLandedEngineAnswersLevelOneAnisotropyAndSixteen) {
    graphdevice::CMemoryPresentTarget window;
    common::CInterfacePtr<IGraphEngine> engine;
    engine.Attach(new graphengined3d11::CGraphEngine({64, 48}, {64, 48}, &window, 0, nullptr, false));
    EXPECT_TRUE(engine->GetCapabilityLevel());
    EXPECT_TRUE(engine->SupportsAnisotropicFiltering());
    EXPECT_EQ(engine->GetMaxAnisotropy(), 16u);
}

}  // namespace
