// Instances of a scene: numbering, kind changes, links, the animation time of the motion slots and
// the scene's frame step that drives them.
#include "plovengine/scene/instance.h"

#include <gtest/gtest.h>

#include "foundation/shellapi/services.h"
#include "plovengine/scene/scene.h"

namespace {

using plovengine::CInstance;
using plovengine::CInstanceTable;
using plovengine::SAnimationTime;

class CFakeTimer final : public ITimer {
public:
    int32_t GetTime() override { return now; }
    int32_t now = 0;
};

TEST(InstanceTable, NewInstancesTakeTheFirstFreeNumber) {
    CInstanceTable table(nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(table.Create(), i);
    ASSERT_TRUE(table.Release(2));
    EXPECT_EQ(table.Get(2), nullptr);
    EXPECT_EQ(table.Create(), 2);
    EXPECT_EQ(table.Create(), 5);  // full: appended
    EXPECT_FALSE(table.Release(-1));
    EXPECT_FALSE(table.Release(6));
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(6), nullptr);
}

TEST(InstanceTable, ThreadLoadingReachesEveryInstanceAndLaterOnes) {
    CInstanceTable table(nullptr);
    const int32_t a = table.Create();
    EXPECT_TRUE(table.Get(a)->GetThreadLoading());
    table.SetThreadLoading(false);
    EXPECT_FALSE(table.Get(a)->GetThreadLoading());
    EXPECT_FALSE(table.Get(table.Create())->GetThreadLoading());
}

TEST(Instance, KindChangeDropsTheDataAndShowsTheInstance) {
    CInstanceTable table(nullptr);
    CInstance& instance = *table.Get(table.Create());
    instance.SetKind(1);
    instance.MotionTime() = {2, 12.0f, 0.0f, 30.0f, 10.0f, 20.0f};
    instance.SetVisible(false);
    EXPECT_TRUE(instance.SetKind(1));  // same kind: kept
    EXPECT_EQ(instance.MotionTime().frame, 12.0f);
    EXPECT_FALSE(instance.IsVisible());
    EXPECT_TRUE(instance.SetKind(3));
    EXPECT_EQ(instance.GetKind(), 3);
    EXPECT_EQ(instance.MotionTime().mode, 0);
    EXPECT_TRUE(instance.GetName().empty());
    EXPECT_TRUE(instance.IsVisible());
}

TEST(Instance, LinkZeroFindsItsPartnerOrNothing) {
    CInstanceTable table(nullptr);
    CInstance& a = *table.Get(table.Create());
    const int32_t b = table.Create();
    EXPECT_EQ(a.GetLinkedInstance(), nullptr);  // -1
    a.Links()[0] = 7;
    EXPECT_EQ(a.GetLinkedInstance(), nullptr);  // no instance 7
    a.Links()[0] = b;
    EXPECT_EQ(a.GetLinkedInstance(), table.Get(b).get());
    a.Links().clear();
    EXPECT_EQ(a.GetLinkedInstance(), nullptr);
}

TEST(Instance, SwapMotionsExchangesTimesTwiceRestores) {
    CInstanceTable table(nullptr);
    CInstance& a = *table.Get(table.Create());
    a.MotionTime().frame = 3.0f;
    a.NextMotionTime().frame = 9.0f;
    a.SwapMotions();
    EXPECT_EQ(a.MotionTime().frame, 9.0f);
    EXPECT_EQ(a.NextMotionTime().frame, 3.0f);
    a.SwapMotions();
    EXPECT_EQ(a.MotionTime().frame, 3.0f);
    EXPECT_EQ(a.NextMotionTime().frame, 9.0f);
}

// Frames at 1000 fps so that one millisecond is one frame.
TEST(AnimationTime, StepTable) {
    struct Case {
        SAnimationTime before;
        int32_t step;
        float frame;
        int32_t mode;
    };
    const Case cases[] = {
        {{2, 24.0f, 0.0f, 100.0f, 10.0f, 20.0f}, 1, 15.0f, 2},   // 25 wraps to 15
        {{2, 19.0f, 0.0f, 100.0f, 10.0f, 20.0f}, 1, 10.0f, 2},   // 20 wraps to 10
        {{2, 5.0f, 0.0f, 100.0f, 20.0f, 20.0f}, 7, 20.0f, 2},    // empty loop holds its start
        {{2, 19.0f, 0.0f, 100.0f, 10.0f, 20.0f}, 33, 12.0f, 2},  // several loop lengths at once
        {{1, 25.0f, 0.0f, 30.0f, 0.0f, 0.0f}, 10, 30.0f, 0},     // stops at the end, same step
        {{1, 25.0f, 0.0f, 30.0f, 0.0f, 0.0f}, 2, 27.0f, 1},
        {{0, 25.0f, 0.0f, 30.0f, 0.0f, 0.0f}, 10, 25.0f, 0},  // stopped: untouched
        {{1, 1.0f, 5.0f, 30.0f, 0.0f, 0.0f}, 1, 5.0f, 1},     // below the start
    };
    for (const Case& c : cases) {
        SAnimationTime t = c.before;
        plovengine::AdvanceAnimationTime(t, c.step, 1000.0f);
        EXPECT_FLOAT_EQ(t.frame, c.frame) << c.before.frame << " +" << c.step;
        EXPECT_EQ(t.mode, c.mode) << c.before.frame << " +" << c.step;
    }
}

// The scene's frame step drives its instances: 1 ms first, a 5 s pause and a clock gone back
// count 100 ms, and the speed factor only for instances that follow it.
TEST(SceneStep, ClockAndSpeed) {
    CFakeTimer timer;
    plovengine::CScene scene(&timer, {}, nullptr, nullptr, nullptr);
    CInstanceTable& table = scene.Instances();
    CInstance& follows = *table.Get(table.Create());
    CInstance& own = *table.Get(table.Create());
    own.SetFollowsSceneSpeed(false);
    for (CInstance* i : {&follows, &own}) {
        i->SetFramesPerSecond(1000.0f);
        i->MotionTime() = {1, 0.0f, 0.0f, 100000.0f, 0.0f, 0.0f};
    }
    scene.SetSpeed(3);
    struct Case {
        int32_t now, elapsed;
    };
    float expectFollows = 0.0f, expectOwn = 0.0f;
    for (const Case& c :
         {Case{1000, 1}, Case{1016, 16}, Case{1016, 1}, Case{6016, 100}, Case{5916, 100}, Case{5950, 34}}) {
        timer.now = c.now;
        ASSERT_TRUE(scene.BuildModels());
        EXPECT_EQ(scene.GetElapsed(), c.elapsed) << c.now;
        expectFollows += 3.0f * static_cast<float>(c.elapsed);
        expectOwn += static_cast<float>(c.elapsed);
        EXPECT_FLOAT_EQ(follows.MotionTime().frame, expectFollows) << c.now;
        EXPECT_FLOAT_EQ(own.MotionTime().frame, expectOwn) << c.now;
    }
}

}  // namespace
