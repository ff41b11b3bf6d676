// A movie part end to end: a script assembled by okbasm runs in the main system as okbrun runs it
// (headless window, the sound engine's capture device on a clock that only the script's sleeps
// move) and drives a movie part through the PartsEngine library's parts-view movie functions. The
// player comes from the factory the main system installs. The 1280 x 720 colour-bar movie that
// ovekpack encoded at build time, with a WAV track from wavgen, is stopped at 0, 1000 and 2500 ms
// and each picture saved as a screenshot; then it plays until it ends with its sound. Screenshots
// and the captured PCM are checked against the bars and against golden hashes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/services.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/savedata/savedata.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/mainsystem/mainsystem.h"
#include "shell/mainsystem/soundcapture.h"
#include "sound/output/directsound.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/ovekpack/ovekpack.h"

namespace {

constexpr int32_t kW = 1280, kH = 720;

// The options bars.ovk was encoded with (tests/CMakeLists.txt).
ovekpack::SEncodeOptions BarsOptions() {
    ovekpack::SEncodeOptions o;
    o.width = kW;
    o.height = kH;
    o.pictures = 27;
    o.fps = 10;
    return o;
}

// ---- the sound capture, as okbrun --pcm-out keeps it ---------------------------------------------

std::vector<int16_t>& Captured() {
    static std::vector<int16_t> samples;
    return samples;
}

// ---- pictures ----------------------------------------------------------------------------------------

uint64_t Fnv1a(const void* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The RGB of a pixel of a 24-bit bottom-up BMP as the window saves it.
std::vector<int> BmpPixel(const std::string& bmp, int32_t x, int32_t y) {
    const size_t row = (static_cast<size_t>(kW) * 3 + 3) & ~size_t{3};
    const size_t at = 54 + row * static_cast<size_t>(kH - 1 - y) + static_cast<size_t>(x) * 3;
    if (bmp.size() < at + 3) return {};
    return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]), static_cast<uint8_t>(bmp[at])};
}

// The picture Stop(t) holds: from the index entry at or before t (the I pictures), in decoding
// order, the first whose time reaches t, or the last decoded; after a seek, the B pictures before
// the first P picture are skipped.
int32_t HeldPicture(const ovekpack::SEncodeOptions& o, uint32_t t) {
    std::vector<std::pair<int32_t, char>> order;  // picture number and type, in decoding order
    int32_t previous = -1;
    for (int32_t k = 0; k < o.pictures; ++k) {
        if (k % (o.bPictures + 1) != 0 && k % o.gop != 0 && k != o.pictures - 1) continue;
        order.push_back({k, k % o.gop == 0 ? 'I' : 'P'});
        for (int32_t b = previous + 1; b < k && previous >= 0; ++b) order.push_back({b, 'B'});
        previous = k;
    }
    int32_t entry = 0;
    for (int32_t k = 0; k < o.pictures; k += o.gop)
        if (ovekpack::PictureTime(o, k) <= t) entry = k;
    size_t i = 0;
    while (order[i].first != entry) ++i;
    int32_t held = -1, skip = 2;
    for (; i < order.size(); ++i) {
        const char type = order[i].second;
        if ((skip == 2 && type != 'I') || (skip == 1 && type == 'B')) continue;
        if (skip > 0) --skip;
        held = order[i].first;
        if (ovekpack::PictureTime(o, held) >= t) break;
    }
    return held;
}

class MovieEndToEndTest : public testsupport::TempDirTest {
protected:
    MovieEndToEndTest() : TempDirTest("movie-e2e") {
        platform::SetBackend(platform::Backend::Headless);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(N("home").string());
        std::filesystem::create_directories(N("game"));
        std::filesystem::create_directories(N("save"));
        mainsystem::SetGameFolder(E(N("game")));
        enginelibs::RegisterEngineLibraries();
        platform::files::GetCurrentFolder(m_folderBefore);
        EXPECT_TRUE(platform::files::SetCurrentFolder(E(N("game"))));
        fenno::SetOutputSettings({fenno::ds::SinkKind::Capture, 10, true});
        Captured().clear();
    }
    ~MovieEndToEndTest() override {
        fenno::SetOutputSettings({});
        platform::files::SetCurrentFolder(m_folderBefore);
        platform::window::headless::Reset();
        platform::files::SetSpecialFolderRoot(std::nullopt);
        mainsystem::SetGameFolder("");
        mainsystem::SetGameName("");
        savedata::SetSaveFolder("");
    }

    // A file of the movie fixtures into the game folder, under the name given.
    void Place(const std::string& fixture, const std::string& as) {
        std::filesystem::copy_file(std::string(TAMSEL_MOVIE_FIXTURES) + "/" + fixture, N("game/" + as));
    }

    int RunGame() {
        mainsystem::SMainSystemOptions o;
        o.takeBootLock = false;
        o.iniOptional = true;
        o.saveFolder = E(N("save"));
        mainsystem::AddSoundCapture(o.engines, [](const int16_t* samples, size_t count) {
            Captured().insert(Captured().end(), samples, samples + count);
        });
        mainsystem::CMainSystem system(o);
        if (!system.Init(0, "")) {
            system.Shutdown();
            ADD_FAILURE() << "the start failed";
            return -1;
        }
        return system.Run();
    }

    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
    mainsystem::CSoundCaptureClock m_clock;
    platform::ScopedClock m_scopedClock{m_clock};
    std::string m_folderBefore;
};

TEST_F(MovieEndToEndTest, ColourBarsStoppedThreeTimesThenPlayedToTheEndOfTheirSound) {
    Place("bars.ovk", "bars.ovk");
    Place("bars.okb", "code.okb");
    // Status 0 is the script's end after the movie ended; a failed call ends it with 1, a movie
    // that never ends with 2.
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), std::vector<std::string>{});

    const ovekpack::SEncodeOptions o = BarsOptions();
    struct Shot {
        const char* file;
        uint32_t time;
        int32_t picture;
        uint64_t hash;
    };
    const Shot shots[] = {{"stop0.bmp", 0, 0, 0x74815d84a0c9e7f6ull},
                          {"stop1000.bmp", 1000, 12, 0xbf0e0e09c25b27f6ull},
                          {"stop2500.bmp", 2500, 26, 0x5ba68bd0814147f6ull}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(HeldPicture(o, s.time), s.picture);
        const std::string bmp = Slurp(N(std::string("game/") + s.file));
        ASSERT_EQ(bmp.size(), 54 + static_cast<size_t>(kW) * 3 * kH);
        for (int32_t bar = 0; bar < 8; ++bar) {
            uint8_t rgb[3];
            ovekpack::BarColour(bar, rgb);
            const int32_t x = ovekpack::BarCentre(o, bar, s.picture);
            for (const int32_t y : {40, 360, 700}) {
                const std::vector<int> got = BmpPixel(bmp, x, y);
                ASSERT_EQ(got.size(), 3u);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], rgb[c], 2) << "bar " << bar << " at " << x << "," << y;
            }
        }
        const uint64_t hash = Fnv1a(bmp.data(), bmp.size());
        EXPECT_EQ(hash, s.hash) << std::hex << hash;
    }
    // The sound as the device mixed it, from the first stop to the end of the run.
    const std::vector<int16_t>& pcm = Captured();
    EXPECT_GE(pcm.size(), 2u * 44100 * 27 / 10);
    // The movie ends with its sound, not a part of the ring later: the run stops within 100 ms.
    EXPECT_LE(pcm.size(), 2u * 44100 * 28 / 10);
    const uint64_t pcmHash = Fnv1a(pcm.data(), pcm.size() * sizeof(int16_t));
    EXPECT_EQ(pcmHash, 0x8d4fc5032cb1f196ull)
        << std::hex << pcmHash << std::dec << " over " << pcm.size() << " samples";
}

// A cut-scene saved after it ended loads as ended, at its length, and saves again to the same
// image; its sound as long as the pictures, shorter, longer, or none (tests/movie/fixtures/
// cutscene.s): it ends with its sound, and so it loads. Before any picture is due, the part shows
// its fill colour as given.
struct SCutScene {
    const char* movie;
    const char* name;
};

void PrintTo(const SCutScene& c, std::ostream* os) { *os << c.movie; }

class CutSceneTest : public MovieEndToEndTest, public ::testing::WithParamInterface<SCutScene> {};

TEST_P(CutSceneTest, SavedAfterItsEndItLoadsEndedAtItsLength) {
    Place(GetParam().movie, "clip.ovk");
    Place("cutscene.okb", "code.okb");
    EXPECT_EQ(RunGame(), 0);
    const std::vector<std::string> expected = {"E:set=1", "E:saved=1",   "E:loaded=1",
                                               "E:end=1", "E:time=1000", "E:same=1"};
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), expected);
    // The part at (0, 0) shows the 64 x 48 fill: blue, not blue read as a packed picture.
    const std::string bmp = Slurp(N("game/fill.bmp"));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}})
        EXPECT_EQ(BmpPixel(bmp, x, y), (std::vector<int>{0, 0, 255})) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Movies, CutSceneTest,
                         ::testing::Values(SCutScene{"cut_even.ovk", "SoundAsLong"},
                                           SCutScene{"cut_short.ovk", "SoundShorter"},
                                           SCutScene{"cut_long.ovk", "SoundLonger"},
                                           SCutScene{"cut_silent.ovk", "NoSound"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same cut-scene saved in the other states a game leaves it in (tests/movie/fixtures/
// cutstates.s): played again after its end and saved halfway, its sound paused there, and stopped
// at 500 ms. Each loads as what its image holds, a time or the end, and saves again to the same
// image. A paused sound keeps its place (the time the capture device had played, a poll behind the
// clock): the movie has not ended. Stopped, a movie with sound has ended (its channel is stopped)
// and loads at its length; one without sound holds its time and plays on from there.
struct SCutStates {
    SCutScene movie;
    std::vector<std::string> lines;
};

void PrintTo(const SCutStates& c, std::ostream* os) { *os << c.movie.movie; }

class CutStatesTest : public MovieEndToEndTest, public ::testing::WithParamInterface<SCutStates> {};

TEST_P(CutStatesTest, EachStateLoadsAsItsImageHoldsAndSavesTheSame) {
    Place(GetParam().movie.movie, "clip.ovk");
    Place("cutstates.okb", "code.okb");
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(testing_shell::NoticeRecorder::Lines(), GetParam().lines);
}

const std::vector<std::string> kWithSound = {"E:looped",  "E:end=0", "E:time=480",  "E:same=1",
                                             "E:paused",  "E:end=0", "E:time=480",  "E:same=1",
                                             "E:stopped", "E:end=1", "E:time=1000", "E:same=1"};

INSTANTIATE_TEST_SUITE_P(Movies, CutStatesTest,
                         ::testing::Values(SCutStates{{"cut_even.ovk", "SoundAsLong"}, kWithSound},
                                           SCutStates{{"cut_short.ovk", "SoundShorter"}, kWithSound},
                                           SCutStates{{"cut_long.ovk", "SoundLonger"}, kWithSound},
                                           SCutStates{{"cut_silent.ovk", "NoSound"},
                                                      {"E:looped", "E:end=0", "E:time=500", "E:same=1", "E:paused",
                                                       "E:end=0", "E:time=600", "E:same=1", "E:stopped", "E:end=0",
                                                       "E:time=500", "E:same=1"}}),
                         [](const auto& info) { return std::string(info.param.movie.name); });

}  // namespace
