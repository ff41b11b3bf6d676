// The threaded player over a fake clock (the main system's timer) and a fake sound channel: its time
// and end with and without sound, which decoded pictures it drops and draws, what Stop holds, equal
// time stamps, a file cut inside a chunk, and Stop, Close and destruction around a running thread.
#include "movie/player.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/formatconstants.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "tests/movie/moviefixture.h"

namespace {

using ovek::COvekPlayer;

class CFakeTimer final : public ITimer {
public:
    int32_t GetTime() override { return now; }
    int32_t now = 5000;
};

class CFakeTrack final : public ovek::ISoundTrack {
public:
    bool HasChannels() override { return channels; }
    bool Load(int32_t handle, const void*, uint32_t size, int32_t group) override {
        calls.push_back("load " + std::to_string(handle) + " " + std::to_string(size) + " " + std::to_string(group));
        return true;
    }
    bool Play(int32_t) override {
        calls.push_back("play");
        playing = true;
        return true;
    }
    bool Stop(int32_t) override {
        calls.push_back("stop");
        playing = false;
        return true;
    }
    bool Seek(int32_t, int32_t ms) override {
        calls.push_back("seek " + std::to_string(ms));
        position = ms;
        return true;
    }
    bool IsPlaying(int32_t) override { return channels && playing && !paused; }
    bool IsPaused(int32_t) override { return channels && playing && paused; }
    int32_t GetPosition(int32_t) override { return playing ? position : 0; }
    int32_t GetLength(int32_t) override { return playing ? length : 0; }
    bool Release(int32_t handle) override {
        calls.push_back("release " + std::to_string(handle));
        return true;
    }

    bool channels = true;
    bool playing = false;
    bool paused = false;
    int32_t position = 0;
    int32_t length = 60000;
    std::vector<std::string> calls;
};

// A flat 16 x 16 picture of the type at the time with luma `luma` (every macroblock intra).
std::string Flat(char type, uint32_t time, int32_t luma) {
    std::string text = std::string("picture ") + type + " time=" + std::to_string(time) +
                       "\nmb 1\nblock dc=" + std::to_string(luma - 128) + "\n";
    for (int i = 0; i < 5; ++i) text += "block\n";
    return text;
}

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class PlayerTest : public movietest::MovieTest {
protected:
    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        m_system.Answer(iid::ITimer, static_cast<ITimer*>(&m_timer));
        mainsystem::SetMainSystem(&m_system);
        m_target.Attach(surfacefactory::NewSurface(16, 16, true, false));
    }
    void TearDown() override {
        m_target.Reset();
        mainsystem::SetMainSystem(nullptr);
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
    }

    std::string Movie(const std::string& body, uint32_t length = 400, const std::string& head = "") {
        return Write(
            "m" + std::to_string(m_movies++) + ".ovk",
            movietest::Describe("ovek width=16 height=16 length=" + std::to_string(length) + "\n" + head + body));
    }
    // The luma the target shows (0 when nothing was drawn into it).
    int32_t Shown() const { return m_target->GetPixelAddress(8, 8)[0]; }
    // Draws until the decoded pictures are `count` (each draw wakes the decode thread).
    bool Decoded(COvekPlayer& player, size_t count) {
        return WaitFor([&] {
            player.Draw(m_target.Get());
            return player.DecodedTimes().size() >= count && !player.IsDecoding();
        });
    }

    CFakeTimer m_timer;
    CFakeTrack m_track;
    testing_shell::FakeMainSystem m_system;
    common::CInterfacePtr<ISurface> m_target;
    int32_t m_movies = 0;
};

TEST_F(PlayerTest, TimeAndEndFollowTheTimerWithoutSound) {
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 100), 1000), 3, 2));
    EXPECT_TRUE(m_track.calls.empty());
    ASSERT_TRUE(player.Play(1000));
    EXPECT_EQ(player.GetTime(), 1000);
    m_timer.now += 200;
    EXPECT_EQ(player.GetTime(), 1200);
    EXPECT_TRUE(player.IsEnd());
    ASSERT_TRUE(player.Seek(-500));
    EXPECT_EQ(player.GetTime(), -500);
    EXPECT_FALSE(player.IsEnd());
    ASSERT_TRUE(player.Seek(999));
    EXPECT_FALSE(player.IsEnd());
    ASSERT_TRUE(player.Seek(1000));
    EXPECT_TRUE(player.IsEnd());
    // Without a main system there is nothing to play by.
    mainsystem::SetMainSystem(nullptr);
    COvekPlayer lost(&m_track);
    EXPECT_FALSE(lost.Open(Movie(Flat('I', 0, 100)), 0, 0));
    EXPECT_FALSE(lost.Play(0));
    EXPECT_EQ(lost.GetTime(), 0);
}

TEST_F(PlayerTest, TimeAndEndFollowTheSoundChannel) {
    {
        COvekPlayer player(&m_track);
        ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 100), 2000, "sound-bytes 12\n"), 7, 3));
        EXPECT_EQ(m_track.calls, (std::vector<std::string>{"load 7 12 3"}));
        ASSERT_TRUE(player.Play(250));
        EXPECT_EQ(m_track.calls[1], "play");
        EXPECT_EQ(m_track.calls[2], "seek 250");
        EXPECT_EQ(player.GetTime(), 250);
        m_track.position = 900;
        EXPECT_EQ(player.GetTime(), 900);
        EXPECT_FALSE(player.IsEnd());
        // The channel stops at its end: the movie's length, and ended.
        m_track.playing = false;
        EXPECT_EQ(player.GetTime(), 2000);
        EXPECT_TRUE(player.IsEnd());
        ASSERT_TRUE(player.Play(0));
        // Without an index Stop decodes on from wherever the thread left the file: maybe nothing.
        player.Stop(0);
        EXPECT_EQ(m_track.calls.back(), "stop");
        EXPECT_TRUE(player.IsEnd());
        EXPECT_EQ(player.GetTime(), 0);
    }
    EXPECT_EQ(m_track.calls.back(), "release 7");
    // No channel manager: the sound cannot be loaded, and nothing plays.
    m_track.channels = false;
    COvekPlayer none(&m_track);
    EXPECT_FALSE(none.Open(Movie(Flat('I', 0, 100), 2000, "sound-bytes 12\n"), 7, 3));
    EXPECT_FALSE(none.Play(0));
    EXPECT_TRUE(none.IsEnd());
}

// The sound is the clock and the movie ends with it. A seek to the movie's length goes to the
// sound's end, shorter or longer than the pictures, so that a movie saved after its end (restored
// by Play (0) and a seek to its length) loads ended; Play from a time in a longer sound's last part
// plays on from there, as a movie saved there was doing.
TEST_F(PlayerTest, ASeekToTheLengthGoesToTheEndOfTheSound) {
    for (const int32_t soundLength : {800, 1500}) {
        SCOPED_TRACE(soundLength);
        COvekPlayer player(&m_track);
        ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 100), 1000, "sound-bytes 12\n"), 7, 3));
        ASSERT_TRUE(player.Play(0));
        m_track.length = soundLength;
        EXPECT_TRUE(player.Seek(1000));
        EXPECT_EQ(m_track.calls.back(), "seek " + std::to_string(soundLength));
        EXPECT_TRUE(player.Seek(2000));
        EXPECT_EQ(m_track.calls.back(), "seek " + std::to_string(soundLength));
        EXPECT_TRUE(player.Seek(500));
        EXPECT_EQ(m_track.calls.back(), "seek 500");
        ASSERT_TRUE(player.Play(1200));
        EXPECT_EQ(m_track.calls.back(), "seek " + std::to_string(std::min(1200, soundLength)));
    }
}

// A paused sound keeps its place: the movie holds there, not ended, rather than jumping to its
// length as if the sound had played out.
TEST_F(PlayerTest, APausedSoundHoldsTheMovieWhereItIs) {
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 100), 1000, "sound-bytes 12\n"), 7, 3));
    ASSERT_TRUE(player.Play(0));
    m_track.position = 400;
    m_track.paused = true;
    EXPECT_EQ(player.GetTime(), 400);
    EXPECT_FALSE(player.IsEnd());
    m_track.paused = false;
    m_track.playing = false;
    EXPECT_EQ(player.GetTime(), 1000);
    EXPECT_TRUE(player.IsEnd());
}

// A Play that fails for want of a channel manager leaves the decode thread as it was.
TEST_F(PlayerTest, APlayThatFailsLeavesTheRunningThreadAlone) {
    std::string pictures;
    for (uint32_t i = 0; i < 2 * COvekPlayer::kPictureCount; ++i) pictures += Flat('I', 40 * i, 60);
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Movie(pictures, 2400, "sound-bytes 12\n"), 7, 3));
    ASSERT_TRUE(player.Play(0));
    m_track.channels = false;
    EXPECT_FALSE(player.Play(0));
    EXPECT_TRUE(player.IsDecoding());
}

TEST(MovieDrops, PastPicturesGoButTheLatestOrTheLatestTwo) {
    ovek::CPicture p[4];
    for (ovek::CPicture& q : p) q.displayReady.store(true);
    ovek::PictureMap map{{0, &p[0]}, {40, &p[1]}, {80, &p[2]}};
    ovek::DropPastPictures(map, 85);
    EXPECT_EQ(map, (ovek::PictureMap{{80, &p[2]}}));
    p[3].displayReady.store(false);
    map = {{0, &p[0]}, {40, &p[1]}, {80, &p[2]}, {120, &p[3]}};
    ovek::DropPastPictures(map, 90);
    EXPECT_EQ(map, (ovek::PictureMap{{40, &p[1]}, {80, &p[2]}, {120, &p[3]}}));
    ovek::DropPastPictures(map, 30);  // before the first: nothing goes
    EXPECT_EQ(map.size(), 3u);
}

TEST_F(PlayerTest, TheLatestDuePictureIsDrawnAndTheOneBeforeWhileTheNextIsNotReady) {
    {
        COvekPlayer player(&m_track);
        ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 60) + Flat('I', 40, 90) + Flat('I', 80, 120)), 0, 0));
        EXPECT_FALSE(player.Draw(m_target.Get()));  // nothing due, nothing held
        ASSERT_TRUE(player.Play(0));
        ASSERT_TRUE(Decoded(player, 3));
        EXPECT_EQ(Shown(), 60);
        m_timer.now += 85;
        EXPECT_TRUE(player.Draw(m_target.Get()));
        EXPECT_EQ(player.DecodedTimes(), std::vector<int32_t>{80});
        EXPECT_EQ(Shown(), 120);
    }
    // Decoding order: the P picture at 120 comes before the B pictures between; it is not display-
    // ready until another reference follows.
    COvekPlayer player(&m_track);
    ASSERT_TRUE(
        player.Open(Movie(Flat('I', 0, 60) + Flat('P', 120, 150) + Flat('B', 40, 90) + Flat('B', 80, 120)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Decoded(player, 4));
    m_timer.now += 90;
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(player.DecodedTimes(), (std::vector<int32_t>{40, 80, 120}));
    EXPECT_EQ(Shown(), 90);
}

TEST_F(PlayerTest, StopHoldsTheFirstPictureReachingItsTime) {
    // Decoding order I 0, P 120, B 40, B 80, I 160; the index points at both I pictures.
    const std::string path =
        Movie(Flat('I', 0, 60) + Flat('P', 120, 150) + Flat('B', 40, 90) + Flat('B', 80, 120) + Flat('I', 160, 200),
              200, "index 0 0\nindex 160 4\n");
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(path, 0, 0));
    // From the entry at 0: I 0 is before 50, P 120 reaches it.
    EXPECT_TRUE(player.Stop(50));
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 150);
    EXPECT_EQ(player.GetTime(), 50);
    EXPECT_TRUE(player.Stop(0));
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 60);
    EXPECT_TRUE(player.Stop(170));  // from the entry at 160; nothing reaches 170: the last decoded
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 200);
    // A time before the movie's start lies before every index entry, not after the last one.
    EXPECT_TRUE(player.Stop(-100));
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 60);
    // Before every index entry: the first decodable picture.
    COvekPlayer late(&m_track);
    ASSERT_TRUE(late.Open(Movie(Flat('I', 100, 70) + Flat('I', 300, 80), 400, "index 100 0\nindex 300 1\n"), 0, 0));
    EXPECT_TRUE(late.Stop(50));
    EXPECT_TRUE(late.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 70);
    // Playing again from before the first picture: the held picture stays until one is due.
    ASSERT_TRUE(late.Play(0));
    EXPECT_TRUE(late.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 70);
}

// A stop reads a bounded number of chunks from its index entry, skipped ones included, whatever
// the time stamps say: pictures stamped before the time to the end of a long file (each decoded
// into a zeroed buffer of the movie's size), or a long run of chunks skipped for want of an I
// picture, are not read to the end.
TEST_F(PlayerTest, StopReadsABoundedNumberOfChunks) {
    const int32_t bound = formatconst::kOvekMaxStopChunks;
    std::string early = Flat('I', 0, 60), skipped;
    for (int32_t i = 1; i < bound; ++i) early += Flat('I', 0, 90);
    for (int32_t i = 0; i < bound; ++i) skipped += Flat('P', 0, 90);
    const std::string reached = Flat('I', 100, 200);
    struct SCase {
        std::string pictures;
        bool held;
        int32_t shown;
    };
    for (const SCase& c : {SCase{early + reached, true, 90}, SCase{skipped + reached, false, 0}}) {
        COvekPlayer player(&m_track);
        ASSERT_TRUE(player.Open(Movie(c.pictures, 200, "index 0 0\n"), 0, 0));
        std::memset(m_target->GetPixelAddress(0, 0), 0, 16 * static_cast<size_t>(m_target->GetStride()));
        EXPECT_EQ(player.Stop(50), c.held);
        EXPECT_EQ(player.Draw(m_target.Get()), c.held);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(PlayerTest, StopKeepsThePictureItWillShowWhileItDecodesOn) {
    // Nothing reaches 200: Stop shows the last picture it decoded, the B picture at 40. The next
    // decode takes a fresh buffer, zeroes it and fails on the cut chunk; had it taken the B
    // picture's buffer, the held picture would be that zeroed buffer.
    ovekpack::SMovieFile movie =
        movietest::Describe("ovek width=16 height=16 length=200\nindex 0 0\n" + Flat('I', 0, 60) + Flat('P', 120, 150) +
                            Flat('B', 40, 90) + Flat('B', 80, 120));
    movie.cutAt = ovekpack::ChunkOffsets(movie)[3] + 12;
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Write("cutb.ovk", movie), 0, 0));
    EXPECT_TRUE(player.Stop(200));
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 90);
}

TEST_F(PlayerTest, OfEqualTimeStampsTheFirstDecodedIsShown) {
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 60) + Flat('I', 0, 200)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(WaitFor([&] {
        player.Draw(m_target.Get());
        return !player.IsDecoding();
    }));
    EXPECT_EQ(player.DecodedTimes(), std::vector<int32_t>{0});
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 60);
}

TEST_F(PlayerTest, AFileCutInsideAChunkShowsThePicturesBeforeIt) {
    ovekpack::SMovieFile movie = movietest::Describe("ovek width=16 height=16 length=120\n" + Flat('I', 0, 60) +
                                                     Flat('I', 40, 90) + Flat('I', 80, 120));
    movie.cutAt = ovekpack::ChunkOffsets(movie)[2] + 12;
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Write("cut.ovk", movie), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Decoded(player, 2));
    EXPECT_EQ(player.DecodedTimes(), (std::vector<int32_t>{0, 40}));
    m_timer.now += 100;
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 90);
    EXPECT_FALSE(player.IsEnd());
    m_timer.now += 30;
    EXPECT_TRUE(player.IsEnd());
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 90);
}

// A movie started before its start (a negative time) decodes from its first index entry: read as
// unsigned, the time would send the decoder to the last entry and the thread would end at the end
// of the file before the clock reached the first picture.
TEST_F(PlayerTest, PlayBeforeTheStartDecodesFromTheFirstIndexEntry) {
    COvekPlayer player(&m_track);
    ASSERT_TRUE(player.Open(Movie(Flat('I', 0, 60) + Flat('I', 40, 90) + Flat('I', 80, 120) + Flat('I', 160, 200), 200,
                                  "index 0 0\nindex 160 3\n"),
                            0, 0));
    ASSERT_TRUE(player.Play(-100));
    ASSERT_TRUE(WaitFor([&] {
        player.Draw(m_target.Get());
        return !player.IsDecoding();
    }));
    EXPECT_EQ(player.DecodedTimes(), (std::vector<int32_t>{0, 40, 80, 160}));
    m_timer.now += 150;
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 90);
}

// Played again after its end, a movie decodes from the time asked for: the new decode thread
// finds the file where Play's seek put it, not at the end where the last thread left it.
TEST_F(PlayerTest, PlayAfterTheEndDecodesTheMovieAgain) {
    COvekPlayer player(&m_track);
    ASSERT_TRUE(
        player.Open(Movie(Flat('I', 0, 60) + Flat('I', 40, 90) + Flat('I', 80, 120), 120, "index 0 0\n"), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Decoded(player, 3));
    m_timer.now += 200;
    EXPECT_TRUE(player.IsEnd());
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 120);

    ASSERT_TRUE(player.Play(0));
    EXPECT_FALSE(player.IsEnd());
    ASSERT_TRUE(WaitFor([&] {
        player.Draw(m_target.Get());
        return !player.IsDecoding();
    }));
    EXPECT_EQ(player.DecodedTimes(), (std::vector<int32_t>{0, 40, 80}));
    EXPECT_TRUE(player.Draw(m_target.Get()));
    EXPECT_EQ(Shown(), 60);
}

TEST_F(PlayerTest, StopCloseAndDestructionEndARunningThread) {
    ovekpack::SEncodeOptions o;
    o.width = 64;
    o.height = 48;
    o.pictures = 90;
    ovekpack::SMovieFile movie;
    std::string error;
    ASSERT_TRUE(ovekpack::Encode(o, {}, movie, error)) << error;
    const std::string path = Write("long.ovk", movie);
    const common::CInterfacePtr<ISurface> target(surfacefactory::NewSurface(64, 48, true, false));
    for (int round = 0; round < 3; ++round) {
        COvekPlayer player(&m_track);
        ASSERT_TRUE(player.Open(path, 0, 0));
        ASSERT_TRUE(player.Play(0));
        for (int i = 0; i < 5; ++i) {
            m_timer.now += 40;
            player.Draw(target.Get());
        }
        // Play on a running thread ends it first.
        EXPECT_TRUE(player.Play(600));
        player.Draw(target.Get());
        if (round == 0) {
            EXPECT_TRUE(player.Stop(1000));
            EXPECT_FALSE(player.IsDecoding());
            EXPECT_TRUE(player.Draw(target.Get()));
        }
        if (round == 1) player.Close();
        // Round 2: the destructor alone.
    }
}

}  // namespace
