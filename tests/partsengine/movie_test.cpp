// Movie sprites over a fake player: creating, restarting and releasing the movie, the picture
// buffers taking turns, the record with the playback time, the activity text and keys, and the
// trace lines of each failure.
#include "partsengine/sprites/movie.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/activitytext.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

// What the fake players were asked, shared by every player a test makes.
struct SPlayerLog {
    int32_t made = 0;
    int32_t opens = 0;
    std::vector<std::string> calls;
    // This and the two fields below are answers which a test sets for the players; the fields
    // above are what the players write down.
    bool framesAvailable = false;
    int32_t time = 0;
    bool ended = false;
};
// The factory is a plain function without a context argument, so the players reach the log of the
// running test through this pointer. It is valid from SetUp to TearDown.
SPlayerLog* g_log = nullptr;

// Keeps no state of its own. Everything goes to the log, which a test can still read after the
// sprite has released its player.
class CFakePlayer final : public IMoviePlayer {
public:
    // The attempt is logged before the result is known, so a failed open counts as well. One file
    // name stands for a movie that cannot be opened.
    bool Open(const std::string& fileName, int32_t soundId, int32_t soundGroup) override {
        ++g_log->opens;
        g_log->calls.push_back("open " + fileName + " " + std::to_string(soundId) + " " + std::to_string(soundGroup));
        return fileName != "missing.ovk";
    }
    bool Play(int32_t ms) override { return Log("play", ms); }
    // Seeking to the length or past it ends the movie. Seeking back does not undo this; the flag
    // stays until the test replaces the log.
    bool Seek(int32_t ms) override {
        if (ms >= kLength) g_log->ended = true;
        return Log("seek", ms);
    }
    bool Stop(int32_t ms) override { return Log("stop", ms); }
    int32_t GetTime() override { return g_log->time; }
    bool IsEnd() override { return g_log->ended; }
    // Without a picture it returns false and leaves the surface alone. Otherwise it writes only
    // the first byte of each pixel, so tests compare just the first component of a picture.
    bool CopyFrameTo(ISurface* surface) override {
        if (!g_log->framesAvailable) return false;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) surface->GetPixelAddress(x, y)[0] = 77;
        return true;
    }
    int32_t GetWidth() override { return kWidth; }
    int32_t GetHeight() override { return kHeight; }
    int32_t GetLength() override { return kLength; }

    static constexpr int32_t kWidth = 32, kHeight = 16, kLength = 5000;

private:
    bool Log(const char* what, int32_t ms) {
        g_log->calls.push_back(std::string(what) + " " + std::to_string(ms));
        return true;
    }
};

std::unique_ptr<IMoviePlayer> MakeFakePlayer() {
    ++g_log->made;
    return std::make_unique<CFakePlayer>();
}

class MovieTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        g_log = &m_log;
        SetMoviePlayerFactory(MakeFakePlayer);
        m_movie.Attach(new CMovieSprite());
    }
    // The sprite goes first, while the log pointer is still set, because its player may still use
    // the log as it is released.
    void TearDown() override {
        m_movie.Reset();
        SetMoviePlayerFactory(nullptr);
        g_log = nullptr;
        PartsFixture::TearDown();
    }
    // The red, green and blue of the shown surface's first pixel.
    std::vector<int> ShownColour() {
        // Reads the surface the sprite shows at this moment, which changes between the two buffers
        // as time advances.
        const auto s = m_movie->Bridge().GetEngineSurface();
        const uint8_t* p = s->GetPixelAddress(0, 0);
        return {p[0], p[1], p[2]};
    }

    SPlayerLog m_log;
    common::CInterfacePtr<CMovieSprite> m_movie;
};

TEST_F(MovieTest, CreateFillsAndTheSameFileOnlyRestarts) {
    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 3, 2, 10, 20, 30));
    // Creating opens the file but does not start it; playing is a separate call.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"open op.ovk 3 2"}));
    EXPECT_EQ(m_movie->GetWidth(), 32);
    EXPECT_EQ(m_movie->GetHeight(), 16);
    EXPECT_EQ(ShownColour(), (std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(m_movie->Bridge().GetEngineSurface()->HasAlpha());
    // The fill is a plain colour: not drawn through the packed-picture variant.
    EXPECT_EQ(m_movie->Bridge().EngineSprite()->m_shaderOption, 0);
    EXPECT_EQ(m_movie->Bridge().GetEngineSurface().Get(), m_movie->FrontSurface());

    // With the same name the player is kept and sought to 0. The sound id and the fill colour are
    // still taken over from the new call, although the player is not told about the new sound id.
    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 4, 1, 1, 2, 3));
    EXPECT_EQ(m_log.opens, 1);
    EXPECT_EQ(m_log.made, 1);
    EXPECT_EQ(m_log.calls.back(), "seek 0");
    EXPECT_EQ(ShownColour(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_movie->GetSoundId(), 4);

    // Another name needs a new open, and the old movie gives way to it.
    ASSERT_TRUE(m_movie->CreateMovie("ed.ovk", 0, 0, 0, 0, 0));
    EXPECT_EQ(m_log.opens, 2);
    EXPECT_EQ(m_movie->GetFileName(), "ed.ovk");

    ASSERT_TRUE(m_movie->ReleaseMovie());
    EXPECT_FALSE(m_movie->HasEngineSprite());
    EXPECT_EQ(m_movie->GetFileName(), "");
    EXPECT_EQ(m_movie->GetWidth(), 0);
    EXPECT_TRUE(m_movie->IsEnd());
    // After the release there is no player to pass the call to, so Play reports failure.
    EXPECT_FALSE(m_movie->Play(0));
}

TEST_F(MovieTest, SeekAndTimeGoToThePlayerWhenThereIsOne) {
    // Without a player: the defaults, nothing asked.
    EXPECT_FALSE(m_movie->Seek(1200));
    EXPECT_EQ(m_movie->GetTime(), 0);
    EXPECT_TRUE(m_movie->IsEnd());
    EXPECT_EQ(m_movie->GetLength(), 0);
    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 0, 0, 0, 0, 0));
    // Differs from the 1200 sought below, so the check shows that the time is asked of the player
    // and not remembered from the seek.
    m_log.time = 840;
    EXPECT_TRUE(m_movie->Seek(1200));
    EXPECT_EQ(m_log.calls.back(), "seek 1200");
    EXPECT_EQ(m_movie->GetTime(), 840);
    EXPECT_FALSE(m_movie->IsEnd());
    EXPECT_TRUE(m_movie->Seek(CFakePlayer::kLength));
    EXPECT_TRUE(m_movie->IsEnd());
}

TEST_F(MovieTest, FailuresAreTracedAndLeaveItEmpty) {
    // Starts with a working movie, so that the failure is seen to clear the old one too and not to
    // leave it running under the new request.
    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 3, 2, 10, 20, 30));
    EXPECT_FALSE(m_movie->CreateMovie("missing.ovk", 0, 0, 0, 0, 0));
    EXPECT_TRUE(Traced(common::Cp932("【ムービーパーツ】プレイヤーの作成に失敗しました。")));
    EXPECT_EQ(m_movie->GetWidth(), 0);
    EXPECT_EQ(m_movie->GetHeight(), 0);
    EXPECT_FALSE(m_movie->HasEngineSprite());
    EXPECT_EQ(m_movie->Player(), nullptr);

    // Without a movie player nothing can be opened.
    SetMoviePlayerFactory(nullptr);
    // The first failure has already traced the general line, so the new lines are counted from
    // here.
    const size_t before = Traces().size();
    EXPECT_FALSE(m_movie->CreateMovie("op.ovk", 0, 0, 0, 0, 0));
    const std::vector<std::string> lines = Traces();
    // A missing factory traces its own reason first and then the same general line as a failed
    // open.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], common::Cp932("【ムービーパーツ】ムービープレイヤーが組み込まれていません\n"));
    EXPECT_EQ(lines[before + 1], common::Cp932("【ムービーパーツ】プレイヤーの作成に失敗しました。"));
}

TEST_F(MovieTest, PicturesAlternateBetweenTwoSurfaces) {
    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 0, 0, 5, 6, 7));
    // The two buffers stay the same objects throughout; only which of them is shown changes, so
    // the pointers can be kept for comparison.
    ISurface* front = m_movie->FrontSurface();
    ISurface* back = m_movie->BackSurface();
    const auto variant = [&] { return m_movie->Bridge().EngineSprite()->m_shaderOption; };
    // The buffers change places on this call even though there is no picture. The other one then
    // has to hold the fill colour as well, or old content would appear.
    m_movie->AdvanceTime(16);
    EXPECT_EQ(m_movie->Bridge().GetEngineSurface().Get(), back);
    EXPECT_EQ(ShownColour(), (std::vector<int>{5, 6, 7}));  // no picture yet: the fill colour
    EXPECT_EQ(variant(), 0);
    // From here the player delivers pictures, and the shader option has to change together with
    // the content: 1 for a packed picture, 0 for the plain fill.
    m_log.framesAvailable = true;
    m_movie->AdvanceTime(16);
    EXPECT_EQ(m_movie->Bridge().GetEngineSurface().Get(), front);
    EXPECT_EQ(ShownColour()[0], 77);
    EXPECT_EQ(variant(), 1);  // a packed picture
    m_movie->AdvanceTime(16);
    EXPECT_EQ(m_movie->Bridge().GetEngineSurface().Get(), back);
    EXPECT_EQ(variant(), 1);
    // Waiting for a picture again (a seek to the next I picture): the fill, as a colour.
    m_log.framesAvailable = false;
    m_movie->AdvanceTime(16);
    EXPECT_EQ(ShownColour(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(variant(), 0);

    CDrawState state;
    m_movie->ApplyDrawState(state);
    // The movie is 32 x 16, so 31, 15 is its last pixel and x = 32 lies just outside.
    EXPECT_TRUE(m_movie->HitTest(31, 15, state, true));
    EXPECT_FALSE(m_movie->HitTest(32, 15, state, true));
    m_movie->Update();
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(MovieTest, RecordKeepsThePlaybackTime) {
    fileimage::CFileImageMaker empty;
    ASSERT_TRUE(m_movie->Save(empty));
    // One byte for "created", the terminator of an empty name, then six int32: sound id, sound
    // group, three colour values and the time, 26 bytes in all. A sprite without a player counts
    // as ended, and an ended movie is stored with the time -1.
    const std::vector<uint8_t> emptyBytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(empty.GetData(), emptyBytes);

    ASSERT_TRUE(m_movie->CreateMovie("op.ovk", 3, 2, 10, 20, 30));
    ASSERT_TRUE(m_movie->Play(0));
    m_log.time = 1234;
    fileimage::CFileImageMaker playing;
    ASSERT_TRUE(m_movie->Save(playing));
    // The same movie is saved a second time, now as ended, so the two records differ in their
    // playback time.
    m_log.ended = true;
    fileimage::CFileImageMaker ended;
    ASSERT_TRUE(m_movie->Save(ended));

    // Assigned in place, so the log pointer stays valid; this also sets the time to 0 and the
    // ended flag to false for the players made next.
    m_log = SPlayerLog();
    common::CInterfacePtr<CMovieSprite> back(new CMovieSprite());
    fileimage::CFileImageAnalyser playingIn(playing.GetData());
    ASSERT_TRUE(back->Load(kPartsDataVersion, playingIn, false));
    EXPECT_TRUE(playingIn.IsEnd());
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"open op.ovk 3 2", "play 1234"}));
    EXPECT_EQ(back->GetFillColour()[2], 30);

    // Saved after its end: played from 0 and sought to its length, so it shows as ended.
    m_log = SPlayerLog();
    fileimage::CFileImageAnalyser endedIn(ended.GetData());
    // The sprite already has this file open, yet the log shows another open: a load starts with a
    // new player and does not take the shortcut of CreateMovie.
    ASSERT_TRUE(back->Load(kPartsDataVersion, endedIn, false));
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"open op.ovk 3 2", "play 0", "seek 5000"}));
    EXPECT_TRUE(back->IsEnd());

    // Created byte 0: an empty movie sprite, and true.
    fileimage::CFileImageAnalyser emptyIn(emptyBytes);
    ASSERT_TRUE(back->Load(kPartsDataVersion, emptyIn, true));
    EXPECT_FALSE(back->HasEngineSprite());
    // The last argument of Load was true here; the bridge is then suspended even though the record
    // has no movie.
    EXPECT_TRUE(back->Bridge().IsTextureSuspended());

    // A record whose movie cannot be opened, or that ends early, fails.
    std::vector<uint8_t> missing = {1};
    for (char c : std::string("missing.ovk")) missing.push_back(static_cast<uint8_t>(c));
    // Adds the terminator of the name and 24 zero bytes for the six int32, so the record is
    // complete and the load fails because of the open, not because of its length.
    missing.resize(missing.size() + 1 + 6 * 4, 0);
    fileimage::CFileImageAnalyser missingIn(missing);
    EXPECT_FALSE(back->Load(kPartsDataVersion, missingIn, false));
    std::vector<uint8_t> cut(emptyBytes.begin(), emptyBytes.end() - 1);
    fileimage::CFileImageAnalyser cutIn(cut);
    EXPECT_FALSE(back->Load(kPartsDataVersion, cutIn, false));
}

TEST_F(MovieTest, TextAndKeys) {
    // The backslash in the name has to be doubled in the activity text, or reading it back would
    // take it as the start of an escape.
    ASSERT_TRUE(m_movie->CreateMovie("op\\1.ovk", 3, 2, 10, 20, 30));
    m_log.time = 250;
    std::string text;
    ASSERT_TRUE(m_movie->WriteText("*\t", text));
    EXPECT_EQ(text, common::Cp932("*\t作成フラグ = 1\r\n*\tファイル名 = \"op\\\\1.ovk\"\r\n*\tサウンドＩＤ = 3\r\n"
                                  "*\tサウンドグループ = 2\r\n*\t色 = [10, 20, 30]\r\n*\t再生時間 = 250\r\n"));

    // The first node has no sound group, which then reads as 0, and its time -1 stands for an
    // ended movie. In the second one the created flag is 2, which does not count as created.
    const partstest::CActivityText data(
        "playing\n"
        "*\t作成フラグ = 1\n"
        "*\tファイル名 = \"op.ovk\"\n"
        "*\tサウンドＩＤ = 5\n"
        "*\t色 = [1, 2, 3]\n"
        "*\t再生時間 = -1\n"
        "notCreated\n"
        "*\t作成フラグ = 2\n"
        "*\tファイル名 = \"op.ovk\"\n");
    m_log = SPlayerLog();
    ASSERT_TRUE(m_movie->LoadFromEX(kPartsDataVersion, data.Tree("playing"), false));
    // The same calls as for an ended binary record: play from 0, then seek to the length, 5000.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"open op.ovk 5 0", "play 0", "seek 5000"}));
    EXPECT_EQ(ShownColour(), (std::vector<int>{1, 2, 3}));
    m_log = SPlayerLog();
    ASSERT_TRUE(m_movie->LoadFromEX(kPartsDataVersion, data.Tree("notCreated"), false));
    EXPECT_TRUE(m_log.calls.empty());
    EXPECT_FALSE(m_movie->HasEngineSprite());
    // The name is kept although nothing was opened, unlike after ReleaseMovie, which empties it.
    EXPECT_EQ(m_movie->GetFileName(), "op.ovk");
}

}  // namespace
