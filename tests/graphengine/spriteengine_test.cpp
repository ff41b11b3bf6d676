// The sprite engine's start, frame pacing on the virtual clock, frame skipping and the FPS value.
#include "graphengine/quabbit/spriteengine.h"

#include <gtest/gtest.h>

#include "tests/graphengine/spritefixture.h"

namespace {

using spritetest::SpriteFixture;

class SpriteEngineTest : public SpriteFixture {
protected:
    quabbit::CFrameSkipper& Skipper() { return Engine()->m_frameSkipper; }
    // How long WaitBeforePresent slept, on the virtual clock.
    uint32_t TimeWaitBeforePresent() {
        const uint32_t before = clock.Milliseconds();
        quabbit::WaitBeforePresent();
        return clock.Milliseconds() - before;
    }
};

TEST_F(SpriteEngineTest, FramePacingSleepsTheRestOfTheBudgetAndCarriesTheFraction) {
    // A frame of 10.4 ms: 6 ms slept, about 0.27 ms carried into the next frame.
    Skipper().Restamp();
    Skipper().m_carry = 0.4f;
    clock.Advance(10);
    EXPECT_EQ(6u, TimeWaitBeforePresent());
    EXPECT_NEAR(0.2667f, Skipper().m_carry, 0.001f);
    // The next frame of 10 ms: 10.27 counted, 6 slept again, 0.4 carried.
    clock.Advance(10);
    EXPECT_EQ(6u, TimeWaitBeforePresent());
    EXPECT_NEAR(0.4f, Skipper().m_carry, 0.001f);
    // 20 ms: over budget, no wait, the carry goes, and the main view sleeps 1 ms.
    clock.Advance(20);
    EXPECT_EQ(1u, TimeWaitBeforePresent());
    EXPECT_EQ(0.0f, Skipper().m_carry);
    // That 1 ms counts into the next frame: a frame taking no time of its own sleeps 15.
    EXPECT_EQ(15u, TimeWaitBeforePresent());
}

TEST_F(SpriteEngineTest, FrameWaitOffAlwaysSleepsOneAndTurningItOnStartsAFreshBudget) {
    quabbit::SetFrameWait(false);
    EXPECT_EQ(1u, TimeWaitBeforePresent());
    EXPECT_EQ(1u, TimeWaitBeforePresent());
    clock.Advance(100);
    quabbit::SetFrameWait(true);  // the 100 ms before do not count
    clock.Advance(4);
    EXPECT_EQ(12u, TimeWaitBeforePresent());
    // Setting it on again changes nothing, not even the budget.
    clock.Advance(4);
    const uint32_t stamp = Skipper().m_stamp;
    quabbit::SetFrameWait(true);
    EXPECT_EQ(stamp, Skipper().m_stamp);
}

TEST_F(SpriteEngineTest, InactiveWindowSleepsFiftyWhenAsked) {
    window.active = false;
    Skipper().Restamp();
    EXPECT_EQ(16u, TimeWaitBeforePresent());
    Skipper().m_sleepWhenInactive = 1;
    Skipper().Restamp();
    // 50 ms asleep first: the frame is over budget, and 1 ms more.
    EXPECT_EQ(51u, TimeWaitBeforePresent());
}

TEST_F(SpriteEngineTest, SkippingBuildsOneFrameInTenAndSkipsTheWait) {
    Skipper().m_skipRequest = 1;
    auto* renderer = Engine()->m_renderer.get();
    for (int i = 1; i <= 9; ++i) {
        EXPECT_TRUE(quabbit::UpdateFrame());
        EXPECT_FALSE(renderer->IsPrepared()) << i;
    }
    EXPECT_TRUE(quabbit::UpdateFrame());
    EXPECT_TRUE(renderer->IsPrepared());
    EXPECT_EQ(10, Engine()->m_fps.m_frameCount);  // every call counts
    EXPECT_EQ(1u, TimeWaitBeforePresent());
    // Held, or not allowed: no skipping.
    Skipper().m_skipHold = 1;
    EXPECT_FALSE(Skipper().IsSkipping());
    Skipper().m_skipHold = 0;
    Skipper().m_skipAllowed = 0;
    EXPECT_FALSE(Skipper().IsSkipping());
}

TEST_F(SpriteEngineTest, FpsAppearsAfterAFullSecond) {
    for (int i = 0; i < 59; ++i) {
        clock.Advance(16);
        quabbit::UpdateFrame();
    }
    EXPECT_EQ(0.0f, Engine()->m_fps.m_fps);  // 944 ms
    clock.Advance(56);                       // exactly 1000 ms after the start
    quabbit::UpdateFrame();
    EXPECT_FLOAT_EQ(60.0f, Engine()->m_fps.m_fps);
    EXPECT_EQ(0, Engine()->m_fps.m_frameCount);
}

TEST_F(SpriteEngineTest, StartNeedsTheMainSystemTheWindowAndTheTimer) {
    system.timer = nullptr;
    EXPECT_FALSE(quabbit::InitSpriteEngine());
    system.timer = &timer;
    system.window = nullptr;
    EXPECT_FALSE(quabbit::InitSpriteEngine());
    mainsystem::SetMainSystem(nullptr);
    EXPECT_FALSE(quabbit::InitSpriteEngine());
    quabbit::DeleteSpriteEngine();
    EXPECT_FALSE(quabbit::InitSpriteEngine());
    EXPECT_FALSE(quabbit::UpdateFrame());
}

TEST_F(SpriteEngineTest, WithoutAGraphicsEngineTheStartSucceedsAndBuildsFailQuietly) {
    quabbit::DeleteSpriteEngine();
    system.graph = nullptr;
    ASSERT_TRUE(quabbit::CreateSpriteEngine());
    ASSERT_TRUE(quabbit::InitSpriteEngine());
    EXPECT_EQ(nullptr, Engine()->m_renderer);
    quabbit::QueueSpriteDraw(std::make_shared<quabbit::CSprite>());  // ignored
    EXPECT_FALSE(quabbit::UpdateFrame());
    EXPECT_FALSE(quabbit::BeginTransition(1));
    EXPECT_FALSE(quabbit::EndTransition());
    EXPECT_FALSE(quabbit::DrawTransitionFrame(0.5f));
    EXPECT_EQ(std::string::npos, shell.console.find("ビューの構築に失敗しました"));
}

TEST_F(SpriteEngineTest, RemadeRendererAndReleasedDeviceResourcesLeaveThePluginList) {
    ASSERT_TRUE(engine->HasDrawablePlugin());
    ASSERT_TRUE(Engine()->CreateRenderer());
    EXPECT_TRUE(engine->HasDrawablePlugin());
    quabbit::ReleaseDeviceResources();
    EXPECT_FALSE(engine->HasDrawablePlugin());
    // The plug-in has no graphics engine now: builds fail without a notice.
    EXPECT_FALSE(quabbit::UpdateFrame());
    quabbit::DeleteSpriteEngine();
    EXPECT_FALSE(engine->HasDrawablePlugin());
}

}  // namespace
