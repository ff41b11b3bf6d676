// The player over the real sound engine: a movie's Ogg Vorbis track goes into a channel whole and
// its play position is the movie's clock, on the capture device of the sound tests.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "movie/player.h"
#include "tests/sound/soundfixture.h"
#include "tools/ovekpack/ovekpack.h"
#include "tools/wavgen/wavgen.h"

namespace {

class MovieSoundTest : public soundtest::SoundTest {};

TEST_F(MovieSoundTest, AnOggTrackIsTheClockAndEndsTheMovie) {
    Start();
    ovekpack::SMovieFile movie;
    std::string error;
    ASSERT_TRUE(
        ovekpack::ParseDescription("ovek width=16 height=16 length=2000\npicture I time=0\nmb 1\n"
                                   "block\nblock\nblock\nblock\nblock\nblock\n",
                                   ".", movie, error))
        << error;
    movie.sound = wavgen::MakeOgg({wavgen::Wave::Sine, 2, 16, 44100, 88200});
    ASSERT_FALSE(movie.sound.empty());
    Put("op.ovk", ovekpack::WriteMovie(movie));
    ovek::COvekPlayer player;
    ASSERT_TRUE(player.Open(m_game + "\\op.ovk", 5, -1));
    ASSERT_TRUE(Channels()->HasChannel(5));
    ASSERT_TRUE(player.Play(0));
    Advance(200);
    EXPECT_NEAR(player.GetTime(), 200, 20);
    EXPECT_FALSE(player.IsEnd());
    ASSERT_TRUE(player.Seek(300));
    Advance(100);
    EXPECT_NEAR(player.GetTime(), 400, 20);
    // The sound runs out: the movie has ended.
    Advance(4000);
    EXPECT_TRUE(player.IsEnd());
    EXPECT_EQ(player.GetTime(), 2000);
    player.Close();
    EXPECT_FALSE(Channels()->HasChannel(5));
}

// Saved and loaded: a movie resumed at the time it saved reads that time, not the sound device's
// write lead before it (each save and load would otherwise lose it again).
TEST_F(MovieSoundTest, ResumedAtItsSavedTimeTheMovieReadsThatTime) {
    Start();
    ovekpack::SMovieFile movie;
    std::string error;
    ASSERT_TRUE(
        ovekpack::ParseDescription("ovek width=16 height=16 length=2000\npicture I time=0\nmb 1\n"
                                   "block\nblock\nblock\nblock\nblock\nblock\n",
                                   ".", movie, error))
        << error;
    movie.sound = wavgen::MakeOgg({wavgen::Wave::Sine, 2, 16, 44100, 88200});
    Put("op.ovk", ovekpack::WriteMovie(movie));
    int32_t saved = 0;
    {
        ovek::COvekPlayer player;
        ASSERT_TRUE(player.Open(m_game + "\\op.ovk", 5, -1));
        ASSERT_TRUE(player.Play(0));
        Advance(500);
        saved = player.GetTime();
        EXPECT_NEAR(saved, 500, 20);
    }
    for (int load = 0; load < 3; ++load) {
        ovek::COvekPlayer player;
        ASSERT_TRUE(player.Open(m_game + "\\op.ovk", 5, -1));
        ASSERT_TRUE(player.Play(saved));
        EXPECT_EQ(player.GetTime(), saved) << load;
        // Each step of the sound's thread, until the sound sought is heard.
        for (int32_t ms = 1; ms <= 30; ++ms) {
            Advance(1);
            EXPECT_GE(player.GetTime(), saved) << load << " " << ms;
        }
        saved = player.GetTime();
    }
}

}  // namespace
