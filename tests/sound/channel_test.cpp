// Fade curves and the channel's fades, heard on the capture with stepped fade threads.
#include <cmath>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "sound/channel/soundchannel.h"
#include "tests/sound/soundfixture.h"

namespace {

using soundtest::DcWav;
using soundtest::EXImage;
using soundtest::SoundTest;

// The row number is the type number, so a new curve belongs at its own index. The rows can be
// checked by hand: type 2 at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and type 6 at 0.75 is 1 -
// sqrt(0.25) = 0.5.
TEST(FadeCurve, ValuesOfEveryType) {
    const float ts[] = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};
    // Computed from the curve definitions in double precision.
    const float expected[8][5] = {
        {0.1000000f, 0.2500000f, 0.5000000f, 0.7500000f, 0.9000000f},
        {0.0150515f, 0.0410974f, 0.0990210f, 0.1980421f, 0.3289407f},
        {0.1900000f, 0.4375000f, 0.7500000f, 0.9375000f, 0.9900000f},
        {0.3727704f, 0.6906790f, 0.9090909f, 0.9781588f, 0.9940920f},
        {0.0123116f, 0.0761204f, 0.2928932f, 0.6173166f, 0.8435655f},
        {0.0244718f, 0.1464466f, 0.5000000f, 0.8535534f, 0.9755283f},
        {0.0513167f, 0.1339746f, 0.2928932f, 0.5000000f, 0.6837722f},
        {0.2750000f, 0.7345827f, 0.9565290f, 0.9946601f, 0.9990800f},
    };

    for (int type = 0; type < 8; ++type)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(fenno::FadeCurve(type, ts[i]), expected[type][i], 2e-5) << "type " << type << " t " << ts[i];
    // The ends are compared exactly, since a finished fade must sit on its target and not near it.
    // This holds for type numbers outside the table too, and a time below 0 counts as 0.
    for (int type : {-1, 0, 3, 7, 9}) {
        EXPECT_EQ(fenno::FadeCurve(type, 0.0f), 0.0f);
        EXPECT_EQ(fenno::FadeCurve(type, -1.0f), 0.0f);
        EXPECT_EQ(fenno::FadeCurve(type, 1.0f), 1.0f);
    }
    // A type past the table gives the time back unchanged, as type 0 does.
    EXPECT_EQ(fenno::FadeCurve(9, 0.3f), 0.3f);
}

// Fades on channel 1, mostly driven through the channel object itself. There the fade value is the
// whole volume; a fade through the manager is also multiplied by the sound's level and its group.
class ChannelFade : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The archive is filled before the start, and the start comes before the load, which needs
        // the channel manager.
        Archive({{"tone.wav", DcWav(2000)}, {"other.wav", DcWav(500)}});
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(Channels()->LoadChannel(1, "tone", "", false));
        m_channel = Channels()->Table().Find(1);
    }
    fenno::CSoundChannel* m_channel = nullptr;
};

TEST_F(ChannelFade, TargetsAreClampedAndZeroDurationSetsAtOnce) {
    ASSERT_TRUE(m_channel->StartFade(1.5f, 0, false, 0));
    EXPECT_EQ(VolumeOf(1), 1.0f);
    ASSERT_TRUE(m_channel->StartFade(-0.2f, -5, false, 0));
    EXPECT_EQ(VolumeOf(1), 0.0f);
    // A timed fade clamps its target as well: 200 ms is past its end, and the volume rests at 1.0,
    // not 1.5.
    ASSERT_TRUE(m_channel->StartFade(1.5f, 100, false, 0));
    Advance(200);
    EXPECT_EQ(VolumeOf(1), 1.0f);
    EXPECT_FALSE(m_channel->IsFading());
    // With stop set, a fade of no length stops the buffer on the spot.
    ASSERT_TRUE(m_channel->Play());
    ASSERT_TRUE(m_channel->GetBuffer()->IsPlaying());
    ASSERT_TRUE(m_channel->StartFade(0.3f, 0, true, 0));
    EXPECT_FALSE(m_channel->GetBuffer()->IsPlaying());
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.3f);
}

// The volume is start + (target - start) * curve(elapsed / duration). With type 2, 50 of 100 ms
// gives 1 - 0.75 = 0.25, and 90 ms gives 1 - 0.99 = 0.01.
TEST_F(ChannelFade, FollowsTheCurveByTheTimer) {
    // A fade starts from the current volume, so this one sets a known start of 1.0.
    ASSERT_TRUE(m_channel->StartFade(1.0f, 0, false, 0));
    ASSERT_TRUE(m_channel->StartFade(0.0f, 100, false, 2));
    EXPECT_TRUE(m_channel->IsFading());
    Advance(50);  // five steps of 10 ms: the fade's last step saw 50 ms
    EXPECT_NEAR(VolumeOf(1), 1.0f - 0.75f, 1e-6);
    Advance(40);
    EXPECT_NEAR(VolumeOf(1), 1.0f - fenno::FadeCurve(2, 0.9f), 1e-6);
    Advance(10);
    EXPECT_EQ(VolumeOf(1), 0.0f);
    EXPECT_FALSE(m_channel->IsFading());
}

TEST_F(ChannelFade, UnknownTypesFadeLinearlyAndOnlyLargeOnesAreTraced) {
    for (int type : {9, -1}) {
        // Both passes share the trace, so the message of type 9 would still be found in the pass
        // for -1 without this.
        m_guard.debugger.clear();
        ASSERT_TRUE(m_channel->StartFade(1.0f, 0, false, 0));
        ASSERT_TRUE(m_channel->StartFade(0.0f, 100, false, type));
        Advance(30);
        // Linear: 30 of 100 ms from 1.0 to 0.0 leaves 0.7.
        EXPECT_NEAR(VolumeOf(1), 0.7f, 1e-6) << type;
        const bool traced = m_guard.debugger.find("不正なフェードタイプ(9)です") != std::string::npos;
        EXPECT_EQ(traced, type == 9);
    }
}

TEST_F(ChannelFade, CancelHoldsTheValueButStopAtEndStillStops) {
    ASSERT_TRUE(m_channel->Play());
    ASSERT_TRUE(m_channel->StartFade(1.0f, 0, false, 0));
    ASSERT_TRUE(m_channel->StartFade(0.0f, 100, false, 0));
    Advance(40);
    ASSERT_TRUE(m_channel->StopFade());
    EXPECT_FALSE(m_channel->IsFading());
    // Time enough for the whole fade: a cancelled fade that still ran would reach 0 here instead
    // of staying at 0.6.
    Advance(100);
    EXPECT_NEAR(VolumeOf(1), 0.6f, 1e-6);
    EXPECT_TRUE(m_channel->GetBuffer()->IsPlaying());

    // The new fade starts from the held 0.6 and is cut after 20 of 100 ms, at 0.6 * 0.8 = 0.48.
    // Its stop flag takes effect on the cancel, though the target was never reached.
    ASSERT_TRUE(m_channel->StartFade(0.0f, 100, true, 0));
    Advance(20);
    ASSERT_TRUE(m_channel->StopFade());
    EXPECT_NEAR(VolumeOf(1), 0.6f * 0.8f, 1e-6);
    EXPECT_FALSE(m_channel->GetBuffer()->IsPlaying());
}

// The fade factor belongs to the channel number, not to the loaded sound, so loading another file
// does not bring the level back.
TEST_F(ChannelFade, AChannelFadedToZeroStaysSilentAfterANewLoad) {
    ASSERT_TRUE(Channels()->Fade(1, 0, 0.0f, false, 0));
    ASSERT_TRUE(Channels()->LoadChannel(1, "other", "", false));
    ASSERT_TRUE(Channels()->Play(1));
    EXPECT_EQ(VolumeOf(1), 0.0f);
    Advance(50);
    for (int16_t s : TakeLeft()) ASSERT_EQ(s, 0);
    // The next fade sets another factor: SE level 0.5 × group 1.0 × 1.0.
    ASSERT_TRUE(Channels()->Fade(1, 0, 1.0f, false, 0));
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f);
}

// A load with a filter-set name plays the sound through the set of the main EX file: a gain of
// 0.25 quarters the level; a name the EX data does not hold plays the sound as it is.
TEST_F(ChannelFade, ANamedFilterSetShapesWhatTheChannelPlays) {
    // The filter sets are looked up in this process-wide object, so it has to exist and hold the
    // reader before the first load and stay until the last one.
    mainexfile::CreateMainEXFile();
    const std::vector<uint8_t> image =
        EXImage("Ｅ＿音声加工\n*\tquiet\n*\t*\tg\n*\t*\t*\t種類 = \"ゲイン\"\n*\t*\t*\tratio = 0.25\n");
    auto reader = exfile::CreateEXReaderFromBinary(reinterpret_cast<const char*>(image.data()),
                                                   static_cast<int32_t>(image.size()));
    ASSERT_TRUE(reader.IsValid());
    mainexfile::GetEXReaderList()->AddBack(reader.Get());
    // Plays the constant tone through the given set and returns the middle sample of the capture,
    // away from both ends. What was captured earlier is dropped just before the play. An empty
    // capture counts as 0.
    auto levelOf = [&](const char* set) {
        EXPECT_TRUE(Channels()->LoadChannel(2, "tone", set, false));
        EXPECT_TRUE(Channels()->Fade(2, 0, 1.0f, false, 0));
        TakeLeft();
        EXPECT_TRUE(Channels()->Play(2));
        Advance(50);
        const std::vector<int16_t> left = TakeLeft();
        EXPECT_TRUE(Channels()->Stop(2));
        return left.empty() ? 0 : static_cast<int>(left[left.size() / 2]);
    };
    const int plain = levelOf("");
    const int quiet = levelOf("quiet");
    const int unknown = levelOf("no-such-set");
    // Released before the checks, because a failed ASSERT leaves the test at once and would skip
    // it.
    mainexfile::DestroyMainEXFile();
    // Guards the comparisons below, which would also hold if all three plays were silent.
    ASSERT_GT(plain, 1000);
    EXPECT_NEAR(quiet, plain / 4, 2);
    EXPECT_EQ(unknown, plain);
}

}  // namespace
