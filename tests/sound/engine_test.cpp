// Volume groups, Volume.sav and the engine's life: start, finalise, window activation.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/sound/soundfixture.h"

namespace {

using soundtest::DcWav;
using soundtest::SoundTest;

// The engine is not started here, because the EX settings and the save file are read at the start
// and each test must put its own in place first.
class Volumes : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Archive({{"a.wav", DcWav(2000)}, {"b.wav", DcWav(2000)}});
    }
    IVolumeValancer* V() { return Engine()->GetVolumeManager(); }
    // The computed factor of a group, with its parents multiplied in, while V()->GetVolume gives
    // the group's own stored percentage.
    float Group(int32_t g) { return Engine()->GetVolumeChanger()->GetGroupVolume().GetVolume(g); }
    std::vector<uint8_t> SaveFile() {
        const std::string s = Slurp(N("Save/Volume.sav"));
        return {s.begin(), s.end()};
    }
    void PutSave(std::vector<uint8_t> bytes) { Put("Save/Volume.sav", bytes); }
};

TEST_F(Volumes, AVoiceGroupHangsBelowGroupFive) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(V()->GetGroupCount(), 8);
    V()->SetVolume(0, 50);
    V()->SetVolume(3, 10);
    V()->SetVolume(5, 40);
    V()->SetVolume(7, 30);
    V()->SetVolume(6, 20);
    EXPECT_FLOAT_EQ(Group(7), 0.5f * 0.4f * 0.3f);
    EXPECT_FLOAT_EQ(Group(6), 0.5f * 0.1f * 0.2f);  // no voice-group number: below group 3
    EXPECT_FLOAT_EQ(Group(4), 0.5f * 1.0f);
    // A voice channel plays at the voice level (1.0), an effect at the effect level (0.5).
    ASSERT_TRUE(Channels()->LoadChannel(1, "a", "", false));
    // The effect level 0.5 times the root's 0.5 gives 0.25; the other groups changed above are not
    // on this sound's path.
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f * 0.5f);
}

// Muting reaches loaded channels at once, and unmuting brings their levels back without a new fade
// or volume call.
TEST_F(Volumes, MutingTheRootSilencesEveryChannel) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Channels()->LoadChannel(1, "a", "", false));
    ASSERT_TRUE(Channels()->LoadChannel(2, "b", "", true));
    V()->SetMute(0, true);
    EXPECT_EQ(VolumeOf(1), 0.0f);
    EXPECT_EQ(VolumeOf(2), 0.0f);
    V()->SetMute(0, false);
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf(2), 0.5f);
}

// A missing table does not fail the start. The group count is then 0, and reading a group past it
// gives 0.
TEST_F(Volumes, WithoutAGroupTableEveryGroupIsSilent) {
    SetEX("Other = 1\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(V()->GetGroupCount(), 0);
    for (int32_t g : {0, 1, 63}) {
        EXPECT_EQ(V()->GetVolume(g), 0);
        EXPECT_EQ(V()->GetDefaultVolume(g), 0);
    }
}

TEST_F(Volumes, TheListenersGetTheStoredVolume) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Volumes are held to 0..100 before they are stored, and the listeners get the held value: 150
    // arrives as a factor of 1.0, not 1.5.
    V()->SetVolume(3, 150);
    EXPECT_EQ(V()->GetVolume(3), 100);
    EXPECT_FLOAT_EQ(Group(3), 1.0f);
    V()->SetVolume(3, -20);
    EXPECT_EQ(V()->GetVolume(3), 0);
    EXPECT_FLOAT_EQ(Group(3), 0.0f);
    // A count of 65 is refused as a whole, not cut down to a limit, so the 8 groups stay. Naming
    // group 64 is ignored in the same way.
    V()->SetGroupCount(65);
    EXPECT_EQ(V()->GetGroupCount(), 8);
    V()->SetGroupName(64, "x");
    EXPECT_EQ(V()->GetGroupName(64), nullptr);
}

// A volume change does not leave a fade halfway: after 50 of 200 ms it jumps to its target and
// carries out its stop.
TEST_F(Volumes, AGroupChangeEndsRunningFades) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Channels()->LoadChannel(1, "a", "", false));
    ASSERT_TRUE(Channels()->Play(1));
    ASSERT_TRUE(Channels()->Fade(1, 200, 0.0f, true, 0));
    Advance(50);
    V()->SetVolume(4, 60);  // any group
    EXPECT_FALSE(Channels()->IsFading(1));
    EXPECT_EQ(VolumeOf(1), 0.0f);            // the computed volume of factor 0
    EXPECT_FALSE(Channels()->IsPlaying(1));  // and the fade's stop happened
}

TEST_F(Volumes, SaveFilesParseOrReport) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reported;
        int32_t volume0, volume1;
    };
    // After a leading 0 comes the record count, then three bytes for each record: volume, mute and
    // a 0. A volume of 130 is read as 100. A cut record rejects the whole file, so even the
    // complete first record with its 40 is dropped. Bytes after the counted records are ignored
    // without a notice, like the 5 in the last case.
    const SCase cases[] = {
        {"one byte", {0}, true, 100, 100},
        {"empty list", {0, 0}, false, 100, 100},
        {"second record cut: nothing taken", {0, 2, 40, 1, 0, 30, 0}, true, 100, 100},
        {"two records", {0, 2, 40, 1, 0, 130, 0, 0}, false, 40, 100},
        {"more records than groups", {0, 1, 70, 0, 0, 5}, false, 70, 100},
    };
    int copies = 0;
    for (const SCase& c : cases) {
        // Cleared before the start, which reads the file, so that the check sees only this case's
        // notice.
        soundtest::Notices().clear();
        PutSave(c.bytes);
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(!soundtest::Notices().empty(), c.reported) << c.what;
        if (c.reported) {
            // Each refused file is kept beside those kept before.
            ++copies;
            // The first copy ends in .bak with no number and the second in .bak2.
            EXPECT_EQ(soundtest::Notices().back(),
                      common::Cp932(
                          "セーブファイル【 Volume.sav 】\nの読み込みに失敗しました\nこのファイルは次の保存の前に【 "
                          "Volume.sav.bak") +
                          (copies > 1 ? std::to_string(copies) : "") + common::Cp932(" 】として残します"));
        }
        EXPECT_EQ(V()->GetVolume(0), c.volume0) << c.what;
        EXPECT_EQ(V()->GetVolume(1), c.volume1) << c.what;
        // Destroying a started engine writes its own Volume.sav, so this must come before the next
        // case puts its file there.
        fenno::DestroySoundEngine();
    }
    PutSave({0, 1, 25, 1, 0});
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(V()->GetMute(0));
    EXPECT_EQ(Group(0), 0.0f);  // loaded settings reach the changer at the start
}

// Master, voice and character groups at 1 % each: the product (10^-6, below the buffer's lowest
// level) must silence the channel, not leave a new buffer at full level.
TEST_F(Volumes, LevelsBelowTheBuffersRangeAreSilent) {
    std::vector<uint8_t> save{0, 8};
    // Groups 0, 5 and 7 form the path of a sound in group 7, which gives 0.01 * 0.01 * 0.01 =
    // 0.000001.
    for (int g = 0; g < 8; ++g) save.insert(save.end(), {uint8_t(g == 0 || g == 5 || g == 7 ? 1 : 100), 0, 0});
    PutSave(save);
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<uint8_t> wav = DcWav(500);
    // The last argument is the group, here 7, the end of that path.
    ASSERT_TRUE(Channels()->LoadChannelFromMemory(1, wav.data(), static_cast<uint32_t>(wav.size()), 7));
    EXPECT_LT(VolumeOf(1), 1e-5f);
    ASSERT_TRUE(Channels()->Play(1));
    Advance(100);
    const std::vector<int16_t> left = TakeLeft();
    ASSERT_FALSE(left.empty());
    int peak = 0;
    for (int16_t v : left) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // The played samples are checked as well as the level, since a level the buffer cannot take
    // could leave it at full volume.
    EXPECT_EQ(peak, 0);
}

// Levels that are not numbers, from a script or the EX file, are silence; a default level past an
// int is held at the int's end: none reaches a conversion to int as it is.
TEST_F(Volumes, LevelsThatAreNotNumbersAreSilence) {
    const std::string inf = "1" + std::string(45, '0') + ".0";  // past a float: infinity
    // Group 0 gets plus infinity and group 1 minus infinity as default. The three internal levels
    // are infinite too, so any loaded sound has one.
    SetEX(std::string(
              "Ｅ＿サウンドグループ設定 (key int 番号, float デフォルトボリューム, int 対応音声グループ番号 = -1)\n"
              "{\n 0, ") +
          inf + "\n 1, -" + inf + "\n 2, 1.0\n 3, 1.0\n 4, 1.0\n 5, 1.0\n 6, 1.0\n 7, 1.0, 2\n}\n" +
          "Ｅ＿サウンド＿内部ボリューム＿ＢＧＭ = " + inf + "\nＥ＿サウンド＿内部ボリューム＿効果音 = " + inf +
          "\nＥ＿サウンド＿内部ボリューム＿音声 = " + inf + "\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    // The default is held only at the ends of an int, while the volume in use is also held to
    // 0..100. The same infinity therefore reads as INT32_MAX here and as 100 below.
    EXPECT_EQ(V()->GetDefaultVolume(0), INT32_MAX);
    EXPECT_EQ(V()->GetVolume(0), 100);
    EXPECT_EQ(V()->GetDefaultVolume(1), INT32_MIN);
    EXPECT_EQ(V()->GetVolume(1), 0);
    // A sound at an infinite internal level with everything muted: 0 × inf.
    ASSERT_TRUE(Channels()->LoadChannel(1, "a", "", false));
    // Zero times infinity is not a number in floating point, so the muted product has to be turned
    // into silence explicitly.
    V()->SetMute(0, true);
    EXPECT_EQ(VolumeOf(1), 0.0f);
    V()->SetMute(0, false);
    // A script's fade to a level that is not a number.
    ASSERT_TRUE(Channels()->LoadChannel(2, "b", "", true));
    // Every ordered comparison with NaN is false, so a clamp made of comparisons alone can let it
    // through.
    ASSERT_TRUE(Channels()->Fade(2, 0, std::numeric_limits<float>::quiet_NaN(), false, 0));
    EXPECT_EQ(VolumeOf(2), 0.0f);
    EXPECT_EQ(Channels()->Table().Find(2)->GetVolume(), 0.0f);  // kept as silence for the next change
}

TEST_F(Volumes, FinaliseThenDeleteWritesTheFileOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    V()->SetVolume(2, 33);
    V()->SetMute(5, true);
    // Finalising writes the file. Deleting the engine afterwards must not write it a second time.
    EXPECT_TRUE(Engine()->Finalize());
    const std::vector<uint8_t> first = SaveFile();
    // Two header bytes, 0 and the count 8, then volume, mute and 0 for each group: group 2 is 33,
    // 0, 0 and group 5 is 100, 1, 0.
    std::vector<uint8_t> expected{0, 8};
    for (int g = 0; g < 8; ++g) expected.insert(expected.end(), {uint8_t(g == 2 ? 33 : 100), uint8_t(g == 5), 0});
    EXPECT_EQ(first, expected);
    // With the file gone, a second write would show as a new file.
    std::filesystem::remove(N("Save/Volume.sav"));
    fenno::DestroySoundEngine();
    EXPECT_FALSE(std::filesystem::exists(N("Save/Volume.sav")));
}

// An engine that was never started has not read the saved settings, so writing its own on deletion
// would replace the player's 25 and mute.
TEST_F(Volumes, AnEngineThatNeverStartedLeavesTheFileAlone) {
    PutSave({0, 1, 25, 1, 0});
    MakeHost();
    fenno::DestroySoundEngine();
    EXPECT_EQ(SaveFile(), (std::vector<uint8_t>{0, 1, 25, 1, 0}));
}

// ---- the engine's life

class EngineLife : public SoundTest {};

// A second Init succeeds without doing anything: the same channel manager stays and no second
// callback is registered. After finalising, Init fails for good.
TEST_F(EngineLife, InitOnceAndNeverAfterFinalize) {
    MakeHost();
    ASSERT_TRUE(Engine()->Init());
    fenno::CSoundChannelManager* first = Channels();
    EXPECT_TRUE(Engine()->Init());
    EXPECT_EQ(Channels(), first);
    EXPECT_EQ(m_host->GetCallbackCount(), 1u);
    m_host->ClearCallbacks();  // the end of the VM's run finalises the engine
    EXPECT_EQ(Channels(), nullptr);
    EXPECT_FALSE(Engine()->Init());
}

// Deletion must also take the engine's callback off the host's list, or clearing the list later
// would call into a freed object.
TEST_F(EngineLife, DeletingTheEngineBeforeTheListIsClearedLeavesNoDanglingEntry) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Removed first, so that the file found after the deletion can only be the one the deletion
    // wrote.
    std::filesystem::remove(N("Save/Volume.sav"));
    fenno::DestroySoundEngine();
    EXPECT_TRUE(std::filesystem::exists(N("Save/Volume.sav")));
    std::filesystem::remove(N("Save/Volume.sav"));
    m_host->ClearCallbacks();  // finalises nothing: the engine is gone
    EXPECT_FALSE(std::filesystem::exists(N("Save/Volume.sav")));
}

TEST_F(EngineLife, WithoutATimerTheStartFailsForGood) {
    // The list names the interfaces the host does not offer.
    MakeHost(false, {iid::ITimer});
    EXPECT_FALSE(Engine()->Init());
    EXPECT_FALSE(Engine()->Init());
    EXPECT_EQ(Channels(), nullptr);
}

// Each pass takes away one service. A failed start must leave no callback behind, as the host
// would later call it on an engine that never came up.
TEST_F(EngineLife, MissingServicesFailTheStart) {
    for (const common::GUID& missing : {iid::IEXReaderList, iid::ISetCallback, iid::IMainWindow, iid::IVormidIni2}) {
        MakeHost(false, {missing});
        EXPECT_FALSE(fenno::InitSoundEngine());
        EXPECT_EQ(Channels(), nullptr);
        EXPECT_EQ(m_host->GetCallbackCount(), 0u);
    }
}

// Calls made before the start are refused or do nothing: there is no channel manager yet, and the
// collected status list stays empty.
TEST_F(EngineLife, BeforeTheStartEveryCallFails) {
    MakeHost();
    EXPECT_EQ(Channels(), nullptr);
    EXPECT_FALSE(Engine()->SetLoopCount(1, 1));
    fenno::CollectSoundStatus();
    EXPECT_TRUE(fenno::GetSoundStatusList().empty());
}

TEST_F(EngineLife, WindowDeactivationSilencesUnlessPlayingInBackground) {
    Archive({{"a.wav", DcWav(2000)}});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Channels()->LoadChannel(1, "a", "", true));
    ASSERT_TRUE(Channels()->Play(1));
    fenno::SetSoundWindowActive(false);
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f);  // playing in the background by default
    fenno::SetSoundWindowActive(true);
    // Switching background play off changes nothing while the window is active; it counts from the
    // next deactivation.
    Engine()->SetPlayInBackground(false);
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f);
    fenno::SetSoundWindowActive(false);
    EXPECT_EQ(VolumeOf(1), 0.0f);
    Advance(30);
    // The captured sound has to be silent too, not only the reported level.
    for (int16_t s : TakeLeft()) ASSERT_EQ(s, 0);
    fenno::SetSoundWindowActive(true);
    EXPECT_FLOAT_EQ(VolumeOf(1), 0.5f);
}

}  // namespace
